// vantoli-render: runs the demo on the headless machine and writes the screen.

#include "platform/command_line.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/key_script.h"
#include "platform/picture/picture.h"
#include "platform/picture/quoted_path.h"
#include "platform/picture/temporary_file.h"
#include "platform/program_options.h"
#include "platform/video/video_writer.h"
#include "services/machine.h"
#include "tools/progress_bar.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

using namespace vantoli;

// Printed by --help ahead of kHelp; a refused command line gets one error line that points to
// --help instead.
constexpr const char* kUsage =
    "usage: vantoli-render [--clock HH:MM:SS.CC] [--keys SCRIPT] [--globes N]\n"
    "                      [--out FILE.png] [--raw FILE] [--frames DIR [--every K]] [--max-frames N]\n"
    "       vantoli-render [--clock HH:MM:SS.CC] [--keys SCRIPT] [--globes N]\n"
    "                      [--out FILE.png] [--raw FILE] [--frames DIR] [--video FILE [--video-scale N]]\n"
    "                      [--speed N] [--fps F] [--seconds S] [--max-frames N]\n"
    "       vantoli-render --help | --version\n";

// Plain text, so the limits in it are repeated by hand: the 100000 frames are kDefaultMaxFrames,
// the 1000 frames a second kMaxFrameRate and the 100000 globes kLongGlobeRun. Change them
// together.
constexpr const char* kHelp =
    "Runs the vantoli demo on a headless machine with a fixed clock and scripted\n"
    "keys, stops it, and writes the screen as a picture, a folder of frames or a video.\n"
    "\n"
    "Options:\n"
    "  --clock HH:MM:SS.CC  the time of day the demo reads at start-up (default 00:00:00.00)\n"
    "  --keys SCRIPT        comma-separated keys, taken strictly in order:\n"
    "                         KEY        typed the next time the demo waits for a key\n"
    "                         KEY@gN     pressed right after globe N is complete (globe 1 is the white one)\n"
    "                         KEY@gN.M   pressed right after line M (1-496) of globe N\n"
    "                       KEY is F1-F10, Enter, Esc, Space, Up, Down, Left, Right, or one\n"
    "                       printable character other than ',' and '@'. F1 quits, F2 pauses.\n"
    "  --globes N           stop once N globes are complete (default 100, none with --seconds)\n"
    "  --out FILE.png       write the last screen as an indexed 16-colour PNG\n"
    "  --raw FILE           write it as 307200 bytes of colour indices, row by row\n"
    "                       (either may be - or /dev/stdout: standard output)\n"
    "  --frames DIR         also write DIR/frame-000001.png, ... each time K more globes are complete\n"
    "                       (a folder that already holds frames is refused)\n"
    "  --every K            K for --frames (default 1)\n"
    "  --video FILE         write a video of what a window at --speed N shows: FILE.mp4 (H.264),\n"
    "                       FILE.webm (VP9), FILE.mkv (lossless FFV1) or FILE.gif (looping), the last\n"
    "                       two with the exact pixels\n"
    "  --video-scale N      enlarge the video N times, 1 to 8 (default 2 for .mp4 and .webm, whose\n"
    "                       colours are shared by 2 x 2 pixels: an even N keeps each pixel's own;\n"
    "                       1 for .mkv and .gif)\n"
    "  --speed N            with --frames instead of --every, or with --video: the frames a window\n"
    "                       at --speed N shows (N globes a second, a decimal from 0.001 up, or max;\n"
    "                       a video's default is 2, as the window's), F frames a second of the paced time\n"
    "  --fps F              F for --speed (default 30, at most 1000; a video from 0.001, a GIF\n"
    "                       from 0.01 to 50)\n"
    "  --seconds S          with --speed, stop after S seconds of the paced time\n"
    "  --max-frames N       refuse a run of more than N frames before it starts (default 100000)\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "The run stops when the demo ends, when it waits for a key the script cannot give\n"
    "now, when N globes are complete or when S seconds have passed, whichever comes\n"
    "first; a key timed at or after that moment is not pressed. It then prints one line:\n"
    "  outcome=ended|waiting|globes|seconds globes=K\n"
    "(on stderr when --out or --raw writes to standard output, '-' or /dev/stdout).\n"
    "A progress bar goes to stderr for frames, videos and 100000 globes or more, when\n"
    "stderr is a terminal. Every file is written under a temporary name and renamed\n"
    "into place whole.\n"
    "Exit status: 0 on success, 1 for a file that cannot be written or a demo that\n"
    "stopped with an error, 2 for a bad command line.\n"
    "\n"
    "Example: the farewell over the sixth globe, as a PNG:\n"
    "  vantoli-render --clock 12:00:00.00 --keys a,F1@g6 --out farewell.png\n"
    "Example: the first three globes as a window at --speed 2 shows them, 30 frames a second:\n"
    "  vantoli-render --keys a --globes 3 --frames frames --speed 2 --fps 30\n"
    "Example: a minute of the demo at two globes a second, as a video:\n"
    "  vantoli-render --keys a --seconds 60 --video globes.mp4\n"
    "Example: the first three globes as an exact, looping GIF:\n"
    "  vantoli-render --keys a --globes 3 --video globes.gif\n";

// The limit count_option applies when its caller names none, as for --globes and --every.
constexpr std::uint64_t kMaxCount = 1'000'000'000;
// Holds for a folder of frames without a video; with a video the format's own range applies.
constexpr double kMaxFrameRate = 1000;
// More frames than anyone means to ask for by accident; --max-frames raises it.
constexpr std::uint64_t kDefaultMaxFrames = 100'000;
// The ceiling of --max-frames itself, so a user can raise the default above but not without bound.
constexpr std::uint64_t kMostMaxFrames = 1'000'000'000'000;
// The error line for --seconds spells this out as 1e9, so both have to change together.
constexpr double kMostSeconds = 1e9;
// A run counted in globes gets a progress bar from this many globes on.
constexpr std::uint64_t kLongGlobeRun = 100'000;

// A command line the tool refuses; the message names what is wrong.
struct UsageError {
    // Not derived from std::exception, so main needs a handler of its own for it; that handler is
    // what gives exit status 2.
    std::string message;
};

// A picture or a folder that cannot be written; the message names it and says why.
struct OutputError {
    std::string message;
};

// What the command line asks for.
enum class Action { Run, Help, Version };

// A run as the command line describes it, checked.
struct Plan {
    Action action = Action::Run;
    // Filled by parse_options; run() then adds its frame callback and moves the whole out, so it
    // is spent once run() returns.
    headless::RunSettings settings;
    // An empty optional means that the option was not given and that output is not made.
    std::optional<std::filesystem::path> out, raw, frames, video;
    video::VideoSettings video_settings;
    // Stays 0 without --frames or --video. It is also the progress bar's total, which complete()
    // later replaces with the real count.
    std::uint64_t frames_expected = 0;  // frames for the folder and the video, as estimated
};

// A count from 1 to `most`, or a UsageError naming the option.
std::uint64_t count_option(std::string_view option, std::string_view text, std::uint64_t most = kMaxCount)
{
    std::string error;
    const auto value = command_line::parse_count(option, text, most, error);
    if (!value)
        throw UsageError{error};
    return *value;
}

// A rate or a time as a person writes it: 0.01, 50, 1000.
std::string decimal_text(double value)
{
    char text[32];
    // %g gives up to six significant digits and drops trailing zeros, so 50.0 prints as 50 and
    // 0.01 stays 0.01.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A decimal above 0 and at most `most`, or nothing.
std::optional<double> parse_positive(std::string_view text, double most)
{
    const std::optional<double> value = command_line::parse_decimal(text);
    // The comparisons are negated on purpose: a NaN makes both of them false, so it is refused
    // here, where a plain *value <= 0 test would let it through.
    if (!value || !(*value > 0) || !(*value <= most))
        return std::nullopt;
    return value;
}

// What --fps must be, as its error line says it.
std::string fps_range(std::optional<video::Format> format, video::FrameRates rates)
{
    // Without a video the lower bound is exclusive, hence "above 0"; a format's lowest rate is
    // itself allowed, hence "from".
    if (!format)
        return "frames a second, above 0 and at most " + decimal_text(rates.highest);
    return "frames a second, from " + decimal_text(rates.lowest) + " to " + decimal_text(rates.highest) + " for " +
        video::extension_of(*format);
}

bool ends_in_png(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const std::string_view extension = name.substr(name.size() - 4);
    constexpr std::string_view kLower = ".png", kUpper = ".PNG";
    for (std::size_t i = 0; i < 4; ++i)
        if (extension[i] != kLower[i] && extension[i] != kUpper[i])
            return false;
    return true;
}

// The command line as a checked plan; a UsageError for anything wrong with it.
Plan parse_options(int argc, char** argv)
{
    Plan plan;
    std::string error;
    const auto given = command_line::read(command_line::kRenderOptions, argc, argv, error);
    if (!given)
        throw UsageError{error};
    // --help and --version leave before any of the checks below; main looks at the action first
    // and does not start a run for them.
    if (given->ended_by()) {
        plan.action = given->ended_by() == "--help" ? Action::Help : Action::Version;
        return plan;
    }
    // Copies each value into a string of its own; an absent option becomes nullopt, which is not
    // the same as one given with an empty value.
    const auto option = [&given](std::string_view name) -> std::optional<std::string> {
        const auto value = given->value(name);
        return value ? std::optional<std::string>(*value) : std::nullopt;
    };
    // The initialisers must stay in the order of the members: all have the same type, so two
    // swapped entries would still compile and feed one option's text to another.
    const struct {
        std::optional<std::string> clock, keys, globes, out, raw, frames, every, video, speed, fps, seconds, max_frames,
            video_scale;
    } options{option("--clock"),   option("--keys"),       option("--globes"),     option("--out"),   option("--raw"),
              option("--frames"),  option("--every"),      option("--video"),      option("--speed"), option("--fps"),
              option("--seconds"), option("--max-frames"), option("--video-scale")};

    // Presence is all the code below looks at, so a name that was given but is empty has to be
    // refused first.
    for (const auto& [name, path] : {std::pair{"--out", &options.out},
                                     {"--raw", &options.raw},
                                     {"--frames", &options.frames},
                                     {"--video", &options.video}})
        if (*path && (*path)->empty())
            throw UsageError{std::string(name) + " needs a file name"};
    // Standard output is exempt because its names carry no extension: --out - passes, --out
    // shot.bmp does not.
    if (options.out && !ends_in_png(*options.out) && !headless::is_standard_output(*options.out))
        throw UsageError{"--out " + headless::quoted_path(*options.out) + " is not a .png name (the picture is a PNG)"};
    // The PNG and the raw bytes would run together in one stream.
    if (options.out && options.raw && headless::is_standard_output(*options.out) &&
        headless::is_standard_output(*options.raw))
        throw UsageError{"--out and --raw cannot both write to standard output"};
    // Stays empty without --video; the --fps check further down uses that to choose between the
    // format's range and the folder's.
    std::optional<video::Format> format;
    if (options.video) {
        format = video::format_for(*options.video);
        if (!format)
            throw UsageError{"--video " + headless::quoted_path(*options.video) +
                             " is not a video name (.mp4 for H.264, .webm for VP9, .mkv for lossless FFV1, .gif)"};
        // The format's default scale goes in first, so that an explicit --video-scale below can
        // replace it.
        plan.video_settings.format = *format;
        plan.video_settings.scale = video::default_scale(*format);
    }
    if (options.video_scale) {
        if (!options.video)
            throw UsageError{command_line::goes_with("--video-scale", "--video")};
        plan.video_settings.scale =
            static_cast<int>(count_option("--video-scale", *options.video_scale, video::kLargestScale));
    }

    // A reference, so what is set below lands in the plan. The order matters: --fps, --seconds and
    // --every are checked against settings.speed, which the --speed step must have settled by
    // then.
    headless::RunSettings& settings = plan.settings;
    if (options.clock) {
        const auto clock = command_line::parse_clock(*options.clock, error);
        if (!clock)
            throw UsageError{error};
        settings.hundredths_since_midnight = *clock;
    }
    if (options.keys) {
        auto keys = headless::parse_key_script(*options.keys, error);
        if (!keys)
            throw UsageError{error};
        settings.keys = std::move(*keys);
    }
    if (options.globes)
        settings.globe_limit = count_option("--globes", *options.globes);
    if (options.every && !options.frames)
        throw UsageError{command_line::goes_with("--every", "--frames")};
    if (options.speed) {
        const auto speed = command_line::parse_speed(*options.speed, error);
        if (!speed)
            throw UsageError{error};
        if (!options.frames && !options.video)
            throw UsageError{"--speed goes with --frames or --video"};
        settings.speed = *speed;
        // A speed of 0 stands for an unpaced run, which is what "max" means. A video needs paced
        // time to place its frames in, so 0 is refused here while a folder of frames may have it.
        if (options.video && settings.speed == 0)
            throw UsageError{"--video needs a paced --speed N (globes a second, from 0.001 to below 1000000, not max)"};
    } else if (options.video) {
        // What a window shows when started without --speed.
        settings.speed = command_line::kDefaultSpeed;
    }
    if (options.fps) {
        // A video without --speed has already been given the default speed, so --fps is accepted
        // there; a folder of frames needs --speed spelled out.
        if (settings.speed == 0)
            throw UsageError{"--fps goes with a paced --speed (from 0.001 to below 1000000, not max)"};
        // The 0 for a folder is an open bound, tested with > below, while a format's lowest rate
        // is tested with >=. With --frames alone, --fps 0.0005 is accepted and --fps 0 is not.
        const video::FrameRates rates = format ? video::frame_rates(*format) : video::FrameRates{0, kMaxFrameRate};
        const std::optional<double> rate = command_line::parse_decimal(*options.fps);
        // A folder of frames takes any rate; a video what its format's encoder takes.
        if (!rate || !(format ? *rate >= rates.lowest : *rate > 0) || !(*rate <= rates.highest))
            throw UsageError{command_line::bad_value("--fps", *options.fps, fps_range(format, rates))};
        settings.frames_per_second = *rate;
        // The machine's frame timing and the video's rate must be the same number, or the video
        // would play faster or slower than the paced run it shows.
        plan.video_settings.frames_per_second = *rate;
    }
    if (options.seconds) {
        const auto seconds = parse_positive(*options.seconds, kMostSeconds);
        if (!seconds)
            throw UsageError{command_line::bad_value("--seconds", *options.seconds,
                                                     "seconds of the demo's paced time, above 0 and at most 1e9")};
        if (settings.speed == 0)
            throw UsageError{"--seconds goes with a paced --speed (from 0.001 to below 1000000, not max)"};
        settings.seconds_limit = *seconds;
        // A limit of 0 means none, so that the time alone ends the run. At two globes a second,
        // --seconds 60 comes to about 120 globes, which the default limit of 100 would cut short.
        // An explicit --globes stays in force, and whichever limit comes first ends the run.
        if (!options.globes)
            settings.globe_limit = 0;
    }
    // Tests the settled speed rather than the --speed option, so --every is also refused next to a
    // --video that took the default speed, yet allowed with --speed max.
    if (options.every && settings.speed > 0)
        throw UsageError{"--every counts globes, a paced run's frames come --fps times a second: give one of them"};
    if (options.frames)
        settings.frame_every = options.every ? count_option("--every", *options.every) : 1;
    // Without frames or a video there is no estimate to hold against the limit, so the option
    // would do nothing.
    if (options.max_frames && !options.frames && !options.video)
        throw UsageError{"--max-frames goes with --frames or --video"};
    const std::uint64_t max_frames =
        options.max_frames ? count_option("--max-frames", *options.max_frames, kMostMaxFrames) : kDefaultMaxFrames;

    if (options.frames || options.video) {
        // The estimate is made from the settings, so it has to come after every option that
        // changes them: speed, rate, seconds, globes and --every. Refusing here costs nothing, as
        // no file or folder has been touched yet.
        plan.frames_expected = headless::estimate_frames(settings);
        if (plan.frames_expected > max_frames)
            throw UsageError{"the run would make about " + std::to_string(plan.frames_expected) +
                             " frames, more than " + std::to_string(max_frames) + ": ask for " +
                             (settings.speed > 0 ? "fewer --globes or --seconds, or a lower --fps"
                                                 : "fewer --globes or a larger --every") +
                             ", or allow them with --max-frames N"};
    }

    plan.out = options.out;
    plan.raw = options.raw;
    plan.frames = options.frames;
    plan.video = options.video;
    return plan;
}

// Makes the frame folder if needed; it must hold no frames yet.
void prepare_frame_folder(const std::filesystem::path& folder)
{
    std::error_code problem;
    // Makes the last folder of the path alone, so its parent has to exist. A folder that is
    // already there is no error, and whether it may be used is decided by the scan below.
    std::filesystem::create_directory(folder, problem);
    if (problem || !std::filesystem::is_directory(folder))
        throw OutputError{"cannot use frame folder " + headless::quoted_path(folder) + ": " +
                          (problem ? problem.message() : "not a directory")};
    // New frames mixed with an older run's would make one animation of two.
    for (const auto& entry : std::filesystem::directory_iterator(folder, problem)) {
        const std::string name = entry.path().filename().string();
        // Looks at the start and the end of the name, not at the digits between, so a file such as
        // frame-old.png also makes the folder count as used.
        if (name.starts_with("frame-") && name.ends_with(".png"))
            throw OutputError{"frame folder " + headless::quoted_path(folder) + " already holds frames (" + name +
                              "): give an empty or new folder"};
    }
    // When the folder cannot be opened, the iterator's constructor sets problem and equals the
    // end, so the loop above runs zero times and the failure shows up here.
    if (problem)
        throw OutputError{"cannot read frame folder " + headless::quoted_path(folder) + ": " + problem.message()};
}

// Runs the demo as planned, writing frames and the video as it goes, with a
// progress bar for long work.
headless::RunResult run(Plan& plan)
{
    // A reference on purpose: the callback set below must be part of what is moved into the
    // machine.
    headless::RunSettings& settings = plan.settings;
    const bool framed = plan.frames || plan.video;
    // A framed run is counted in frames, so the globe count matters for the bar only when nothing
    // is written along the way. A limit of 0, meaning none, gives no bar here.
    const bool long_globe_run = !framed && settings.globe_limit >= kLongGlobeRun;
    // A total of 0 keeps the bar hidden. It is declared ahead of the machine and the callback that
    // uses it, so it outlives both; when an error is thrown, its destructor ends the bar's line
    // before main prints the message.
    render::ProgressBar progress(framed               ? plan.frames_expected
                                     : long_globe_run ? settings.globe_limit
                                                      : 0,
                                 framed ? "frames" : "globes");

    // What the files at the end need is checked before the work.
    for (const auto& output : {plan.out, plan.raw, plan.video})
        if (std::string why; output && !headless::can_write(*output, why))
            throw OutputError{why};
    // Comes after the checks on the other outputs, so a bad --out, --raw or --video name does not
    // leave a new empty folder behind.
    if (plan.frames)
        prepare_frame_folder(*plan.frames);
    video::VideoWriter video;
    std::string error;
    // Opened before the demo starts, so that a video that cannot be set up is reported before the
    // work and not after it.
    if (plan.video && !video.open(*plan.video, plan.video_settings, error))
        throw OutputError{"cannot write " + headless::quoted_path(*plan.video) + ": " + error};

    std::uint64_t frames = 0;
    if (framed) {
        // Captures the locals by reference, so plan, video, frames and progress must live as long
        // as the machine can call it. They do, being declared before the machine and destroyed
        // after it. The argument is ignored, since pictures are counted here and not globes.
        settings.on_frame = [&](std::uint64_t) {
            // Counted before the name is built, so the first file is number 1. The number is the
            // picture's and not the globe's: with --every 10, the third call comes at globe 30 and
            // writes frame-000003.png.
            ++frames;
            std::string why;
            if (plan.frames) {
                char name[32];
                // Six digits keep the names in order when sorted as text up to 999999; beyond that
                // the number simply grows wider. Even a 20-digit count takes 31 bytes with its
                // terminator, which fits.
                std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frames));
                if (!headless::write_png(*plan.frames / name, screen(), why, headless::Deflate::quick))
                    throw OutputError{why};
            }
            // The same screen goes to the folder and then to the video, so with both options frame
            // N of one is frame N of the other.
            if (plan.video && !video.add(screen(), why))
                throw OutputError{"cannot write " + headless::quoted_path(*plan.video) + ": " + why};
            // Stores a number and no more; the bar's own thread does the drawing, so a slow
            // terminal does not hold up each frame.
            progress.show(frames);
        };
    } else if (long_globe_run && progress.shown()) {
        // The frame alarm, with nothing written, counts the globes for the bar,
        // often enough that each of its redraws shows a new count.
        settings.frame_every = std::max<std::uint64_t>(1, settings.globe_limit / 100'000);
        // Here the argument is the count wanted. With a limit of 250000 the integer division above
        // gives 2, so every second globe reports; at 1000000000 it is every 10000th.
        settings.on_frame = [&progress](std::uint64_t globes) { progress.show(globes); };
    }
    // The settings are moved from here on, so nothing below may read them; the frame and globe
    // counts come from frames and result instead.
    headless::HeadlessMachine machine(std::move(settings));
    const headless::RunResult result = machine.run();
    // Completes the video once the last frame is in. It comes before progress.complete, so the bar
    // does not claim 100% while the file can still fail.
    if (plan.video && !video.finish(error))
        throw OutputError{"cannot write " + headless::quoted_path(*plan.video) + ": " + error};
    // The total was an estimate or a limit, and the run may have stopped short of it. Given 95
    // frames where 100 were expected, the bar ends at 95/95.
    progress.complete(framed ? frames : result.globes);
    return result;
}

// The last screen into the files asked for, then the outcome line.
void write_outputs(const Plan& plan, const headless::RunResult& result)
{
    std::string error;
    // The machine was destroyed when run() returned, so this relies on screen() still holding the
    // last picture without it.
    if (plan.out && !headless::write_png(*plan.out, screen(), error))
        throw OutputError{error};
    if (plan.raw && !headless::write_raw(*plan.raw, screen(), error))
        throw OutputError{error};
    // A picture on standard output keeps it to itself: the line goes to stderr.
    const bool picture_on_stdout =
        (plan.out && headless::is_standard_output(*plan.out)) || (plan.raw && headless::is_standard_output(*plan.raw));
    // Chosen before printing because the line must not be mixed into the bytes of a PNG or raw
    // picture that a pipe is reading.
    std::FILE* const line = picture_on_stdout ? stderr : stdout;
    std::fprintf(line, "outcome=%s globes=%llu\n", headless::outcome_name(result.outcome),
                 static_cast<unsigned long long>(result.globes));
    // Output is buffered, so a full disk or closed pipe may not show until the flush. Without this
    // check the run would exit with 0 although its outcome line was lost.
    if (std::fflush(line) != 0 || std::ferror(line))
        throw OutputError{std::string("cannot print the outcome line: ") + std::strerror(errno)};
}

}  // namespace

// Parses, runs, then writes the last screen. Failures arrive as exceptions, and each handler turns
// one into a single stderr line and an exit status: 2 for the command line, 1 for the rest.
int main(int argc, char** argv)
{
    // A file-size limit is a failed write, reported as any other, rather than
    // a signal that kills the process with its temporary file in place.
    std::signal(SIGXFSZ, SIG_IGN);
    // Set up before parsing and running, so it is in place by the time the first temporary file is
    // made.
    headless::remove_temporary_files_on_signals();
    try {
        Plan plan = parse_options(argc, argv);
        if (plan.action == Action::Help) {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (plan.action == Action::Version) {
            // The two are joined as adjacent literals at compile time, so VANTOLI_VERSION has to
            // be defined as a quoted string.
            std::puts("vantoli-render " VANTOLI_VERSION);
            return 0;
        }
        const headless::RunResult result = run(plan);
        write_outputs(plan, result);
        // Nothing but the title drawn: a clip of a screen that waits for a key.
        if ((plan.frames || plan.video) && result.outcome == headless::Outcome::Waiting && line_count() == 0)
            std::fputs("vantoli-render: the clip ends on the title screen, which waits for a key "
                       "(add --keys a to go on to the globes)\n",
                       stderr);
        // Every outcome counts as success, also a run that stopped because the script had no key
        // to give; a caller who cares reads the outcome line.
        return 0;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "vantoli-render: %s (see --help)\n", error.message.c_str());
        return 2;
    } catch (const OutputError& error) {
        std::fprintf(stderr, "vantoli-render: %s\n", error.message.c_str());
        return 1;
    } catch (const ProgramStop& stop) {
        std::fprintf(stderr, "vantoli-render: the demo stopped: %s\n", stop.message);
        return 1;
    } catch (const std::exception& failure) {
        // Whatever else escapes is one line too, never an abort.
        std::fprintf(stderr, "vantoli-render: %s\n", failure.what());
        // Filesystem calls made without an error_code, such as is_directory in
        // prepare_frame_folder, report their failures through here.
        return 1;
    } catch (...) {
        std::fputs("vantoli-render: an unexpected failure\n", stderr);
        return 1;
    }
}
