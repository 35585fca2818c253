// vantoli-render's progress bar: its text, and where it appears: on a
// terminal for frames, videos and long globe runs, and never on a pipe or in a
// file.

#include "tests/run_program.h"
#include "tools/progress_bar.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef VANTOLI_RENDER
#error "VANTOLI_RENDER must name the vantoli-render executable"
#endif

namespace {

namespace fs = std::filesystem;
using vantoli::render::progress_line;

// The bar's text: done of the total, the percentage, then the time left once
// it is known or, at the end, the time it took; in a narrow terminal the bar
// narrows, then goes, then the time, one column short of the width.
TEST(ProgressLine, SaysDoneOfTotalThePercentageAndTheTimeLeft)
{
    struct Case {
        std::uint64_t done, total;
        double elapsed;
        std::optional<double> left;
        int columns;
        const char* expected;
    };
    const Case cases[] = {
        {0, 200, 0, {}, 80, "[..............................] 0/200 frames   0%"},
        {50, 200, 10, 30, 80, "[#######.......................] 50/200 frames  25%, 0:30 left"},
        {50, 200, 10, {}, 80, "[#######.......................] 50/200 frames  25%"},
        {199, 200, 199, 0.2, 80, "[#############################.] 199/200 frames  99%, 0:01 left"},
        {1, 3, 2000, 4000, 80, "[##########....................] 1/3 frames  33%, 1:06:40 left"},
        {200, 200, 75.2, {}, 80, "[##############################] 200/200 frames 100%, took 1:16"},
        // An estimate the run went beyond shows the count as complete.
        {230, 200, 3, 1, 80, "[##############################] 230/230 frames 100%, took 0:03"},
        {50, 200, 10, 30, 50, "[####.............] 50/200 frames  25%, 0:30 left"},
        {50, 200, 10, 30, 30, "50/200 frames  25%, 0:30 left"},
        {50, 200, 10, 30, 29, "50/200 frames  25%"},
        {50, 200, 10, 30, 10, "50/200 fr"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.done) + " of " + std::to_string(test.total) + " in " +
                     std::to_string(test.columns) + " columns");
        const std::string line = progress_line(test.done, test.total, "frames", test.elapsed, test.left, test.columns);
        EXPECT_EQ(line, test.expected);
        EXPECT_LT(line.size(), static_cast<std::size_t>(test.columns));
    }
}

// What a run printed on its stderr, a terminal, and on its stdout, a file.
struct TerminalRun {
    int status = -1;
    std::string terminal;
    std::string out;
};

// Sets a terminal's width, as a window resized by its user does.
void set_columns(int master, int columns)
{
    const winsize size{.ws_row = 24, .ws_col = static_cast<unsigned short>(columns), .ws_xpixel = 0, .ws_ypixel = 0};
    ::ioctl(master, TIOCSWINSZ, &size);
}

// Runs the renderer in `folder` with stderr on a pseudo-terminal of its own,
// `columns` wide, and `during` on a thread of its own while it runs.
TerminalRun run_on_terminal(const fs::path& folder, const std::vector<std::string>& arguments, int columns = 80,
                            const std::function<void(int master, pid_t child)>& during = {})
{
    TerminalRun run;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    set_columns(master, columns);
    const std::string terminal = ::ptsname(master);
    const test::ArgumentVector argv(VANTOLI_RENDER, arguments);
    const fs::path out_path = folder / "stdout.txt";

    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int slave = ::open(terminal.c_str(), O_RDWR);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (slave < 0 || in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(slave, 2) < 0 ||
            ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::close(master);
        ::execv(argv.get()[0], argv.get());
        ::_exit(127);
    }
    std::thread meanwhile;
    if (during)
        meanwhile = std::thread(during, master, child);
    // Read until the terminal's last user has gone, then collect the child.
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0)
            run.terminal.append(buffer, static_cast<std::size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    if (meanwhile.joinable())
        meanwhile.join();
    ::close(master);
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = test::read_file(out_path);
    fs::remove(out_path);
    return run;
}

class RenderProgress : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.empty());
        // A container without /dev/pts has no terminal to show the bar on.
        const int probe = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (probe < 0)
            GTEST_SKIP() << "no pseudo-terminal here: " << std::strerror(errno);
        ::close(probe);
    }

    test::ScratchFolder m_scratch{"vantoli-progress"};
    const fs::path& m_folder = m_scratch.path();
};

// Frames, a video and a long globe run each draw the bar on a terminal, in
// place, and end it complete on a line of its own; stdout keeps the outcome
// line alone. With stderr in a file the same runs print nothing there.
struct ProgressCase {
    const char* what;
    std::vector<std::string> arguments;
    const char* complete;  // the bar's last state
    const char* outcome;
};

void PrintTo(const ProgressCase& test, std::ostream* out)
{
    *out << test.what;
}

// One case a test, so that the runs go side by side.
class RenderProgressRun : public RenderProgress, public testing::WithParamInterface<ProgressCase> {};

TEST_P(RenderProgressRun, OnATerminalAndNeverElsewhere)
{
    const ProgressCase& test = GetParam();
    const TerminalRun run = run_on_terminal(m_folder, test.arguments);
    EXPECT_EQ(run.status, 0) << run.terminal;
    EXPECT_EQ(run.out, test.outcome);
    std::string complete = test.complete != nullptr ? test.complete : "";
    if (complete.empty()) {
        const auto frames = std::distance(fs::directory_iterator(m_folder / "frames"), fs::directory_iterator());
        complete = std::to_string(frames) + "/" + std::to_string(frames) + " frames 100%";
    }
    EXPECT_TRUE(run.terminal.starts_with("\r[")) << run.terminal;
    EXPECT_NE(run.terminal.find(complete), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find(", took "), std::string::npos) << run.terminal;
    // The terminal turns the bar's last newline into a carriage return and a newline.
    EXPECT_TRUE(run.terminal.ends_with("\r\n")) << run.terminal;

    for (const char* output : {"frames", "every", "clip.mkv"})
        fs::remove_all(m_folder / output);
    test::Launch launch;
    launch.folder = m_folder;
    const test::Finished in_files = test::run_program(VANTOLI_RENDER, test.arguments, launch);
    EXPECT_EQ(in_files.status, 0) << in_files.err;
    EXPECT_EQ(in_files.err, "");
    EXPECT_EQ(in_files.out, test.outcome);
    for (const char* output : {"frames", "every", "clip.mkv"})
        fs::remove_all(m_folder / output);

    // Nor on a pipe.
    std::string piped = "cd '" + m_folder.string() + "' && '" VANTOLI_RENDER "'";
    for (const std::string& argument : test.arguments)
        piped += " '" + argument + "'";
    piped += " 2>&1 >/dev/null | cat >piped.txt";
    EXPECT_EQ(std::system(piped.c_str()), 0);
    EXPECT_EQ(test::read_file(m_folder / "piped.txt"), "");
    for (const char* output : {"frames", "every", "clip.mkv", "piped.txt"})
        fs::remove_all(m_folder / output);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RenderProgressRun,
    testing::Values(ProgressCase{"paced frames",
                                 {"--keys", "a", "--globes", "2", "--speed", "2", "--fps", "10", "--frames", "frames"},
                                 nullptr,
                                 "outcome=globes globes=2\n"},
                    ProgressCase{"a video",
                                 {"--keys", "a", "--speed", "2", "--seconds", "3", "--video", "clip.mkv"},
                                 "90/90 frames 100%",
                                 "outcome=seconds globes=2\n"},
                    ProgressCase{"frames every two globes",
                                 {"--keys", "a", "--globes", "9", "--frames", "every", "--every", "2"},
                                 "4/4 frames 100%",
                                 "outcome=globes globes=9\n"},
                    ProgressCase{"many globes",
                                 {"--keys", "a", "--globes", "100000"},
                                 "100000/100000 globes 100%",
                                 "outcome=globes globes=100000\n"}),
    [](const testing::TestParamInfo<ProgressCase>& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A run that fails on the way ends the bar's line before its error line: the
// last picture goes to a full disk, which only its write can find.
TEST_F(RenderProgress, AnErrorStartsALineOfItsOwn)
{
    if (!fs::is_character_file("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const TerminalRun run = run_on_terminal(
        m_folder, {"--keys", "a", "--speed", "2", "--seconds", "3", "--video", "clip.mkv", "--raw", "/dev/full"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.terminal.find("\r\nvantoli-render: cannot write '/dev/full'"), std::string::npos) << run.terminal;
}

}  // namespace

namespace {

// The bar's states as a terminal got them: each redraw, its escapes taken away.
std::vector<std::string> drawn_states(const std::string& terminal)
{
    std::vector<std::string> states;
    std::size_t at = 0;
    while ((at = terminal.find('\r', at)) != std::string::npos) {
        const std::size_t end = terminal.find_first_of("\r\033", at + 1);
        const std::string state = terminal.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        if (!state.empty() && state != "\n")
            states.push_back(state);
        at = end == std::string::npos ? terminal.size() : end;
    }
    return states;
}

// A billion globes, whose bar is redrawn a few times a second from the start,
// each time with the count so far, and says nothing of the time left while the
// rate is new; then, in a terminal resized to 30 columns, it fits in 29. How
// far the count gets in those seconds is the machine's speed (a sanitizer's
// build on a busy machine may not pass one step of the count), so only the
// redraws are counted, and the states must differ at least by the resize.
TEST_F(RenderProgress, RedrawsOftenAndFitsTheTerminal)
{
    const TerminalRun run =
        run_on_terminal(m_folder, {"--keys", "a", "--globes", "1000000000"}, 80, [](int master, pid_t child) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            set_columns(master, 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            ::kill(child, SIGINT);
        });
    const std::vector<std::string> states = drawn_states(run.terminal);
    // Five a second for 2.5 s: a busy machine may lose some, but not most.
    ASSERT_GE(states.size(), 5u) << run.terminal;
    std::set<std::string> counts;
    for (const std::string& state : states) {
        EXPECT_EQ(state.find("left"), std::string::npos) << state;
        EXPECT_LT(state.size(), 80u) << state;
        counts.insert(state.substr(state.find("] ") == std::string::npos ? 0 : state.find("] ")));
    }
    EXPECT_GE(counts.size(), 2u) << run.terminal;
    EXPECT_GE(states.front().size(), 40u) << states.front();
    EXPECT_LT(states.back().size(), 30u) << states.back();
}

}  // namespace
