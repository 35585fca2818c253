#include "platform/web/browser_keys.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace vantoli::web {

namespace {

struct NamedKey {
    std::string_view name;
    Key key;
};

// Keys known by their KeyboardEvent.key name, the same with any modifier.
constexpr std::array<NamedKey, 13> kNamedKeys{{
    {"Enter", kKeyEnter},
    {"Escape", kKeyEscape},
    {"Backspace", kKeyBackspace},
    {"Home", {0, editing_key_scan(EditingKey::Home)}},
    {"ArrowUp", {0, editing_key_scan(EditingKey::Up)}},
    {"PageUp", {0, editing_key_scan(EditingKey::PageUp)}},
    {"ArrowLeft", {0, editing_key_scan(EditingKey::Left)}},
    {"ArrowRight", {0, editing_key_scan(EditingKey::Right)}},
    {"End", {0, editing_key_scan(EditingKey::End)}},
    {"ArrowDown", {0, editing_key_scan(EditingKey::Down)}},
    {"PageDown", {0, editing_key_scan(EditingKey::PageDown)}},
    {"Insert", {0, editing_key_scan(EditingKey::Insert)}},
    {"Delete", {0, editing_key_scan(EditingKey::Delete)}},
}};

// The number n of a key named "Fn", n from 1 to 12, else 0.
int function_number(std::string_view name)
{
    if (name.size() < 2 || name.size() > 3 || name[0] != 'F')
        return 0;
    int number = 0;
    const auto [end, problem] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
    if (problem != std::errc{} || end != name.data() + name.size() || name[1] == '0' || number < 1 || number > 12)
        return 0;
    return number;
}

// A function key's scan code. Alt wins over Ctrl, and Ctrl over Shift, as on
// the PC keyboard.
std::uint8_t function_scan(int number, const BrowserKey& event)
{
    const KeyModifier modifier = event.alt ? KeyModifier::Alt
        : event.ctrl                       ? KeyModifier::Ctrl
        : event.shift                      ? KeyModifier::Shift
                                           : KeyModifier::None;
    return function_key_scan(number, modifier);
}

// The letter (0 for A ... 25 for Z) of the physical key "KeyA" ... "KeyZ", else -1.
int code_letter(std::string_view code)
{
    if (code.size() != 4 || !code.starts_with("Key") || code[3] < 'A' || code[3] > 'Z')
        return -1;
    return code[3] - 'A';
}

// The letter of a one-character key text, either case, else -1.
int key_letter(std::string_view key)
{
    if (key.size() != 1)
        return -1;
    const char c = key[0];
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    return -1;
}

// The letter of a key pressed with Ctrl: the layout's letter first, else the
// physical key's, as the browser's own shortcuts read it.
int control_letter(const BrowserKey& event)
{
    const int letter = key_letter(event.key);
    return letter >= 0 ? letter : code_letter(event.code);
}

}  // namespace

bool is_browser_key(const BrowserKey& event)
{
    // F1 and F2 are the demo's, whatever is held: browsers would open their help.
    const int number = function_number(event.key);
    if (number == 1 || number == 2)
        return false;
    if (event.meta || number == 5 || number == 11 || number == 12 || event.key == "Tab")
        return true;
    if (!event.ctrl || event.alt)
        return false;
    // Reload, tabs and windows with or without Shift; the developer tools with it.
    constexpr std::string_view kAnyShift = "RTWNL";
    constexpr std::string_view kWithShift = "IJC";
    const int letter = control_letter(event);
    if (letter < 0)
        return false;
    const char name = static_cast<char>('A' + letter);
    return kAnyShift.find(name) != std::string_view::npos ||
        (event.shift && kWithShift.find(name) != std::string_view::npos);
}

std::optional<Key> translate_browser_key(const BrowserKey& event)
{
    if (is_browser_key(event))
        return std::nullopt;
    if (const int number = function_number(event.key); number != 0)
        return Key{0, function_scan(number, event)};
    for (const NamedKey& named : kNamedKeys)
        if (event.key == named.name)
            return named.key;

    if (event.alt) {
        // Alt+letter: the letter's scan code, wherever the layout puts letters.
        int letter = code_letter(event.code);
        if (letter < 0)
            letter = key_letter(event.key);
        if (letter < 0)
            return std::nullopt;
        return Key{0, kLetterScans[static_cast<std::size_t>(letter)]};
    }
    if (event.ctrl) {
        // Ctrl+letter: the control character 1-26.
        const int letter = control_letter(event);
        if (letter < 0)
            return std::nullopt;
        return Key{static_cast<std::uint8_t>(letter + 1), 0};
    }
    if (event.key.size() == 1 && event.key[0] >= ' ' && event.key[0] <= '~')
        return Key{static_cast<std::uint8_t>(event.key[0]), 0};
    return std::nullopt;
}

}  // namespace vantoli::web
