// The command lines' shared reading: the option table, and the values the
// programs share (a speed, a clock, a count), each mistake with one wording;
// and the key script of vantoli-render's --keys. The programs' own tests give
// each option one bad value, to show it is read with these.

#include "platform/command_line.h"

#include "platform/headless/key_script.h"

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

// Runs the table's read over an argument list as main would receive it. The vector is taken by
// value, so adding the program name leaves the caller's case list as it was.
std::optional<Given> read_line(std::vector<const char*> arguments, std::string& error)
{
    // Slot 0 holds the program's name, as in argv. The reading starts after it: an empty case must
    // give no options, while a stray word such as "extra" is refused.
    arguments.insert(arguments.begin(), "program");
    return read(kTable, static_cast<int>(arguments.size()), arguments.data(), error);
}

// Compares the outcome with the whole option table, so an option reported without having been
// given fails as surely as one that was lost.
TEST(CommandLine, ReadsEachFormOfOption)
{
    struct Case {
        std::vector<const char*> arguments;
        // A flag appears with the value "", so being given without a value stays distinct from not
        // being given.
        std::vector<std::pair<std::string, std::string>> given;  // long name, value
    };
    // Short names are expected under their long ones: "-i" must be found as --integer-scale.
    // "--speed=" counts as given with an empty value; whether that value makes sense is for the
    // option's own parser.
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
        // Ends the test on a refusal, since the lines below dereference the result.
        ASSERT_TRUE(given.has_value()) << error;
        EXPECT_FALSE(given->ended_by().has_value());
        // Walks kTable rather than the expected pairs, so the options a case leaves out are
        // checked for absence too.
        for (const Option& option : kTable) {
            // Stays empty for an option the case does not list, which then has to be absent from
            // has() and value() alike.
            std::optional<std::string> expected;
            for (const auto& [name, value] : test.given)
                if (name == option.name)
                    expected = value;
            EXPECT_EQ(given->has(option.name), expected.has_value()) << option.name;
            const auto value = given->value(option.name);
            // Both sides become an optional std::string, so the text is compared by its characters
            // and an absent value stays different from an empty one.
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
    // The first ending option wins: "--version --help" reports --version, and a second --help is
    // no duplicate because it is not reached. "-h" reports its long name. "--help=1" is refused,
    // as the option takes no value.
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
        if (test.ended_by == nullptr) {
            EXPECT_FALSE(given.has_value());
            // A refused line has no result to look into, so the case is done here.
            continue;
        }
        ASSERT_TRUE(given.has_value()) << error;
        // An optional without a value is unequal to a name, so a reading that ran on to the end
        // fails here as well.
        EXPECT_EQ(given->ended_by(), test.ended_by);
    }
}

TEST(CommandLine, RefusesEachMistakeWithItsOneWording)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* error;
    };
    // Messages use the long name even where the short one was typed: "-i -o" reports --out. Both
    // names count as one option, so "--integer-scale -i" is a repeat. For an unknown option with a
    // value, the part before '=' is named and the rest dropped.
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
        std::string error;
        EXPECT_FALSE(read_line(test.arguments, error).has_value());
        // Compares the complete text, so a change to a wording has to be made here too.
        EXPECT_EQ(error, test.error);
    }
}

// A value in an error line is quoted as a path is, its control characters,
// quote and backslash escaped, and cut after 200 characters with an ellipsis,
// never inside a UTF-8 character; so is every value the wordings echo.
TEST(CommandLine, QuotesValuesEscapedAndCut)
{
    const std::string hundred_thousand(100'000, '9');
    // The 200th byte is the first half of the first ä. The expected text keeps that letter whole,
    // giving 200 characters in 201 bytes, and drops the second.
    const std::string umlauts = std::string(199, 'a') + "\xC3\xA4\xC3\xA4";  // 199 letters, then two ä
    struct Case {
        std::string text;
        std::string quoted;
    };
    // Carriage return, newline and tab get their letter escapes, other control characters a
    // two-digit \x form. UTF-8 letters pass unchanged. Exactly 200 characters stay whole; the
    // 201st brings the ellipsis.
    const Case cases[] = {
        {"12:00", "'12:00'"},
        {"a\x1b[2Jb\r\n\t\x7f", "'a\\x1b[2Jb\\r\\n\\t\\x7f'"},
        {"it's a \\", "'it\\'s a \\\\'"},
        {"gr\xC3\xBC\xC3\x9F", "'gr\xC3\xBC\xC3\x9F'"},
        {std::string(200, 'x'), "'" + std::string(200, 'x') + "'"},
        {std::string(201, 'x'), "'" + std::string(200, 'x') + "\u2026'"},
        {hundred_thousand, "'" + std::string(200, '9') + "\u2026'"},
        {umlauts, "'" + std::string(199, 'a') + "\xC3\xA4\u2026'"},
    };
    for (const Case& test : cases) {
        // Shows just the first 20 bytes, or a failure would print all hundred thousand nines.
        SCOPED_TRACE(test.text.substr(0, 20));
        // The namespace is spelled out because an unqualified call with a std::string would also
        // search std, where <iomanip> declares a quoted of its own.
        EXPECT_EQ(command_line::quoted(test.text), test.quoted);
    }
    EXPECT_EQ(bad_value("--clock", "\x1b]0;hi\x07", "HH:MM:SS.CC"), "bad --clock '\\x1b]0;hi\\x07' (HH:MM:SS.CC)");
    // The limit counts characters before escaping: two dashes, one newline and 197 nines make 200,
    // though the newline is printed as two characters.
    EXPECT_EQ(unknown_option(std::string("--\n") + hundred_thousand),
              "unknown option '--\\n" + std::string(197, '9') + "\u2026'");
    EXPECT_EQ(unexpected_argument("\r"), "unexpected argument '\\r'");
}

// --speed: "max" or a decimal from 0.001 up; from 1e6 up, and beyond a double, it is max.
TEST(CommandLine, ParsesASpeed)
{
    struct Good {
        const char* text;
        double speed;  // 0: full speed
    };
    // The step to full speed lies exactly at a million: 999999.5 stays a number and 1e6 becomes 0.
    // 1e400 overflows a double and still means max.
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
        // Exact comparison is intended: the parsed double must equal the one the compiler makes of
        // the literal.
        EXPECT_EQ(*speed, test.speed);
    }
    // "0" is refused although 0 is the result that stands for max, so the text cannot ask for full
    // speed that way. Too small to hold is an error (1e-400), unlike too large. Signs, spaces,
    // hexadecimal and other spellings of max are refused too.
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
        std::int32_t hundredths;
    };
    // The results are hundredths since midnight: 01:02:03.04 is 360,000 + 12,000 + 300 + 4 =
    // 372,304. The first entry names Good because the list's element type is deduced from it.
    for (const Good& test :
         {Good{"00:00:00.00", 0}, {"12:00:00.00", 4'320'000}, {"23:59:59.99", 8'639'999}, {"01:02:03.04", 372'304}}) {
        SCOPED_TRACE(test.text);
        std::string error;
        // A refusal gives an empty optional, which is unequal to a number, so no separate check is
        // needed before comparing.
        EXPECT_EQ(parse_clock(test.text, error), test.hundredths) << error;
    }
    // The form is fixed in width and punctuation: a one-digit hour, a third decimal or missing
    // hundredths are refused, as is a field just past its range, such as 24 hours or 60 minutes.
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
    // One string serves all the calls below, so each refusal has to replace the text of the one
    // before, not add to it.
    std::string error;
    EXPECT_EQ(parse_count("--globes", "1", 10, error), 1u);
    EXPECT_EQ(parse_count("--globes", "10", 10, error), 10u);
    // The largest 64-bit value must be read without wrapping; the last bad text below, longer than
    // 64 bits can hold, must be refused.
    EXPECT_EQ(parse_count("--globes", "18446744073709551615", UINT64_MAX, error), UINT64_MAX);
    for (const char* bad : {"", "0", "11", "-1", "+5", "1.5", "ten", " 1", "1 ", "99999999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_count("--globes", bad, 10, error).has_value());
        EXPECT_EQ(error, std::string("bad --globes '") + bad + "' (a whole number from 1 to 10)");
    }
    // With the largest 64-bit value as its limit, the message names no upper bound.
    EXPECT_FALSE(parse_count("--soak", "0", UINT64_MAX, error).has_value());
    EXPECT_EQ(error, "bad --soak '0' (a whole number from 1 up)");
}

// --keys: comma-separated KEY, KEY@gN (right after globe N) and KEY@gN.M
// (right after line M of globe N), the timed ones in time order.
TEST(CommandLine, ParsesAKeyScript)
{
    using headless::ScriptItem;
    using When = ScriptItem::When;
    struct Good {
        const char* script;
        std::vector<ScriptItem> items;
    };
    const Good good[] = {
        {"", {}},
        {"a", {{{'a', 0}, When::Typed, 0}}},
        {"Space,~", {{kKeySpace, When::Typed, 0}, {{'~', 0}, When::Typed, 0}}},
        {"F1@g1", {{{0, kScanF1}, When::AfterLine, 496}}},
        {"a,F2@g2.1,b,F1@g2.496",
         {{{'a', 0}, When::Typed, 0},
          {{0, kScanF2}, When::AfterLine, 497},
          {{'b', 0}, When::Typed, 0},
          {{0, kScanF1}, When::AfterLine, 992}}},
        {"F2@g3,F1@g3", {{{0, kScanF2}, When::AfterLine, 1488}, {{0, kScanF1}, When::AfterLine, 1488}}},
    };
    for (const Good& test : good) {
        SCOPED_TRACE(test.script);
        std::string error;
        const auto items = headless::parse_key_script(test.script, error);
        ASSERT_TRUE(items.has_value()) << error;
        EXPECT_EQ(*items, test.items);
    }
    struct Bad {
        const char* what;
        const char* script;
        const char* named;  // what the error must name
    };
    const Bad bad[] = {
        {"unknown key name", "F11", "F11"},
        {"key name in lower case", "f1", "f1"},
        {"a modifier is no key", "Ctrl", "Ctrl"},
        {"two characters", "ab", "ab"},
        {"a control character", "\t", "'\\t'"},
        {"a byte beyond ASCII", "\xC4", "\xC4"},
        {"an empty item", "a,,b", "empty"},
        {"a trailing comma", "a,", "empty"},
        {"a key without a name", "@g1", "@g1"},
        {"an at sign alone", "a,@", "unknown key"},
        {"two at signs", "a@@g1", "a@@g1"},
        {"a moment left empty", "a@", "bad moment in 'a@'"},
        {"an empty moment after a typed key", "a,F1@", "bad moment in 'F1@'"},
        {"a named key with an empty moment", "Space@", "bad moment in 'Space@'"},
        {"a space before the name", " F1", " F1"},
        {"globe 0", "F1@g0", "F1@g0"},
        {"line 497", "F1@g1.497", "F1@g1.497"},
        {"line 0", "F1@g1.0", "F1@g1.0"},
        {"moment without globe", "F1@g", "F1@g"},
        {"moment without g", "F1@1", "F1@1"},
        {"moment with an empty line", "F1@g1.", "F1@g1."},
        {"moment with two dots", "F1@g1.2.3", "F1@g1.2.3"},
        {"negative globe", "F1@g-1", "F1@g-1"},
        {"signed globe", "F1@g+1", "F1@g+1"},
        {"globe beyond any run", "F1@g99999999999999999999", "F1@g99999999999999999999"},
        {"moments out of order", "a,F2@g3,b,F1@g2", "F1@g2"},
    };
    for (const Bad& test : bad) {
        SCOPED_TRACE(test.what);
        std::string error;
        EXPECT_FALSE(headless::parse_key_script(test.script, error).has_value());
        // Looks for a part of the message, so the words around it are free to change while the
        // offending item must still be named.
        EXPECT_NE(error.find(test.named), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace vantoli::command_line
