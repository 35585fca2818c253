// The command lines' shared reading: the option table, and the values the
// programs share (a speed, a clock, a count), each mistake with one wording.

#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantoli::command_line {
namespace {

// A table with each kind of option: a flag with a short name, options with a
// value, single-dash long names as a screensaver daemon passes them, and the
// two that end the reading.
constexpr Option kTable[] = {
    {.name = "--integer-scale", .short_name = "-i"},
    {.name = "--speed", .takes_value = true},
    {.name = "--out", .short_name = "-o", .takes_value = true},
    {.name = "-root"},
    {.name = "-window-id", .takes_value = true},
    {.name = "--help", .short_name = "-h", .ends_reading = true},
    {.name = "--version", .ends_reading = true},
};

// Runs one case through read with kTable. The vector is taken by value, so adding the program name
// leaves the case's own list as it was; on a refusal the result is empty and the wording is in
// error.
std::optional<Given> read_line(std::vector<const char*> arguments, std::string& error)
{
    // read gets its arguments as main does, with the program's name at index 0, so {"-i"} goes in
    // as {"program", "-i"} with a count of 2. Without this, a case's first argument would sit in
    // the name's place.
    arguments.insert(arguments.begin(), "program");
    return read(kTable, static_cast<int>(arguments.size()), arguments.data(), error);
}

TEST(CommandLine, ReadsEachFormOfOption)
{
    struct Case {
        std::vector<const char*> arguments;
        // Names are the long ones from kTable even where the case types the short one. A flag is
        // listed with an empty value, just as "--speed=" is.
        std::vector<std::pair<std::string, std::string>> given;  // long name, value
    };
    const Case cases[] = {
        {{}, {}},
        {{"--integer-scale"}, {{"--integer-scale", ""}}},
        {{"-i"}, {{"--integer-scale", ""}}},
        {{"--speed", "2"}, {{"--speed", "2"}}},
        {{"--speed=2"}, {{"--speed", "2"}}},
        {{"--speed="}, {{"--speed", ""}}},
        {{"--speed", "--integer-scale"}, {{"--speed", "--integer-scale"}}},  // a value may look like an option
        {{"--out=a=b.png"}, {{"--out", "a=b.png"}}},                         // the first '=' splits
        {{"-o", "x.png", "-i"}, {{"--out", "x.png"}, {"--integer-scale", ""}}},
        {{"-root", "-window-id", "0x2a00003"}, {{"-root", ""}, {"-window-id", "0x2a00003"}}},
        {{"-window-id=12"}, {{"-window-id", "12"}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        std::string error;
        const auto given = read_line(test.arguments, error);
        ASSERT_TRUE(given.has_value()) << error;
        EXPECT_FALSE(given->ended_by().has_value());
        // Walks the whole table and not just the case's list, so an option reported without having
        // been given fails as well as one that was missed.
        for (const Option& option : kTable) {
            std::optional<std::string> expected;
            for (const auto& [name, value] : test.given)
                if (name == option.name)
                    expected = value;
            EXPECT_EQ(given->has(option.name), expected.has_value()) << option.name;
            const auto value = given->value(option.name);
            // An absent option must give nullopt and a given flag an empty string; the two compare
            // unequal, so mixing them up shows. The value is copied into a std::string to make
            // both sides the same type.
            EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, expected) << option.name;
        }
    }
}

// --help and --version end the reading: a mistake after them is not read,
// one before them is.
TEST(CommandLine, HelpAndVersionEndTheReading)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* ended_by;  // nullptr: refused
    };
    // The second "--help" in {"--help", "--help"} is not refused as given twice, because reading
    // has already stopped. "--help=1" is refused: ending the reading does not excuse a value the
    // option does not take.
    const Case cases[] = {
        {{"--help"}, "--help"},
        {{"-h"}, "--help"},
        {{"--integer-scale", "-h"}, "--help"},
        {{"--help", "--bogus"}, "--help"},
        {{"--version", "--help"}, "--version"},
        {{"--help", "--help"}, "--help"},
        {{"--bogus", "--help"}, nullptr},
        {{"--help=1"}, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        std::string error;
        const auto given = read_line(test.arguments, error);
        // A refused line yields no Given, so the case must finish here, before given is
        // dereferenced below.
        if (test.ended_by == nullptr) {
            EXPECT_FALSE(given.has_value());
            continue;
        }
        ASSERT_TRUE(given.has_value()) << error;
        // The long name is expected whichever form was typed: "-h" is reported as "--help".
        EXPECT_EQ(given->ended_by(), test.ended_by);
    }
}

TEST(CommandLine, RefusesEachMistakeWithItsOneWording)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* error;
    };
    // Known options are named in messages by their long name, so "-o" without a value gives "--out
    // needs a value". Unknown ones are quoted as typed, up to the '=': "--bogus=3" gives
    // '--bogus'.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=3"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-"}, "unknown option '-'"},
        {{"--"}, "unknown option '--'"},
        {{"--integer"}, "unknown option '--integer'"},  // no abbreviations
        {{"--root"}, "unknown option '--root'"},        // a single-dash name is only that
        {{"-speed", "2"}, "unknown option '-speed'"},   // and a double-dash one too
        {{"-o=x.png"}, "unknown option '-o'"},          // a short name takes no '='
        {{"extra"}, "unexpected argument 'extra'"},
        {{""}, "unexpected argument ''"},
        {{"-i", "extra"}, "unexpected argument 'extra'"},
        {{"--integer-scale", "-i"}, "--integer-scale given twice"},
        {{"--speed", "2", "--speed=3"}, "--speed given twice"},
        {{"-root", "-root"}, "-root given twice"},
        {{"--integer-scale=2"}, "--integer-scale takes no value"},
        {{"-root=1"}, "-root takes no value"},
        {{"--speed"}, "--speed needs a value"},
        {{"-i", "-o"}, "--out needs a value"},
        {{"-window-id"}, "-window-id needs a value"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        // A fresh string for each case, so wording left by an earlier one cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(read_line(test.arguments, error).has_value());
        EXPECT_EQ(error, test.error);
    }
}

// --speed: "max" or a decimal from 0.001 up; from 1e6 up, and beyond a double, it is max.
TEST(CommandLine, ParsesASpeed)
{
    struct Good {
        const char* text;
        double speed;  // 0: full speed
    };
    // The threshold is tested from both sides: 999999.5 stays a speed, while 1e6 becomes 0.
    // "1e400" overflows a double and still counts as full speed, not as a mistake.
    const Good good[] = {
        {"max", 0},
        {"2", 2},
        {"0.5", 0.5},
        {"30", 30},
        {".5", 0.5},
        {"5.", 5},
        {"1e1", 10},
        {"1E-3", 0.001},
        {"0.001", 0.001},
        {"999999", 999'999},
        {"999999.5", 999'999.5},
        {"1e6", 0},
        {"1000000", 0},
        {"1e300", 0},
        {"1e400", 0},
        {"2.50", 2.5},
        {"1e+2", 100},
    };
    for (const Good& test : good) {
        SCOPED_TRACE(test.text);
        std::string error;
        const auto speed = parse_speed(test.text, error);
        ASSERT_TRUE(speed.has_value()) << error;
        // The comparison is exact, so the parsed double must equal the one the compiler makes from
        // the literal, for "0.001" and "1E-3" alike.
        EXPECT_EQ(*speed, test.speed);
    }
    // Too small is refused where too large is not: "1e-400" is bad though "1e400" is max. Signs,
    // surrounding spaces, hexadecimal, a decimal comma and "MAX" in capitals are refused too.
    for (const char* bad :
         {"",   "0",  "-2", "-0", "0.0009", "1e-400", "nan",  "NaN", "inf", "-inf", "infinity", "two",
          "2x", " 2", "2 ", "+2", "MAX",    "max2",   "0x10", "1,5", ".",   "e3",   "1e",       "1e+"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(parse_speed(bad, error).has_value());
        EXPECT_EQ(error, std::string("bad --speed '") + bad + "' (globes a second, a number from 0.001 up, or max)");
    }
}

TEST(CommandLine, ParsesAClock)
{
    struct Good {
        const char* text;
        // Hundredths of a second since midnight: 01:02:03.04 is (3600 + 120 + 3) * 100 + 4 =
        // 372304, and the last value of the day is 86399 * 100 + 99 = 8639999.
        std::int32_t hundredths;
    };
    // The first entry spells out Good because a braced list in a range-for needs an element to
    // deduce its type from.
    for (const Good& test :
         {Good{"00:00:00.00", 0}, {"12:00:00.00", 4'320'000}, {"23:59:59.99", 8'639'999}, {"01:02:03.04", 372'304}}) {
        SCOPED_TRACE(test.text);
        std::string error;
        EXPECT_EQ(parse_clock(test.text, error), test.hundredths) << error;
    }
    // Each field must have its full two digits and stay in range, and the separators must match
    // exactly: "1:00:00.00" is too short, "12:00:00.000" too long, and "24:00:00.00" is one
    // hundredth past the last valid time.
    for (const char* bad : {"", "24:00:00.00", "12:60:00.00", "12:00:60.00", "12:00:00", "1:00:00.00", "-1:00:00.00",
                            "12:00:00.0a", "+2:00:00.00", "12:00:00.000", "12-00-00.00", "12:00:00,00", "noon"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(parse_clock(bad, error).has_value());
        EXPECT_EQ(error, std::string("bad --clock '") + bad + "' (HH:MM:SS.CC, from 00:00:00.00 to 23:59:59.99)");
    }
}

TEST(CommandLine, ParsesACount)
{
    // One string serves the whole test, so each refusal must replace the previous message and not
    // add to it.
    std::string error;
    // Both ends of the range are inclusive. The third call uses the largest 64-bit value as text
    // and as limit, so a parser that overflows on its last digit or narrows the result fails.
    EXPECT_EQ(parse_count("--globes", "1", 10, error), 1u);
    EXPECT_EQ(parse_count("--globes", "10", 10, error), 10u);
    EXPECT_EQ(parse_count("--globes", "18446744073709551615", UINT64_MAX, error), UINT64_MAX);
    // "0" and "11" lie just outside 1 to 10. The long row of nines does not fit in 64 bits and
    // must get the same wording, not wrap round to some smaller number.
    for (const char* bad : {"", "0", "11", "-1", "+5", "1.5", "ten", " 1", "1 ", "99999999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_count("--globes", bad, 10, error).has_value());
        EXPECT_EQ(error, std::string("bad --globes '") + bad + "' (a whole number from 1 to 10)");
    }
    // With UINT64_MAX as the limit the message names no upper bound and says "from 1 up". The
    // option's name in it comes from the first argument.
    EXPECT_FALSE(parse_count("--soak", "0", UINT64_MAX, error).has_value());
    EXPECT_EQ(error, "bad --soak '0' (a whole number from 1 up)");
}

}  // namespace
}  // namespace vantoli::command_line
