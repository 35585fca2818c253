/*
 * Turns the program's arguments into a set of named option values, and the text of such values
 * into numbers. Reading walks the arguments once against a table of options and stores each one
 * found under its long name, with its value still as text. Separate parsers then check that text
 * and convert it. Failure is an empty optional plus a one-line message in the caller's error
 * string, which success leaves untouched. Text that was typed in passes through one quoting
 * function before it enters a message.
 */
#include "platform/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vantoli::command_line {

namespace {

// The option whose name or short name is `argument`, or nullptr.
const Option* find_option(std::span<const Option> options, std::string_view argument)
{
    // An option without a short name has an empty one; without the emptiness test, an empty
    // argument would match it.
    for (const Option& option : options)
        if (argument == option.name || (!option.short_name.empty() && argument == option.short_name))
            return &option;
    return nullptr;
}

}  // namespace

// Counts characters of the input, not of the escaped output, so a newline counts as one. With
// longest 3, "abcd" gives 'abc…', while "abc" stays whole because the cut comes only when a fourth
// character starts.
std::string quoted(std::string_view text, std::size_t longest)
{
    constexpr char kHex[] = "0123456789abcdef";
    std::string result = "'";
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Unsigned, because a plain char may be negative from 0x80 up: it would pass the control
        // character test below and index kHex out of range.
        const auto byte = static_cast<unsigned char>(text[at]);
        // A character starts at any byte but a UTF-8 continuation: the cut never splits one.
        if ((byte & 0xC0) != 0x80 && characters++ == longest) {
            result += "\u2026";  // …
            break;
        }
        // Control characters come out visible, 0x1B as \x1b. Bytes from 0x80 up are copied as they
        // are, which keeps UTF-8 text readable.
        switch (byte) {
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case '\'': result += "\\'"; break;
        case '\\': result += "\\\\"; break;
        default:
            if (byte < 0x20 || byte == 0x7F)
                result.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
            else
                result += static_cast<char>(byte);
        }
    }
    result += "'";
    return result;
}

// Nullopt means the option was not given. One that takes no value was stored with an empty text,
// so it yields an empty view instead.
std::optional<std::string_view> Given::value(std::string_view name) const
{
    const Entry* entry = find(name);
    if (entry == nullptr)
        return std::nullopt;
    return entry->value;
}

const Given::Entry* Given::find(std::string_view name) const
{
    for (const Entry& entry : m_values)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// Starts at 1, as argv[0] is no option. The first fault ends the reading and discards what was
// gathered so far.
std::optional<Given> read(std::span<const Option> options, int argc, const char* const* argv, std::string& error)
{
    Given given;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        const Option* option = find_option(options, argument);
        std::optional<std::string_view> value;
        // NAME=VALUE, for a long name only: a short name is matched whole.
        if (const std::size_t equals = argument.find('=');
            option == nullptr && argument.starts_with('-') && equals != std::string_view::npos) {
            // "--speed=2" splits at 7 into "--speed" and "2". The first '=' counts, so a value may
            // hold more of them. The value is cut from argv[i], since argument has just lost it,
            // and an unknown option is reported without its value.
            argument = argument.substr(0, equals);
            value = std::string_view(argv[i]).substr(equals + 1);
            option = find_option(options, argument);
            if (option != nullptr && option->name != argument)
                option = nullptr;
        }
        if (option == nullptr) {
            error = argument.starts_with('-') ? unknown_option(argument) : unexpected_argument(argument);
            return std::nullopt;
        }
        // Compares long names, so the short and the long spelling of one option also count as
        // twice.
        if (given.has(option->name)) {
            error = given_twice(option->name);
            return std::nullopt;
        }
        // Tests presence, not content: "NAME=" carries an empty value and is refused here too, but
        // satisfies an option that needs one.
        if (!option->takes_value && value) {
            error = takes_no_value(option->name);
            return std::nullopt;
        }
        if (option->takes_value && !value) {
            if (i + 1 >= argc) {
                error = needs_a_value(option->name);
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like, even with a leading '-'.
            // Advancing i keeps the loop from reading it again as an option.
            value = argv[++i];
        }
        given.add(option->name, std::string(value.value_or("")));
        // Arguments after such an option are neither read nor checked.
        if (option->ends_reading) {
            given.end_by(option->name);
            break;
        }
    }
    return given;
}

std::string unknown_option(std::string_view argument)
{
    return "unknown option " + quoted(argument);
}

std::string unexpected_argument(std::string_view argument)
{
    return "unexpected argument " + quoted(argument);
}

// The reader passes the long name, so that is what the message shows even if the short one was
// typed.
std::string given_twice(std::string_view name)
{
    return std::string(name) + " given twice";
}

std::string needs_a_value(std::string_view name)
{
    return std::string(name) + " needs a value";
}

std::string takes_no_value(std::string_view name)
{
    return std::string(name) + " takes no value";
}

std::string bad_value(std::string_view name, std::string_view value, std::string_view expected)
{
    return "bad " + std::string(name) + " " + quoted(value) + " (" + std::string(expected) + ")";
}

std::string goes_with(std::string_view name, std::string_view other)
{
    return std::string(name) + " goes with " + std::string(other);
}

std::string cannot_go_together(std::string_view name, std::string_view other)
{
    return std::string(name) + " and " + std::string(other) + " cannot go together";
}

// Accepts digits with an optional point and exponent, and nothing else: no sign in front, no
// spaces, no hex, "inf" or "nan", all of which strtod would take.
std::optional<double> parse_decimal(std::string_view text)
{
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at - from;
    };
    // Digits on both sides of the point are summed, so "5." and ".5" pass with one each, while "."
    // has none and fails.
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (digits() == 0)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    // The text is plain decimal digits now, which strtod reads the same in any
    // locale the program runs in (it never sets one).
    return std::strtod(std::string(text).c_str(), nullptr);
}

// A result of 0.0 stands for full speed, whether asked for as "max" or by a number from
// kFullSpeedFrom up.
std::optional<double> speed_value(std::string_view text)
{
    if (text == "max")
        return 0.0;
    const std::optional<double> value = parse_decimal(text);
    if (!value || !(*value >= kSlowestSpeed))
        return std::nullopt;
    // HUGE_VAL, beyond a double, is full speed too.
    return *value >= kFullSpeedFrom ? 0.0 : *value;
}

std::optional<double> parse_speed(std::string_view text, std::string& error)
{
    const std::optional<double> value = speed_value(text);
    if (!value)
        error = bad_value("--speed", text, kSpeedRule);
    return value;
}

// Gives hundredths of a second since midnight: 01:02:03.04 is 3723 seconds and 4 hundredths, so
// 372304. The largest, 23:59:59.99, is 8639999 and fits easily.
std::optional<std::int32_t> clock_value(std::string_view text)
{
    // Reads two characters without a bounds check, so the length must be tested first. Yields -1
    // for a non-digit or a value at or over the limit.
    const auto field = [text](std::size_t at, int limit) -> int {
        const char high = text[at];
        const char low = text[at + 1];
        if (high < '0' || high > '9' || low < '0' || low > '9')
            return -1;
        const int value = (high - '0') * 10 + (low - '0');
        return value < limit ? value : -1;
    };
    if (text.size() == 11 && text[2] == ':' && text[5] == ':' && text[8] == '.') {
        const int hours = field(0, 24), minutes = field(3, 60), seconds = field(6, 60), hundredths = field(9, 100);
        if (hours >= 0 && minutes >= 0 && seconds >= 0 && hundredths >= 0)
            return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
    }
    return std::nullopt;
}

std::optional<std::int32_t> parse_clock(std::string_view text, std::string& error)
{
    const std::optional<std::int32_t> value = clock_value(text);
    if (!value)
        error = bad_value("--clock", text, kClockRule);
    return value;
}

std::optional<std::uint64_t> parse_count(std::string_view name, std::string_view text, std::uint64_t most,
                                         std::string& error)
{
    std::uint64_t value = 0;
    const char* const end = text.data() + text.size();
    // from_chars takes a leading '-' for unsigned types; a sign is no digit here.
    const bool digits_only = !text.empty() && text.front() >= '0' && text.front() <= '9';
    if (digits_only) {
        // A number too large for 64 bits comes back as a problem, and "12x" stops before the end;
        // both fall through to the error.
        const auto [stop, problem] = std::from_chars(text.data(), end, value);
        if (problem == std::errc{} && stop == end && value >= 1 && value <= most)
            return value;
    }
    error = bad_value(name, text,
                      most == std::numeric_limits<std::uint64_t>::max()
                          ? std::string("a whole number from 1 up")
                          : "a whole number from 1 to " + std::to_string(most));
    return std::nullopt;
}

}  // namespace vantoli::command_line
