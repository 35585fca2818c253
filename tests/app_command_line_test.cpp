// vantoli's command line: the options it takes, and one line and status 2 for
// everything else, before any window is opened.

#include "tests/run_program.h"

#include <gtest/gtest.h>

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
    return {};
#endif
}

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
        EXPECT_TRUE(help.out.starts_with("usage: vantoli [--speed N] [--integer-scale]\n")) << help.out;
        for (const char* named :
             {"  --speed N ", "  --integer-scale ", "  -h, --help ", "  --version ", "Alt+Enter", "up to 16"})
            EXPECT_NE(help.out.find(named), std::string::npos) << named;
        EXPECT_EQ(help.err, "");
    }
    // Help wins over a run, wherever it stands.
    EXPECT_EQ(run_app({"--integer-scale", "-h"}).status, 0);
}

TEST_F(AppCommandLine, BadCommandLinesGetOneLineAndStatusTwo)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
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
    };
    // A speed is a decimal from 0.001 globes a second up, or max.
    for (const char* speed : {"", "0", "-2", "nan", "inf", "-inf", "two", "2x", "+2", "0.0001", "MAX", "1e-400"}) {
        const std::string error = std::string("vantoli: bad --speed '") + speed +
            "' (globes a second, a number from 0.001 up, or max) (see --help)\n";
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
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Finished finished = run_app(c.arguments);
        EXPECT_EQ(finished.status, 2);
        EXPECT_EQ(finished.err, c.error);
        EXPECT_EQ(finished.out, "");
    }
}

// A good command line goes on to open the window: without a display, the
// display's failure and status 1, not a complaint about the options.
TEST_F(AppCommandLine, GoodCommandLinesOpenTheWindow)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      {"--integer-scale"},
                                                      {"--speed", "2"},
                                                      {"--speed=0.5"},
                                                      {"--speed", "max"},
                                                      {"--speed", "1e400"},
                                                      {"--speed", "30", "--integer-scale"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Finished finished = run_app(arguments);
        EXPECT_EQ(finished.status, 1) << "signal " << finished.signal << "; stderr:\n" << finished.err;
        EXPECT_TRUE(finished.err.starts_with("Illegal function call in set_screen_mode: ")) << finished.err;
    }
}

}  // namespace
