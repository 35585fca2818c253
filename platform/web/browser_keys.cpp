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

// Who takes a keydown: the first rule that matches decides.
struct KeyRule {
    bool (*matches)(const BrowserKey& event, int function_number);
    bool browsers;
};

// F1 and F2 are the demo's whatever is held, or browsers would open their
// help; the other function keys, Tab and every key pressed with Ctrl, Alt or
// Meta are the browser's (reload, full screen, the developer tools, focus,
// back and forward, find, print, save, bookmarks, history, the menus); every
// other key is the demo's.
constexpr std::array<KeyRule, 5> kKeyRules{{
    {[](const BrowserKey&, int number) { return number == 1 || number == 2; }, false},
    {[](const BrowserKey&, int number) { return number >= 3; }, true},
    {[](const BrowserKey& event, int) { return event.key == "Tab"; }, true},
    {[](const BrowserKey& event, int) { return event.ctrl || event.alt || event.meta; }, true},
    {[](const BrowserKey&, int) { return true; }, false},
}};

}  // namespace

bool is_browser_key(const BrowserKey& event)
{
    const int number = function_number(event.key);
    for (const KeyRule& rule : kKeyRules)
        if (rule.matches(event, number))
            return rule.browsers;
    return false;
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
    if (event.key.size() == 1 && event.key[0] >= ' ' && event.key[0] <= '~')
        return Key{static_cast<std::uint8_t>(event.key[0]), 0};
    return std::nullopt;
}

}  // namespace vantoli::web
