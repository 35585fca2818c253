#pragma once

// The command lines of vantoli, vantoli-render and vantoli-workload: a small
// table of options read the same way by each, the values they share (a speed,
// a clock, a count), and one wording for each mistake. A program prints an
// error line as "PROGRAM: ERROR (see --help)" and ends with status 2.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantoli::command_line {

// What a shell offers for an option's value when its completion is asked:
// nothing (a value of the user's own, such as a clock), the option's `words`,
// or the names of files or of folders.
enum class Completes { nothing, words, files, folders };

// One option a program takes. `name` is a long name, "--speed", or a long name
// with a single dash where a caller passes it so, "-root"; either may carry its
// value as `NAME=VALUE` as well as in the next argument. `short_name` ("-h") is
// another way to write it, and takes a value only from the next argument.
struct Option {
    std::string_view name;
    std::string_view short_name = {};
    bool takes_value = false;
    // --help and --version: the reading stops here and what follows is not read.
    bool ends_reading = false;
    // For the shells' completions: what to offer as the value, and a few
    // words on what the option does.
    Completes completes = Completes::nothing;
    std::span<const std::string_view> words = {};
    std::string_view summary = {};
};

// The options a command line gave, each at most once, by their long names.
class Given {
public:
    // Whether the option named (by its long name) was given.
    bool has(std::string_view name) const { return find(name) != nullptr; }

    // Its value, or nothing if it was not given; "" for one that takes none.
    std::optional<std::string_view> value(std::string_view name) const;

    // The option that ended the reading, if one did.
    std::optional<std::string_view> ended_by() const { return m_ended_by; }

    void add(std::string_view name, std::string value) { m_values.push_back({name, std::move(value)}); }
    void end_by(std::string_view name) { m_ended_by = name; }

private:
    struct Entry {
        std::string_view name;
        std::string value;
    };
    const Entry* find(std::string_view name) const;

    std::vector<Entry> m_values;
    std::optional<std::string_view> m_ended_by;
};

// Reads argv[1] to argv[argc - 1] against `options`. On a bad command line
// returns nothing and sets `error` to one of the wordings below.
std::optional<Given> read(std::span<const Option> options, int argc, const char* const* argv, std::string& error);

// A text as an error line shows it: in single quotes, with control
// characters, the quote and the backslash escaped, so that any value keeps the
// line one line and reads back unambiguously, and cut after `longest`
// characters with "…", so that it stays a line a person reads.
inline constexpr std::size_t kLongestQuoted = 200;
std::string quoted(std::string_view text, std::size_t longest = kLongestQuoted);

// The wordings of the mistakes every program shares.
std::string unknown_option(std::string_view argument);       // unknown option '--x'
std::string unexpected_argument(std::string_view argument);  // unexpected argument 'x'
std::string given_twice(std::string_view name);              // --x given twice
std::string needs_a_value(std::string_view name);            // --x needs a value
std::string takes_no_value(std::string_view name);           // --x takes no value
// bad --x 'VALUE' (WHAT IT MUST BE)
std::string bad_value(std::string_view name, std::string_view value, std::string_view expected);
// --x goes with --y
std::string goes_with(std::string_view name, std::string_view other);
// --x and --y cannot go together
std::string cannot_go_together(std::string_view name, std::string_view other);

// A number written as plain decimal digits, with a point and an exponent or
// not, and no sign, space or name: 2, 0.5, .5, 1e3. One too large for a double
// is infinite.
std::optional<double> parse_decimal(std::string_view text);

// The slowest speed, and the speed from which on a machine never rests: full speed.
inline constexpr double kSlowestSpeed = 0.001;
// The pace a window starts at: calm enough to watch each disc and line.
inline constexpr double kDefaultSpeed = 2;
inline constexpr double kFullSpeedFrom = 1e6;

// What a speed and a clock must be, in the words every program and the page
// use to say so.
inline constexpr std::string_view kSpeedRule = "globes a second, a number from 0.001 up, or max";
inline constexpr std::string_view kClockRule = "HH:MM:SS.CC, from 00:00:00.00 to 23:59:59.99";

// The value of --speed: "max" (full speed, returned as 0) or globes a second,
// a decimal from kSlowestSpeed up; from kFullSpeedFrom up, and beyond a double,
// it is full speed too. Nothing for a text the rule refuses.
std::optional<double> speed_value(std::string_view text);
// The same, setting `error` on failure.
std::optional<double> parse_speed(std::string_view text, std::string& error);

// The value of --clock, HH:MM:SS.CC from 00:00:00.00 to 23:59:59.99, as
// hundredths of a second since midnight. Nothing for a text the rule refuses.
std::optional<std::int32_t> clock_value(std::string_view text);
// The same, setting `error` on failure.
std::optional<std::int32_t> parse_clock(std::string_view text, std::string& error);

// The value of a counting option `name`: a whole number in decimal digits
// from 1 to `most`. On failure returns nothing and sets `error`.
std::optional<std::uint64_t> parse_count(std::string_view name, std::string_view text, std::uint64_t most,
                                         std::string& error);

}  // namespace vantoli::command_line
