// vantoli-render: runs the demo on the headless machine and writes the screen.

#include "platform/headless/headless_machine.h"
#include "platform/headless/key_script.h"
#include "platform/headless/picture.h"
#include "services/machine.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

using namespace vantoli;

constexpr const char* kUsage = "usage: vantoli-render [--clock HH:MM:SS.CC] [--keys SCRIPT] [--globes N]\n"
                               "                      [--out FILE.png] [--raw FILE] [--frames DIR [--every K]]\n"
                               "       vantoli-render --help | --version\n";

constexpr const char* kHelp =
    "Runs the vantoli demo on a headless machine with a fixed clock and scripted\n"
    "keys, stops it, and writes the screen as a picture.\n"
    "\n"
    "Options:\n"
    "  --clock HH:MM:SS.CC  the time of day the demo reads at start-up (default 00:00:00.00)\n"
    "  --keys SCRIPT        comma-separated keys, taken strictly in order:\n"
    "                         KEY        typed the next time the demo waits for a key\n"
    "                         KEY@gN     pressed right after globe N is complete (globe 1 is the white one)\n"
    "                         KEY@gN.M   pressed right after line M (1-496) of globe N\n"
    "                       KEY is F1-F10, Enter, Esc, Space, Up, Down, Left, Right, or one\n"
    "                       printable character other than ',' and '@'. F1 quits, F2 pauses.\n"
    "  --globes N           stop once N globes are complete (default 100)\n"
    "  --out FILE.png       write the last screen as an indexed 16-colour PNG\n"
    "  --raw FILE           write it as 307200 bytes of colour indices, row by row\n"
    "  --frames DIR         also write DIR/frame-000001.png, ... each time K more globes are complete\n"
    "  --every K            K for --frames (default 1)\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "The run stops when the demo ends, when it waits for a key the script cannot give\n"
    "now, or when N globes are complete, whichever comes first; a key timed at or after\n"
    "that moment is not pressed. It then prints one line:\n"
    "  outcome=ended|waiting|globes globes=K\n"
    "Exit status: 0 on success, 1 if the demo stopped with an error, 2 for a bad\n"
    "command line or a file that cannot be written.\n"
    "\n"
    "Example: the farewell over the sixth globe, as a PNG:\n"
    "  vantoli-render --clock 12:00:00.00 --keys a,F1@g6 --out farewell.png\n";

constexpr std::uint64_t kMaxCount = 1'000'000'000;

struct Options {
    std::optional<std::string> clock, keys, globes, out, raw, frames, every;
};

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "vantoli-render: %s (see --help)\n", message.c_str());
    return 2;
}

std::optional<std::uint64_t> parse_count(std::string_view text)
{
    std::uint64_t value = 0;
    if (text.empty() || text[0] == '+' || text[0] == '-')
        return std::nullopt;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc{} || end != text.data() + text.size() || value < 1 || value > kMaxCount)
        return std::nullopt;
    return value;
}

// HH:MM:SS.CC as hundredths of a second since midnight.
std::optional<std::int32_t> parse_clock(std::string_view text)
{
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.')
        return std::nullopt;
    const auto field = [text](std::size_t at, int limit) -> int {
        const char high = text[at];
        const char low = text[at + 1];
        if (high < '0' || high > '9' || low < '0' || low > '9')
            return -1;
        const int value = (high - '0') * 10 + (low - '0');
        return value < limit ? value : -1;
    };
    const int hours = field(0, 24), minutes = field(3, 60), seconds = field(6, 60), hundredths = field(9, 100);
    if (hours < 0 || minutes < 0 || seconds < 0 || hundredths < 0)
        return std::nullopt;
    return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::puts("vantoli-render " VANTOLI_VERSION);
            return 0;
        }
        std::optional<std::string> value;
        if (const std::size_t equals = argument.find('=');
            argument.starts_with("--") && equals != std::string_view::npos) {
            value = std::string(argument.substr(equals + 1));
            argument = argument.substr(0, equals);
        }
        std::optional<std::string>* slot = nullptr;
        if (argument == "--clock")
            slot = &options.clock;
        else if (argument == "--keys")
            slot = &options.keys;
        else if (argument == "--globes")
            slot = &options.globes;
        else if (argument == "--out")
            slot = &options.out;
        else if (argument == "--raw")
            slot = &options.raw;
        else if (argument == "--frames")
            slot = &options.frames;
        else if (argument == "--every")
            slot = &options.every;
        else
            return usage_error("unknown option '" + std::string(argument) + "'");
        if (slot->has_value())
            return usage_error(std::string(argument) + " given twice");
        if (!value) {
            if (i + 1 >= argc)
                return usage_error(std::string(argument) + " needs a value");
            value = argv[++i];
        }
        *slot = std::move(value);
    }

    for (const auto& [name, path] :
         {std::pair{"--out", &options.out}, {"--raw", &options.raw}, {"--frames", &options.frames}})
        if (*path && (*path)->empty())
            return usage_error(std::string(name) + " needs a file name");

    headless::RunSettings settings;
    if (options.clock) {
        const auto clock = parse_clock(*options.clock);
        if (!clock)
            return usage_error("bad clock '" + *options.clock + "' (HH:MM:SS.CC, from 00:00:00.00 to 23:59:59.99)");
        settings.hundredths_since_midnight = *clock;
    }
    if (options.keys) {
        std::string error;
        auto keys = headless::parse_key_script(*options.keys, error);
        if (!keys)
            return usage_error(error);
        settings.keys = std::move(*keys);
    }
    if (options.globes) {
        const auto globes = parse_count(*options.globes);
        if (!globes)
            return usage_error("bad --globes '" + *options.globes + "' (a whole number from 1 to 1000000000)");
        settings.globe_limit = *globes;
    }
    if (options.every && !options.frames)
        return usage_error("--every goes with --frames");
    if (options.frames) {
        settings.frame_every = 1;
        if (options.every) {
            const auto every = parse_count(*options.every);
            if (!every)
                return usage_error("bad --every '" + *options.every + "' (a whole number from 1 to 1000000000)");
            settings.frame_every = *every;
        }
        std::error_code problem;
        std::filesystem::create_directory(*options.frames, problem);
        if (problem || !std::filesystem::is_directory(*options.frames)) {
            std::fprintf(stderr, "vantoli-render: cannot use frame folder %s: %s\n", options.frames->c_str(),
                         problem ? problem.message().c_str() : "not a directory");
            return 2;
        }
        const std::filesystem::path folder = *options.frames;
        settings.on_frame = [folder, number = 0](std::uint64_t) mutable {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06d.png", ++number);
            std::string error;
            if (!headless::write_png(folder / name, screen(), error))
                throw error;
        };
    }

    headless::RunResult result{};
    try {
        headless::HeadlessMachine machine(std::move(settings));
        result = machine.run();
    } catch (const std::string& frame_error) {
        std::fprintf(stderr, "vantoli-render: %s\n", frame_error.c_str());
        return 2;
    } catch (const ProgramStop& stop) {
        std::fprintf(stderr, "vantoli-render: the demo stopped: %s\n", stop.message);
        return 1;
    }

    std::string error;
    if (options.out && !headless::write_png(*options.out, screen(), error))
        return std::fprintf(stderr, "vantoli-render: %s\n", error.c_str()), 2;
    if (options.raw && !headless::write_raw(*options.raw, screen(), error))
        return std::fprintf(stderr, "vantoli-render: %s\n", error.c_str()), 2;
    std::printf("outcome=%s globes=%llu\n", headless::outcome_name(result.outcome),
                static_cast<unsigned long long>(result.globes));
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vantoli-render: cannot print the outcome line: %s\n", std::strerror(errno));
        return 2;
    }
    return 0;
}
