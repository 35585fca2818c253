#include "platform/sdl/key_translation.h"

#include "services/code_page_437.h"
#include "services/utf8.h"

#include <algorithm>

namespace vantoli::sdl {

namespace {

// SDL scancodes are USB usage codes; the program knows the PC's set-1 codes.
// Indexed by SDL scancode from SDL_SCANCODE_A (4) to SDL_SCANCODE_SLASH (56):
// the letters, then the keys below.
constexpr std::array<std::uint8_t, 27> kDigitsAndPunctuationScan = {
    2,
    3,
    4,
    5,
    6,
    7,
    8,
    9,
    10,
    11,  // 1-9, 0
    kKeyEnter.scan,
    kKeyEscape.scan,
    kKeyBackspace.scan,
    kKeyTab.scan,
    kKeySpace.scan,
    12,
    13,
    26,
    27,
    43,
    43,
    39,
    40,
    41,
    51,
    52,
    53,  // - = [ ] \ # ; ' ` , . /
};
constexpr auto kMainBlockScan = [] {
    std::array<std::uint8_t, kLetterScans.size() + kDigitsAndPunctuationScan.size()> scans{};
    std::copy(kLetterScans.begin(), kLetterScans.end(), scans.begin());
    std::copy(kDigitsAndPunctuationScan.begin(), kDigitsAndPunctuationScan.end(), scans.begin() + kLetterScans.size());
    return scans;
}();
static_assert(kMainBlockScan.size() == SDL_SCANCODE_SLASH - SDL_SCANCODE_A + 1);

// The PC scan code of a key of the main block, or 0.
std::uint8_t main_block_scan(SDL_Scancode scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_SLASH)
        return kMainBlockScan[static_cast<std::size_t>(scancode - SDL_SCANCODE_A)];
    if (scancode == SDL_SCANCODE_NONUSBACKSLASH)
        return 86;
    return 0;
}

using Modifier = KeyModifier;

// One modifier decides, as on the PC: Alt over Ctrl over Shift.
Modifier ruling_modifier(Uint16 modifiers)
{
    if ((modifiers & KMOD_ALT) != 0)
        return Modifier::Alt;
    if ((modifiers & KMOD_CTRL) != 0)
        return Modifier::Ctrl;
    if ((modifiers & KMOD_SHIFT) != 0)
        return Modifier::Shift;
    return Modifier::None;
}

// Enter, or with Ctrl the line feed.
Key enter(Modifier modifier)
{
    return modifier == Modifier::Ctrl ? Key{10, kKeyEnter.scan} : kKeyEnter;
}

// A key without a character, or nothing for code 0.
std::optional<Key> extended(std::uint8_t scan)
{
    if (scan == 0)
        return std::nullopt;
    return Key{0, scan};
}

// F1-F12: each modifier has its own range of codes.
std::optional<Key> function_key(SDL_Scancode scancode, Modifier modifier)
{
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return Key{0, function_key_scan(1 + (scancode - SDL_SCANCODE_F1), modifier)};
    if (scancode == SDL_SCANCODE_F11 || scancode == SDL_SCANCODE_F12)
        return Key{0, function_key_scan(scancode == SDL_SCANCODE_F11 ? 11 : 12, modifier)};
    return std::nullopt;
}

// The editing and arrow keys, on their own block or on the keypad with Num
// Lock off. Shift leaves them plain; Ctrl and Alt give the enhanced keyboard's codes.
struct NavigationKey {
    SDL_Scancode key;
    SDL_Scancode keypad;
    EditingKey editing;
};
constexpr std::array<NavigationKey, 10> kNavigationKeys = {{
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, EditingKey::Home},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, EditingKey::Up},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, EditingKey::PageUp},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, EditingKey::Left},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, EditingKey::Right},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, EditingKey::End},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, EditingKey::Down},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, EditingKey::PageDown},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, EditingKey::Insert},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, EditingKey::Delete},
}};

// The editing and arrow keys of their own block.
std::optional<Key> navigation_key(SDL_Scancode scancode, Modifier modifier)
{
    for (const NavigationKey& key : kNavigationKeys)
        if (key.key == scancode)
            return extended(editing_key_scan(key.editing, modifier));
    return std::nullopt;
}

// The keypad: digits and the point with Num Lock on (Shift turns it off for the
// press), the arrow and editing keys with it off; its operators always type.
std::optional<Key> keypad_key(SDL_Scancode scancode, Uint16 modifiers, bool& handled)
{
    handled = true;
    const Modifier modifier = ruling_modifier(modifiers);
    switch (scancode) {
    case SDL_SCANCODE_KP_DIVIDE: return Key{'/', 53};
    case SDL_SCANCODE_KP_MULTIPLY: return Key{'*', 55};
    case SDL_SCANCODE_KP_MINUS: return Key{'-', 74};
    case SDL_SCANCODE_KP_PLUS: return Key{'+', 78};
    case SDL_SCANCODE_KP_ENTER: return enter(modifier);
    default: break;
    }
    const bool digits = ((modifiers & KMOD_NUM) != 0) != ((modifiers & KMOD_SHIFT) != 0);
    if (scancode == SDL_SCANCODE_KP_5)
        return digits ? std::optional<Key>(Key{'5', 76}) : std::nullopt;
    for (const NavigationKey& key : kNavigationKeys) {
        if (key.keypad != scancode)
            continue;
        if (digits && modifier != Modifier::Alt && modifier != Modifier::Ctrl) {
            const std::uint8_t character = scancode == SDL_SCANCODE_KP_PERIOD
                ? '.'
                : static_cast<std::uint8_t>(scancode == SDL_SCANCODE_KP_0 ? '0' : '1' + (scancode - SDL_SCANCODE_KP_1));
            return Key{character, editing_key_scan(key.editing)};
        }
        return extended(editing_key_scan(key.editing, modifier));
    }
    handled = false;
    return std::nullopt;
}

// Enter, Esc, Backspace, Tab and Space, known by position.
std::optional<Key> control_key(SDL_Scancode scancode, Modifier modifier, bool& handled)
{
    handled = true;
    switch (scancode) {
    case SDL_SCANCODE_RETURN: return enter(modifier);
    case SDL_SCANCODE_ESCAPE: return kKeyEscape;
    case SDL_SCANCODE_BACKSPACE: return modifier == Modifier::Ctrl ? Key{127, kKeyBackspace.scan} : kKeyBackspace;
    case SDL_SCANCODE_TAB: return modifier == Modifier::Shift ? Key{0, kKeyTab.scan} : kKeyTab;
    case SDL_SCANCODE_SPACE: return kKeySpace;
    default: handled = false; return std::nullopt;
    }
}

// The US layout's Shift on the keys that are not letters.
char shifted(char character)
{
    constexpr std::string_view plain = "`1234567890-=[]\\;',./";
    constexpr std::string_view shift = "~!@#$%^&*()_+{}|:\"<>?";
    const std::size_t at = plain.find(character);
    return at == std::string_view::npos ? character : shift[at];
}

// A printable key, known by its character in the current layout.
std::optional<Key> character_key(SDL_Keycode keycode, std::uint8_t scan, Uint16 modifiers)
{
    if (keycode < 0x21 || keycode > 0x7E)
        return std::nullopt;
    const auto character = static_cast<char>(keycode);
    const Modifier modifier = ruling_modifier(modifiers);
    const bool letter = character >= 'a' && character <= 'z';
    switch (modifier) {
    case Modifier::Alt:
        if (letter)
            return extended(scan);
        if (character >= '1' && character <= '9')
            return Key{0, static_cast<std::uint8_t>(120 + (character - '1'))};
        if (character == '0')
            return Key{0, 129};
        if (character == '-')
            return Key{0, 130};
        if (character == '=')
            return Key{0, 131};
        return std::nullopt;
    case Modifier::Ctrl:
        if (letter)
            return Key{static_cast<std::uint8_t>(character - 'a' + 1), scan};
        switch (character) {
        case '[': return Key{27, scan};
        case '\\': return Key{28, scan};
        case ']': return Key{29, scan};
        case '6': return Key{30, scan};
        case '-': return Key{31, scan};
        case '2': return Key{0, 3};
        default: return std::nullopt;
        }
    case Modifier::Shift:
    case Modifier::None: {
        const bool shift = modifier == Modifier::Shift;
        if (letter) {
            const bool upper = shift != ((modifiers & KMOD_CAPS) != 0);
            return Key{static_cast<std::uint8_t>(upper ? character - 'a' + 'A' : character), scan};
        }
        return Key{static_cast<std::uint8_t>(shift ? shifted(character) : character), scan};
    }
    }
    return std::nullopt;
}

// Characters whose glyph code page 437 shares with another.
struct Alias {
    char32_t character;
    std::uint8_t code;
};
constexpr std::array<Alias, 3> kAliases = {{
    {0x03B2, 225},  // beta, drawn as sharp s
    {0x03BC, 230},  // Greek mu, drawn as the micro sign
    {0x2126, 234},  // ohm sign, drawn as omega
}};

}  // namespace

std::optional<Key> translate_key_down(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers)
{
    const Modifier modifier = ruling_modifier(modifiers);
    if (auto key = function_key(scancode, modifier))
        return key;
    if (auto key = navigation_key(scancode, modifier))
        return key;
    bool handled = false;
    if (auto key = keypad_key(scancode, modifiers, handled); handled)
        return key;
    if (auto key = control_key(scancode, modifier, handled); handled)
        return key;
    return character_key(keycode, main_block_scan(scancode), modifiers);
}

bool is_fullscreen_toggle(SDL_Scancode scancode, Uint16 modifiers)
{
    return (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

std::optional<std::uint8_t> cp437_code(char32_t character)
{
    if (character < 0x80)
        return std::nullopt;
    const auto found = std::find(kCodePage437.begin() + 128, kCodePage437.end(), character);
    if (found != kCodePage437.end())
        return static_cast<std::uint8_t>(found - kCodePage437.begin());
    for (const Alias& alias : kAliases)
        if (alias.character == character)
            return alias.code;
    return std::nullopt;
}

TypedKeys translate_text(std::string_view utf8)
{
    TypedKeys typed;
    std::size_t at = 0;
    while (at < utf8.size() && typed.count < typed.keys.size()) {
        const Utf8Character decoded = decode_utf8(utf8, at);
        at += decoded.length;
        if (const auto code = cp437_code(decoded.character))
            typed.keys[typed.count++] = Key{*code, 0};
    }
    return typed;
}

}  // namespace vantoli::sdl
