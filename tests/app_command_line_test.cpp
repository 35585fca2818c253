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
    // The two literals are joined at compile time, so VANTOLI_PROJECT_VERSION must be defined as a
    // quoted string, not as bare digits.
    EXPECT_EQ(version.out, "vantoli " VANTOLI_PROJECT_VERSION "\n");
    EXPECT_EQ(version.err, "");

    for (const char* option : {"-h", "--help"}) {
        SCOPED_TRACE(option);
        const Finished help = run_app({option});
        EXPECT_EQ(help.status, 0);
        // Only the usage line is compared word for word. The rest of the help may be reworded as
        // long as it keeps the pieces looked for below.
        EXPECT_TRUE(help.out.starts_with("usage: vantoli [--speed N] [--window] [--scale N] [--integer-scale]\n"))
            << help.out;
        // The two leading spaces tie a match to an option's own entry, since the usage line has a
        // bracket before each option. The space after "--window" likewise keeps the "--window-id"
        // entry from standing in for it.
        for (const char* named : {"  --speed N ", "  --window ", "  --scale N ", "  --integer-scale ",
                                  "  --scaling nearest ", "  --clock HH:MM:SS.CC\n", "  --root ", "  --window-id ID ",
                                  "XSCREENSAVER_WINDOW", "  -h, --help ", "  --version ", "Alt+Enter", "up to 16"})
            EXPECT_NE(help.out.find(named), std::string::npos) << named;
        EXPECT_EQ(help.err, "");
    }
    // Help wins over a run, wherever it stands.
    EXPECT_EQ(run_app({"--integer-scale", "-h"}).status, 0);
}

TEST_F(AppCommandLine, BadCommandLinesGetOneLineAndStatusTwo)
{
    // One refused command line and the whole of stderr expected for it, final newline included.
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // Among the rules held here: an option cannot be shortened ("--integer"), "--" does not end
    // the options, and values are case-sensitive ("Nearest"). The one-dash forms are the same
    // options as the two-dash ones, so "--root -root" counts as given twice, and the message names
    // the two-dash form.
    const Case cases[] = {
        {{"--frobnicate"}, "vantoli: unknown option '--frobnicate' (see --help)\n"},
        {{"-x"}, "vantoli: unknown option '-x' (see --help)\n"},
        {{"extra"}, "vantoli: unexpected argument 'extra' (see --help)\n"},
        {{"--integer-scale", "extra"}, "vantoli: unexpected argument 'extra' (see --help)\n"},
        {{"--integer-scale", "--integer-scale"}, "vantoli: --integer-scale given twice (see --help)\n"},
        {{"--integer-scale=2"}, "vantoli: --integer-scale takes no value (see --help)\n"},
        {{"--version=1"}, "vantoli: --version takes no value (see --help)\n"},
        {{"--integer"}, "vantoli: unknown option '--integer' (see --help)\n"},
        {{"--"}, "vantoli: unknown option '--' (see --help)\n"},
        {{""}, "vantoli: unexpected argument '' (see --help)\n"},
        {{"--speed"}, "vantoli: --speed needs a value (see --help)\n"},
        {{"--speed", "2", "--speed", "3"}, "vantoli: --speed given twice (see --help)\n"},
        {{"--window=1"}, "vantoli: --window takes no value (see --help)\n"},
        {{"--scale"}, "vantoli: --scale needs a value (see --help)\n"},
        {{"--scaling", "linear"}, "vantoli: bad --scaling 'linear' (sharp or nearest) (see --help)\n"},
        {{"--scaling=Nearest"}, "vantoli: bad --scaling 'Nearest' (sharp or nearest) (see --help)\n"},
        {{"--clock"}, "vantoli: --clock needs a value (see --help)\n"},
        {{"--window-id"}, "vantoli: --window-id needs a value (see --help)\n"},
        {{"-window-id"}, "vantoli: --window-id needs a value (see --help)\n"},
        {{"--root", "-root"}, "vantoli: --root given twice (see --help)\n"},
        {{"--root=yes"}, "vantoli: --root takes no value (see --help)\n"},
    };
    // A window's scale is a whole number of times 640 x 480, from 1 up.
    for (const char* scale : {"0", "-1", "1.5", "two", "", "65"}) {
        // The empty string is a value that was given and is bad, unlike a final "--scale" with
        // nothing after it, which "needs a value". 65 is one past the largest scale, as the good
        // command lines below include 64.
        SCOPED_TRACE(std::string("--scale ") + scale);
        const Finished finished = run_app({"--scale", scale});
        EXPECT_EQ(finished.status, 2);
        EXPECT_TRUE(finished.err.starts_with(std::string("vantoli: bad --scale '") + scale + "'")) << finished.err;
        EXPECT_EQ(finished.out, "");
    }
    // A clock is HH:MM:SS.CC of one day; its wording is vantoli-render's.
    for (const char* clock : {"", "12:00:00", "24:00:00.00", "12:60:00.00", "12:00:60.00", "1:00:00.00", "12:00:00.100",
                              "12-00-00.00", "aa:00:00.00"}) {
        // Each clock breaks one rule: a missing part, a field one past its largest value (hour 24,
        // minute 60, second 60), a wrong number of digits, a wrong separator or letters.
        SCOPED_TRACE(std::string("--clock '") + clock + "'");
        const Finished finished = run_app({"--clock", clock});
        EXPECT_EQ(finished.status, 2);
        EXPECT_EQ(finished.err,
                  std::string("vantoli: bad --clock '") + clock +
                      "' (HH:MM:SS.CC, from 00:00:00.00 to 23:59:59.99) (see --help)\n");
    }
    // A window id is an X id above 0 that fits 32 bits, in decimal or 0x hexadecimal.
    for (const char* id : {"", "0", "0x0", "0x", "-1", "+5", " 5", "5 ", "12a", "0x1g", "0x0x5", "4294967296",
                           "0x100000000", "1e3", "5.0"}) {
        // 4294967296 and 0x100000000 are both 2^32, the first value that needs a 33rd bit. The
        // signs and spaces matter because the C library's number parsers accept a leading space or
        // sign, and here the whole text must be digits.
        for (const char* option : {"--window-id", "-window-id"}) {
            SCOPED_TRACE(std::string(option) + " '" + id + "'");
            const Finished finished = run_app({option, id});
            EXPECT_EQ(finished.status, 2);
            EXPECT_EQ(finished.err,
                      std::string("vantoli: bad --window-id '") + id +
                          "' (an X window id, in decimal or 0x hexadecimal) (see --help)\n");
        }
    }
    // A speed is a decimal from 0.001 globes a second up, or max.
    for (const char* speed : {"", "0", "-2", "nan", "inf", "-inf", "two", "2x", "+2", "0.0001", "MAX", "1e-400"}) {
        // 1e-400 is too small for a double and is refused like any speed below 0.001, while 1e400,
        // too large for one, is accepted in the next test. "MAX" fails because the word max is
        // case-sensitive.
        const std::string error = std::string("vantoli: bad --speed '") + speed +
            "' (globes a second, a number from 0.001 up, or max) (see --help)\n";
        // Both ways of giving a value must end in the same message. For the empty speed the second
        // is "--speed=", which counts as an empty value and not as a missing one.
        for (const auto& arguments :
             {std::vector<std::string>{"--speed", speed}, std::vector<std::string>{std::string("--speed=") + speed}}) {
            SCOPED_TRACE(testing::PrintToString(arguments));
            const Finished finished = run_app(arguments);
            EXPECT_EQ(finished.status, 2);
            EXPECT_EQ(finished.err, error);
            EXPECT_EQ(finished.out, "");
        }
    }
    for (const Case& c : cases) {
        // PrintToString puts each argument in quotes, so the case with an empty argument can still
        // be told apart in a failure report.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Finished finished = run_app(c.arguments);
        EXPECT_EQ(finished.status, 2);
        // Comparing all of stderr also shows that the program stopped at the first complaint, as a
        // display failure after it would add text.
        EXPECT_EQ(finished.err, c.error);
        EXPECT_EQ(finished.out, "");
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
    // 27262981 is 0x1a00005 in decimal, so both notations are tried with one id, and 4294967295 is
    // 2^32 - 1, the largest id accepted. "--root" together with "--window-id" is not an error in
    // the options: it gets as far as the display.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--root"},
                                                      {"-root"},
                                                      {"--window-id", "0x1a00005"},
                                                      {"-window-id", "27262981"},
                                                      {"--window-id=4294967295"},
                                                      {"--root", "--window-id", "12"},
                                                      {"--root", "--speed", "max", "--clock", "23:59:59.99"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Finished finished = run_app(arguments);
        EXPECT_EQ(finished.status, 1) << "signal " << finished.signal << "; stderr:\n" << finished.err;
        EXPECT_TRUE(finished.err.starts_with("vantoli: cannot draw in the screensaver's window: ")) << finished.err;
        // Exactly one newline rules out a second message or a prompt after the error, which the
        // prefix test above would let through.
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
    }
}

}  // namespace
