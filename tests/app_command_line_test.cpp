// vantoli's command line: the options it takes, and one line and status 2 for
// everything else, before any window is opened.

#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using test::Finished;

// Runs vantoli with no display at all, so that a command line taken for a run
// ends at once with the display's failure (status 1) instead of opening a window.
Finished run_app([[maybe_unused]] const std::vector<std::string>& arguments)
{
#ifdef VANTOLI_APP
    test::Launch launch;
    launch.no_display = true;
    return test::run_program(VANTOLI_APP, arguments, launch);
#else
    // Gives a default Finished so that the file still compiles when VANTOLI_APP is not defined.
    // The fixture skips each test before its body, so no expectation reads this result.
    return {};
#endif
}

// The fixture of the tests below, there only to skip them when the program was not built. A
// GTEST_SKIP in SetUp keeps the test body from running, so a new test that calls run_app must use
// this fixture too.
class AppCommandLine : public testing::Test {
protected:
    void SetUp() override
    {
#ifndef VANTOLI_APP
        GTEST_SKIP() << "vantoli is not built (no SDL2)";
#endif
    }
};

TEST_F(AppCommandLine, VersionAndHelp)
{
    const Finished version = run_app({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vantoli " VANTOLI_PROJECT_VERSION "\n");
    EXPECT_EQ(version.err, "");

    for (const char* option : {"-h", "--help"}) {
        SCOPED_TRACE(option);
        const Finished help = run_app({option});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("usage: vantoli [--speed N] [--window] [--scale N] [--integer-scale]\n"))
            << help.out;
        for (const char* named :
             {"  --speed N ", "  --window ", "  --scale N ", "  --integer-scale ", "  --scaling nearest ",
              "  --clock HH:MM:SS.CC\n", "  --root ", "  --window-id ID ", "  --wallpaper ", "  --saver ",
              "XSCREENSAVER_WINDOW", "  -h, --help ", "  --version ", "Alt+Enter", "up to 16"})
            EXPECT_NE(help.out.find(named), std::string::npos) << named;
        EXPECT_EQ(help.err, "");
    }
    // Help wins over a run, wherever it stands.
    EXPECT_EQ(run_app({"--integer-scale", "-h"}).status, 0);
}

// A bad command line: one line, status 2. The shared reading's mistakes and
// the edge cases of a speed, a clock and a count are command_line_test's; here
// each option gets one bad use, to show it is read with them, and the window's
// own values (its scaling, the id of a given window) get every case.
TEST_F(AppCommandLine, BadCommandLinesGetOneLineAndStatusTwo)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "vantoli: unknown option '--frobnicate' (see --help)\n"},
        {{"--integer-scale=2"}, "vantoli: --integer-scale takes no value (see --help)\n"},
        {{"--version=1"}, "vantoli: --version takes no value (see --help)\n"},
        {{"--window=1"}, "vantoli: --window takes no value (see --help)\n"},
        {{"--root=yes"}, "vantoli: --root takes no value (see --help)\n"},
        {{"--root", "-root"}, "vantoli: --root given twice (see --help)\n"},
        {{"-window-id"}, "vantoli: --window-id needs a value (see --help)\n"},
        {{"--speed", "0"}, "vantoli: bad --speed '0' (globes a second, a number from 0.001 up, or max) (see --help)\n"},
        {{"--clock", "24:00:00.00"},
         "vantoli: bad --clock '24:00:00.00' (HH:MM:SS.CC, from 00:00:00.00 to 23:59:59.99) (see --help)\n"},
        {{"--scaling", "linear"}, "vantoli: bad --scaling 'linear' (sharp or nearest) (see --help)\n"},
        {{"--scaling=Nearest"}, "vantoli: bad --scaling 'Nearest' (sharp or nearest) (see --help)\n"},
        // A screensaver's window is given whole: no window of its own, nor its size, goes with it.
        {{"--scale", "2", "--root"}, "vantoli: --root and --scale cannot go together (see --help)\n"},
        {{"-root", "-window-id", "12", "--window"}, "vantoli: --root and --window cannot go together (see --help)\n"},
        {{"-root", "--window"}, "vantoli: --root and --window cannot go together (see --help)\n"},
        {{"--window-id", "12", "--scale=2"}, "vantoli: --window-id and --scale cannot go together (see --help)\n"},
        {{"--window", "--window-id", "12"}, "vantoli: --window-id and --window cannot go together (see --help)\n"},
        // The layer shell's surfaces are the compositor's to place and size.
        {{"--saver", "--wallpaper"}, "vantoli: --wallpaper and --saver cannot go together (see --help)\n"},
        {{"--saver", "-root"}, "vantoli: --saver and --root cannot go together (see --help)\n"},
        {{"--window-id", "12", "--wallpaper"},
         "vantoli: --wallpaper and --window-id cannot go together (see --help)\n"},
        {{"--wallpaper", "--window"}, "vantoli: --wallpaper and --window cannot go together (see --help)\n"},
        {{"--scale", "2", "--saver"}, "vantoli: --saver and --scale cannot go together (see --help)\n"},
        {{"--saver=1"}, "vantoli: --saver takes no value (see --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Finished finished = run_app(c.arguments);
        EXPECT_EQ(finished.status, 2);
        EXPECT_EQ(finished.err, c.error);
        EXPECT_EQ(finished.out, "");
    }
    // A window's scale is a whole number of times 640 x 480, from 1 to 64.
    const Finished scale = run_app({"--scale", "65"});
    EXPECT_EQ(scale.status, 2);
    EXPECT_EQ(scale.err, "vantoli: bad --scale '65' (a whole number from 1 to 64) (see --help)\n");
    EXPECT_EQ(scale.out, "");
    // A window id is an X id above 0 that fits 32 bits, in decimal or 0x hexadecimal.
    for (const char* id : {"", "0", "0x0", "0x", "-1", "+5", " 5", "5 ", "12a", "0x1g", "0x0x5", "4294967296",
                           "0x100000000", "1e3", "5.0"}) {
        for (const char* option : {"--window-id", "-window-id"}) {
            SCOPED_TRACE(std::string(option) + " '" + id + "'");
            const Finished finished = run_app({option, id});
            EXPECT_EQ(finished.status, 2);
            EXPECT_EQ(finished.err,
                      std::string("vantoli: bad --window-id '") + id +
                          "' (an X window id, in decimal or 0x hexadecimal) (see --help)\n");
        }
    }
}

// A good command line goes on to open the window: without a display, the
// display's failure and status 1, not a complaint about the options.
TEST_F(AppCommandLine, GoodCommandLinesOpenTheWindow)
{
    // The first element spells out its type because the list's element type is deduced from it;
    // the bare braces after it have no type of their own.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      {"--integer-scale"},
                                                      {"--speed", "2"},
                                                      {"--speed=0.5"},
                                                      {"--speed", "max"},
                                                      {"--speed", "1e400"},
                                                      {"--speed", "30", "--integer-scale"},
                                                      {"--window"},
                                                      {"--scale", "2"},
                                                      {"--scale=64", "--scaling", "nearest"},
                                                      {"--scaling=sharp"},
                                                      {"--clock", "12:00:00.00"},
                                                      {"--clock=23:59:59.99", "--speed", "max"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Finished finished = run_app(arguments);
        // Status 2 here would mean that the options were refused. The signal is printed to tell a
        // crash from an ordinary exit with the wrong status.
        EXPECT_EQ(finished.status, 1) << "signal " << finished.signal << "; stderr:\n" << finished.err;
        EXPECT_TRUE(finished.err.starts_with("Illegal function call in set_screen_mode: ")) << finished.err;
    }
}

// A screensaver's window needs an X display; without one, one line and status
// 1, and no wait for a key, which nobody at a screensaver would give.
TEST_F(AppCommandLine, GivenWindowsWithoutADisplayGetOneLine)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--root"},
                                                      {"-root"},
                                                      {"--window-id", "0x1a00005"},
                                                      {"-window-id", "27262981"},
                                                      {"--window-id=4294967295"},
                                                      {"--window-id", "12", "--integer-scale"},
                                                      // xscreensaver's settings preview: --window-id wins
                                                      {"--root", "--window-id", "12"},
                                                      {"--root", "--speed", "max", "--clock", "23:59:59.99"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Finished finished = run_app(arguments);
        EXPECT_EQ(finished.status, 1) << "signal " << finished.signal << "; stderr:\n" << finished.err;
        EXPECT_TRUE(finished.err.starts_with("vantoli: cannot draw in the screensaver's window: ")) << finished.err;
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
    }
}

// The layer shell's modes need a Wayland compositor; without one, one line and
// status 1 that says so.
TEST_F(AppCommandLine, LayerShellModesWithoutACompositorGetOneLine)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--wallpaper"},
                                                      {"--saver"},
                                                      {"--saver", "--speed", "max", "--clock", "23:59:59.99"},
                                                      {"--integer-scale", "--scaling", "nearest", "--wallpaper"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Finished finished = run_app(arguments);
        const std::string mode =
            std::find(arguments.begin(), arguments.end(), "--saver") != arguments.end() ? "--saver" : "--wallpaper";
        EXPECT_EQ(finished.status, 1) << "signal " << finished.signal << "; stderr:\n" << finished.err;
#ifdef VANTOLI_HAVE_WAYLAND
        EXPECT_EQ(finished.err,
                  "vantoli: " + mode +
                      " needs a Wayland compositor with the layer shell (sway, Hyprland, KDE Plasma), "
                      "and none is running here (WAYLAND_DISPLAY is not set)\n");
#else
        EXPECT_EQ(finished.err, "vantoli: " + mode + " needs Wayland, and this vantoli was built without it\n");
#endif
    }
}

}  // namespace
