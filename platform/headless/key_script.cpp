/*
 * Turns the text of a key script into the list of key presses a headless run plays back.
 * parse_key_script cuts the text at commas, has key_from_name look up the part before '@' and
 * parse_count read the numbers after it, and turns globe and line into one running line count. The
 * first bad item ends the parsing with an error and no list.
 */
#include "platform/headless/key_script.h"

#include "platform/command_line.h"

#include <array>
#include <charconv>
#include <limits>

namespace vantoli::headless {

namespace {

struct NamedKey {
    std::string_view name;
    Key key;
};

constexpr std::array<NamedKey, 17> kNamedKeys = {{
    {"F1", {0, function_key_scan(1)}},
    {"F2", {0, function_key_scan(2)}},
    {"F3", {0, function_key_scan(3)}},
    {"F4", {0, function_key_scan(4)}},
    {"F5", {0, function_key_scan(5)}},
    {"F6", {0, function_key_scan(6)}},
    {"F7", {0, function_key_scan(7)}},
    {"F8", {0, function_key_scan(8)}},
    {"F9", {0, function_key_scan(9)}},
    {"F10", {0, function_key_scan(10)}},
    {"Enter", kKeyEnter},
    {"Esc", kKeyEscape},
    {"Space", kKeySpace},
    {"Up", {0, editing_key_scan(EditingKey::Up)}},
    {"Down", {0, editing_key_scan(EditingKey::Down)}},
    {"Left", {0, editing_key_scan(EditingKey::Left)}},
    {"Right", {0, editing_key_scan(EditingKey::Right)}},
}};

// The most globes a moment can name: far beyond any run, and 496 times it still fits.
constexpr std::uint64_t kMaxGlobe = 1'000'000'000'000;

}  // namespace

std::optional<std::uint64_t> parse_count(std::string_view text)
{
    std::uint64_t value = 0;
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that is not a digit, so the end is tested as
    // well: "12x" reads 12 but is refused. A number beyond 64 bits sets the error code.
    if (problem != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<Key> key_from_name(std::string_view name)
{
    for (const NamedKey& named : kNamedKeys)
        if (named.name == name)
            return named.key;
    // Names match exactly, case included, so "enter" gets here and is refused for its length. A
    // comma ends an item and '@' starts a moment, so neither can be a key.
    if (name.size() == 1 && name[0] >= 0x20 && name[0] < 0x7F && name[0] != ',' && name[0] != '@')
        return Key{static_cast<std::uint8_t>(name[0]), 0};
    return std::nullopt;
}

std::optional<std::vector<ScriptItem>> parse_key_script(std::string_view script, std::string& error)
{
    std::vector<ScriptItem> items;
    // No script means no keys; the loop below would see one empty item and refuse it.
    if (script.empty())
        return items;
    std::uint64_t latest = 0;
    std::size_t start = 0;
    // A start equal to the size still counts, so the trailing comma of "a," gives an empty last
    // item and an error.
    while (start <= script.size()) {
        const std::size_t comma = script.find(',', start);
        const std::string_view item =
            script.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        start = comma == std::string_view::npos ? script.size() + 1 : comma + 1;
        const std::string quoted = command_line::quoted(item);
        if (item.empty()) {
            error = "empty item in key script";
            return std::nullopt;
        }

        const std::size_t at = item.find('@');
        const auto key = key_from_name(item.substr(0, at));
        if (!key) {
            error = "unknown key " + quoted +
                " in key script (F1-F10, Enter, Esc, Space, Up, Down, Left, Right, or one printable character)";
            return std::nullopt;
        }
        ScriptItem parsed{*key, ScriptItem::When::Typed, 0};
        if (at != std::string_view::npos) {
            const std::string_view moment = item.substr(at + 1);
            const std::size_t dot = moment.find('.');
            // The globe's digits follow the 'g'; a moment without one ("a@") has none to read.
            const auto parsed_globe = moment.starts_with('g')
                ? parse_count(moment.substr(1, dot == std::string_view::npos ? std::string_view::npos : dot - 1))
                : std::nullopt;
            const auto line = dot == std::string_view::npos ? std::optional<std::uint64_t>{kLinesPerGlobe}
                                                            : parse_count(moment.substr(dot + 1));
            if (!parsed_globe || !line) {
                error = "bad moment in " + quoted + " (KEY@gN or KEY@gN.M)";
                return std::nullopt;
            }
            // A plain copy: GCC's ThreadSanitizer build warns that the optional's
            // value may be uninitialised when it is read after the test.
            const std::uint64_t globe = parsed_globe.value_or(0);
            if (globe < 1 || globe > kMaxGlobe) {
                error = "globe number out of range in " + quoted + " (globes count from 1)";
                return std::nullopt;
            }
            if (*line < 1 || *line > kLinesPerGlobe) {
                error = "line number out of range in " + quoted + " (1 to " + std::to_string(kLinesPerGlobe) + ")";
                return std::nullopt;
            }
            parsed.when = ScriptItem::When::AfterLine;
            // Lines are counted from the start of the run: with 496 to a globe, g2.10 is 496 + 10
            // = 506 and g2 is 992. The range checks above keep the subtraction from wrapping below
            // zero.
            parsed.moment = (globe - 1) * kLinesPerGlobe + *line;
            // The machine looks only at the next key in the list, so an earlier moment behind a
            // later one would be pressed late. Equal moments pass, and untimed items leave the
            // latest moment as it was.
            if (parsed.moment < latest) {
                error = "key script item " + quoted + " comes before the timed item ahead of it";
                return std::nullopt;
            }
            latest = parsed.moment;
        }
        items.push_back(parsed);
    }
    return items;
}

}  // namespace vantoli::headless
