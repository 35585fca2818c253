// vantoli-render when things go wrong: files that cannot be written, a fill
// that runs out of its work list, a closed standard input, and bad command
// lines. Each failure is one line on stderr and a non-zero status, and no
// partial, empty or temporary file is left behind.

#include "platform/headless/headless_machine.h"
#include "services/display.h"
#include "services/inspection.h"
#include "services/keyboard_events.h"
#include "services/machine.h"
#include "services/raster.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifndef VANTOLI_RENDER
#error "VANTOLI_RENDER must name the vantoli-render executable"
#endif

namespace {

namespace fs = std::filesystem;

using test::Finished;
using test::Launch;
using test::read_file;

// One line, naming the tool, ending in a newline.
void expect_one_error_line(const Finished& finished)
{
    EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
    EXPECT_TRUE(finished.err.starts_with("vantoli-render: ")) << finished.err;
    EXPECT_TRUE(finished.err.ends_with("\n")) << finished.err;
}

// Each test gets a fresh folder to work in, removed afterwards.
class RenderFaults : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.empty()); }

    // Runs the renderer in the test's folder.
    Finished run(const std::vector<std::string>& arguments, Launch launch = {})
    {
        launch.folder = m_folder;
        return test::run_program(VANTOLI_RENDER, arguments, launch);
    }

    test::ScratchFolder m_scratch{"vantoli-faults"};
    const fs::path& m_folder = m_scratch.path();
};

// An output that cannot be written, and the name its error line must give.
struct UnwritableCase {
    const char* what;
    std::vector<std::string> arguments;  // "{}" stands for the test's folder
    const char* named;                   // the error line names the target
};

// Output that cannot be written: the run fails with status 1 and one line that
// names the target in quotes, and the folder holds exactly what it held before.
TEST_F(RenderFaults, UnwritableOutputFailsCleanly)
{
    std::ofstream(m_folder / "plain-file") << "not a folder";
    fs::create_directory(m_folder / "a-folder");
    fs::create_directory(m_folder / "a-folder.png");
    std::vector<UnwritableCase> cases = {
        {"a missing folder", {"--out", "{}/missing/frame.png"}, "missing/frame.png"},
        {"raw into a missing folder", {"--raw", "{}/missing/frame.raw"}, "missing/frame.raw"},
        {"a path under a plain file", {"--out", "{}/plain-file/frame.png"}, "plain-file/frame.png"},
        {"raw under a plain file", {"--raw", "{}/plain-file/frame.raw"}, "plain-file/frame.raw"},
        {"a folder as the picture", {"--out", "{}/a-folder.png"}, "a-folder.png"},
        {"a folder as the raw frame", {"--raw", "{}/a-folder"}, "a-folder"},
        {"a folder nobody may create files in", {"--out", "/proc/vantoli-frame.png"}, "/proc/vantoli-frame.png"},
        {"frames under a plain file", {"--frames", "{}/plain-file/frames"}, "plain-file/frames"},
        {"frames in a plain file", {"--frames", "{}/plain-file"}, "plain-file"},
        {"a newline in the folder's name", {"--out", "{}/new\nline/frame.png"}, "new\\nline/frame.png'"},
        {"control characters in the frame folder's name",
         {"--frames", "{}/plain-file/\x1b[2J\r"},
         "plain-file/\\x1b[2J\\r'"},
    };
    // A full disk, where the machine has its device (some containers do not):
    // a writer that opened anything else there would make a file in /dev.
    if (fs::is_character_file("/dev/full")) {
        // Through links in the test's own folder: a writer that wrongly renamed
        // over its target would replace a link here, never the machine's device.
        fs::create_symlink("/dev/full", m_folder / "full.png");
        fs::create_symlink("/dev/full", m_folder / "full.raw");
        cases.push_back({"a full disk", {"--out", "{}/full.png"}, "full.png"});
        cases.push_back({"a full disk, raw", {"--raw", "{}/full.raw"}, "full.raw"});
    }
    const std::set<std::string> before = test::everything_below(m_folder);
    for (const UnwritableCase& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<std::string> arguments{"--keys", "a", "--globes", "2"};
        for (std::string argument : test.arguments) {
            if (const auto at = argument.find("{}"); at != std::string::npos)
                argument.replace(at, 2, m_folder.string());
            arguments.push_back(argument);
        }
        const Finished finished = run(arguments);
        EXPECT_EQ(finished.status, 1);
        expect_one_error_line(finished);
        EXPECT_NE(finished.err.find(test.named), std::string::npos) << finished.err;
        EXPECT_EQ(finished.out, "");
        EXPECT_EQ(test::everything_below(m_folder), before);
        EXPECT_EQ(read_file(m_folder / "plain-file"), "not a folder");
    }
    for (const char* link : {"full.png", "full.raw"}) {
        if (fs::exists(m_folder / link)) {
            EXPECT_TRUE(fs::is_symlink(m_folder / link)) << link << " was replaced";
        }
    }
}

// A write that stops partway under a file-size limit, as `ulimit -f` sets it
// in a shell (SIGXFSZ at its default, which would kill the renderer), is a
// failed write: one line, status 1, neither a partial file nor a temporary one,
// and an older frame of the same name kept whole.
TEST_F(RenderFaults, WriteStoppedPartwayLeavesNoPartialFile)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::set<std::string> left;
    };
    const Case cases[] = {
        {"a new picture", {"--out", "frame.png"}, {}},
        {"a new raw frame", {"--raw", "frame.raw"}, {}},
        {"over an older picture", {"--out", "older.png"}, {"older.png"}},
        {"frames", {"--frames", "frames"}, {"frames"}},
        {"a video", {"--video", "clip.mkv", "--speed", "2"}, {}},
        {"a video over an older one", {"--video", "older.mp4", "--speed", "2"}, {"older.mp4"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        fs::remove_all(m_folder);
        fs::create_directory(m_folder);
        std::ofstream(m_folder / "older.png") << "an older frame";
        std::ofstream(m_folder / "older.mp4") << "an older video";
        std::vector<std::string> arguments{"--keys", "a", "--globes", "1"};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        Launch launch;
        launch.file_size_limit = 100;
        const Finished finished = run(arguments, launch);
        EXPECT_EQ(finished.signal, 0);
        EXPECT_EQ(finished.status, 1);
        expect_one_error_line(finished);
        std::set<std::string> left = test.left;
        left.insert({"older.png", "older.mp4"});
        EXPECT_EQ(test::everything_below(m_folder), left);
        EXPECT_EQ(read_file(m_folder / "older.png"), "an older frame");
        EXPECT_EQ(read_file(m_folder / "older.mp4"), "an older video");
    }
}

// With standard input closed the renderer works as ever: it reads no keys from it.
TEST_F(RenderFaults, ClosedStandardInputChangesNothing)
{
    const Finished open = run({"--keys", "a", "--globes", "2", "--raw", "open.raw"});
    Launch launch;
    launch.close_stdin = true;
    const Finished closed = run({"--keys", "a", "--globes", "2", "--raw", "closed.raw"}, launch);
    EXPECT_EQ(closed.status, 0) << closed.err;
    EXPECT_EQ(closed.err, "");
    EXPECT_EQ(closed.out, "outcome=globes globes=2\n");
    EXPECT_EQ(closed.out, open.out);
    EXPECT_EQ(test::everything_below(m_folder), (std::set<std::string>{"closed.raw", "open.raw"}));
    EXPECT_EQ(fs::file_size(m_folder / "closed.raw"), 640u * 480u);
    EXPECT_EQ(read_file(m_folder / "closed.raw"), read_file(m_folder / "open.raw"));
}

// The outcome line that cannot be printed is a failure, not a silent success:
// standard output is a pipe nobody reads, or a full disk where there is one.
TEST_F(RenderFaults, UnprintableOutcomeLineFails)
{
    for (const bool full_disk : {false, true}) {
        SCOPED_TRACE(full_disk ? "a full disk" : "a pipe nobody reads");
        if (full_disk && !fs::is_character_file("/dev/full"))
            continue;
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        ::close(pipe_ends[0]);
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(SIGPIPE, SIG_IGN);
            const int out = full_disk ? ::open("/dev/full", O_WRONLY) : pipe_ends[1];
            const int null = ::open("/dev/null", O_WRONLY);
            if (out < 0 || null < 0 || ::dup2(out, 1) < 0 || ::dup2(null, 2) < 0)
                ::_exit(127);
            ::execl(VANTOLI_RENDER, VANTOLI_RENDER, "--keys", "a", "--globes", "1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe_ends[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

// Whether a name is one the frame folder may hold: frame-NNNNNN.png and nothing else.
bool is_frame_name(const std::string& name)
{
    return name.size() == 16 && name.starts_with("frame-") && name.ends_with(".png") &&
        std::all_of(name.begin() + 6, name.begin() + 12, [](char digit) { return digit >= '0' && digit <= '9'; });
}

// SIGINT, SIGTERM or SIGHUP in the middle of a run of frames, as a shell sends
// them (Ctrl+C, kill, a closed terminal): the renderer ends as the signal ends
// a program, and leaves only whole frames, no temporary file. The frames come
// back to back, so nearly every signal lands while one is being written.
TEST_F(RenderFaults, SignalLeavesOnlyWholeFrames)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(std::string(strsignal(signal)) + ", attempt " + std::to_string(attempt + 1));
            const fs::path frames = m_folder / ("frames-" + std::to_string(signal) + "-" + std::to_string(attempt));
            Launch launch;
            launch.folder = m_folder;
            const test::Started started = test::start_program(
                VANTOLI_RENDER, {"--keys", "a", "--globes", "500", "--frames", frames.string(), "--speed", "2"},
                launch);
            ASSERT_GT(started.pid, 0);
            // Until a few frames are written; a run that ends first fails below.
            for (int wait = 0; wait < 1000; ++wait) {
                std::error_code missing;
                const auto count = std::distance(fs::directory_iterator(frames, missing), fs::directory_iterator());
                if (!missing && count >= 3 + attempt)
                    break;
                ::usleep(5'000);
            }
            ::kill(started.pid, signal);
            const Finished finished = test::finish_program(started);
            EXPECT_EQ(finished.signal, signal) << "status " << finished.status << ": " << finished.err;
            for (const std::string& name : test::everything_below(frames))
                EXPECT_TRUE(is_frame_name(name)) << name;
            EXPECT_EQ(test::everything_below(m_folder).size(),
                      test::everything_below(frames).size() + 1);  // the frames and their folder
            fs::remove_all(frames);
        }

        // A video is one file written all along: the signal takes it away whole.
        SCOPED_TRACE(std::string(strsignal(signal)) + ", a video");
        Launch launch;
        launch.folder = m_folder;
        const Finished finished = test::signal_while_writing(
            VANTOLI_RENDER, {"--keys", "a", "--speed", "2", "--seconds", "3000", "--video", "clip.mp4"}, launch,
            signal);
        EXPECT_EQ(finished.signal, signal) << "status " << finished.status << ": " << finished.err;
        EXPECT_TRUE(test::everything_below(m_folder).empty()) << *test::everything_below(m_folder).begin();
    }
}

// A frame folder that already holds frames is refused, rather than mixing an
// older run's frames with the new ones: one line, status 1, nothing touched.
TEST_F(RenderFaults, FolderHoldingFramesIsRefused)
{
    const fs::path frames = m_folder / "frames";
    fs::create_directory(frames);
    std::ofstream(frames / "frame-000007.png") << "an older run's frame";
    std::ofstream(frames / "notes.txt") << "kept";
    const Finished finished = run({"--keys", "a", "--globes", "2", "--frames", "frames"});
    EXPECT_EQ(finished.status, 1);
    expect_one_error_line(finished);
    EXPECT_NE(finished.err.find("frame-000007.png"), std::string::npos) << finished.err;
    EXPECT_EQ(test::everything_below(frames), (std::set<std::string>{"frame-000007.png", "notes.txt"}));
    EXPECT_EQ(read_file(frames / "frame-000007.png"), "an older run's frame");

    // Other files are no frames: the folder is used.
    fs::remove(frames / "frame-000007.png");
    const Finished used = run({"--keys", "a", "--globes", "2", "--frames", "frames"});
    EXPECT_EQ(used.status, 0) << used.err;
    EXPECT_EQ(test::everything_below(frames),
              (std::set<std::string>{"frame-000001.png", "frame-000002.png", "notes.txt"}));
}

// --max-frames sets the limit, up or down: a run of exactly that many frames
// goes ahead, one more is refused before any frame is written.
TEST_F(RenderFaults, MaxFramesSetsTheLimit)
{
    const Finished allowed = run({"--keys", "a", "--globes", "11", "--frames", "frames", "--max-frames", "11"});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_EQ(test::everything_below(m_folder / "frames").size(), 11u);
    const Finished refused = run({"--keys", "a", "--globes", "12", "--frames", "more", "--max-frames", "11"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_FALSE(fs::exists(m_folder / "more"));
}

// Every name the file system takes is a name the renderer writes, up to 255
// bytes: the temporary name beside it is short and adds nothing to it.
TEST_F(RenderFaults, LongestLegalNamesAreWritten)
{
    const std::string stem(251, 'n');
    const Finished finished =
        run({"--keys", "a", "--globes", "1", "--out", stem + ".png", "--raw", stem + "raw", "--frames", stem + "dir"});
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(test::everything_below(m_folder),
              (std::set<std::string>{stem + ".png", stem + "raw", stem + "dir", stem + "dir/frame-000001.png"}));
    EXPECT_EQ(fs::file_size(m_folder / (stem + "raw")), 640u * 480u);
}

// A command line to refuse, and what its error line must name.
struct BadCommandLine {
    const char* what;
    std::vector<std::string> arguments;
    const char* named;  // what the error line must name
};

// Bad command lines: status 2, one clear line, nothing printed on stdout, and
// no file or folder created. The shared reading's mistakes and each value's
// edge cases are command_line_test's; here each option gets one bad value, to
// show it is read, and the renderer's own rules get every case: the picture
// names it takes (a video's are render_video_test's), the options that go
// together, and the runs of too many frames.
TEST_F(RenderFaults, BadCommandLinesAreRefused)
{
    const BadCommandLine cases[] = {
        {"unknown option", {"--bogus"}, "--bogus"},
        {"a bad option after frames", {"--frames", "frames", "--bogus"}, "--bogus"},
        {"a bad clock after frames", {"--frames", "frames", "--clock", "99:99:99.99"}, "99:99:99.99"},
        {"bad keys after frames", {"--frames", "frames", "--keys", "F1@g0"}, "F1@g0"},
        {"globes beyond the limit", {"--globes", "1000000001", "--out", "frame.png"}, "1000000001"},
        {"zero every", {"--frames", "frames", "--every", "0"}, "0"},
        {"zero speed", {"--frames", "frames", "--speed", "0"}, "'0'"},
        {"zero fps", {"--frames", "frames", "--speed", "2", "--fps", "0"}, "--fps"},
        {"fps beyond 1000", {"--frames", "frames", "--speed", "2", "--fps", "1001"}, "1001"},
        {"zero seconds", {"--video", "clip.mkv", "--speed", "2", "--seconds", "0"}, "--seconds '0'"},
        {"zero max-frames", {"--frames", "frames", "--max-frames", "0"}, "--max-frames"},
        {"empty picture name", {"--out="}, "--out"},
        {"empty raw name", {"--raw", ""}, "--raw"},
        {"empty frames name", {"--frames="}, "--frames"},
        {"a picture name of another kind", {"--out", "frame.gif"}, "frame.gif"},
        {"a picture name without an extension", {"--out", "frame"}, "frame"},
        {"a picture name ending in png without the dot", {"--out", "framepng"}, "framepng"},
        {"a picture name that only starts like one", {"--out", "frame.png.tmp"}, "frame.png.tmp"},
        {"a picture name with a newline", {"--out", "frame\n.gif"}, "'frame\\n.gif'"},
        {"every without frames", {"--every", "2", "--out", "frame.png"}, "--every"},
        {"speed without frames", {"--speed", "2", "--out", "frame.png"}, "--speed"},
        {"speed with every", {"--frames", "frames", "--speed", "2", "--every", "3"}, "--every"},
        {"speed with neither frames nor video", {"--speed", "2", "--raw", "frame.raw"}, "--video"},
        {"fps without speed", {"--frames", "frames", "--fps", "30"}, "--fps"},
        {"fps at full speed", {"--frames", "frames", "--speed", "max", "--fps", "30"}, "--fps"},
        {"seconds without a paced speed", {"--frames", "frames", "--seconds", "5"}, "--seconds"},
        {"max-frames alone", {"--max-frames", "10", "--out", "frame.png"}, "--max-frames"},
        {"a billion globes' frames",
         {"--keys", "a", "--globes", "1000000000", "--frames", "frames"},
         "1000000000 frames"},
        {"a paced run of too many frames",
         {"--keys", "a", "--globes", "2", "--speed", "0.02", "--fps", "1000", "--frames", "frames"},
         "more than 100000"},
        {"more frames than allowed",
         {"--keys", "a", "--globes", "11", "--frames", "frames", "--max-frames", "10"},
         "11 frames, more than 10"},
        {"a video of too many frames",
         {"--keys", "a", "--speed", "2", "--seconds", "4000", "--video", "clip.mp4"},
         "120000 frames"},
    };
    for (const BadCommandLine& test : cases) {
        SCOPED_TRACE(test.what);
        const Finished finished = run(test.arguments);
        EXPECT_EQ(finished.status, 2);
        expect_one_error_line(finished);
        EXPECT_NE(finished.err.find(test.named), std::string::npos) << finished.err;
        EXPECT_EQ(finished.out, "");
        EXPECT_TRUE(test::everything_below(m_folder).empty());
    }
}

// A bad value is echoed escaped and cut short: the error line stays one line
// of text a terminal shows as it is, whatever bytes and however many came.
TEST_F(RenderFaults, BadValuesAreEchoedEscapedAndShort)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--clock", "\x1b[2J\x1b]0;owned\x07"},
        {"--clock", std::string(100'000, '1')},
        {"--keys", "a,\x1b[31m"},
        {"--globes", "\r" + std::string(5'000, '7')},
        {"--bogus\x1b[5m"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.back().substr(0, 12));
        const Finished finished = run(arguments);
        EXPECT_EQ(finished.status, 2);
        expect_one_error_line(finished);
        EXPECT_LT(finished.err.size(), 400u);
        EXPECT_TRUE(std::none_of(finished.err.begin(), finished.err.end() - 1, [](char byte) {
            return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F;
        })) << finished.err;
    }
}

// A run that types one key and stops after the first globe.
vantoli::headless::RunSettings one_globe()
{
    vantoli::headless::RunSettings settings;
    settings.keys = {{vantoli::Key{'a', 30}}};
    settings.globe_limit = 1;
    return settings;
}

// A fill whose work list runs out stops the program with "Out of memory"; the
// next run with the full work list is whole again.
TEST(FillCapacity, ExhaustedWorkListStopsTheProgram)
{
    {
        // An empty list: every fill of the demo needs one pending span.
        vantoli::set_fill_capacity(0);
        vantoli::headless::HeadlessMachine machine(one_globe());
        try {
            machine.run();
            ADD_FAILURE() << "the run did not stop";
        } catch (const vantoli::ProgramStop& stop) {
            EXPECT_STREQ(stop.message, "Out of memory");
        }
    }
    vantoli::set_fill_capacity(vantoli::raster::Filler::kScreenCapacity);
    vantoli::headless::HeadlessMachine machine(one_globe());
    const auto result = machine.run();
    EXPECT_EQ(result.outcome, vantoli::headless::Outcome::Globes);
    EXPECT_EQ(result.globes, 1u);
}

}  // namespace
