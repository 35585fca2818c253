#include "platform/web/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vantoli::Key;
using vantoli::web::BrowserKey;
using vantoli::web::translate_browser_key;

struct Case {
    const char* key;
    const char* code;
    bool shift, ctrl, alt;
    std::optional<Key> expected;
    bool meta = false;
};

constexpr bool N = false;
constexpr bool Y = true;

std::string describe(const Case& c)
{
    return std::string("key='") + c.key + "' code='" + c.code + "'" + (c.shift ? " shift" : "") +
        (c.ctrl ? " ctrl" : "") + (c.alt ? " alt" : "") + (c.meta ? " meta" : "");
}

void check(const Case& c)
{
    SCOPED_TRACE(describe(c));
    const auto actual = translate_browser_key(BrowserKey{c.key, c.code, c.shift, c.ctrl, c.alt, c.meta});
    ASSERT_EQ(actual.has_value(), c.expected.has_value());
    if (actual) {
        EXPECT_EQ(actual->character, c.expected->character);
        EXPECT_EQ(actual->scan, c.expected->scan);
    }
}

TEST(BrowserKeys, PrintableCharactersAreThemselvesWithShiftApplied)
{
    const Case cases[] = {
        {"a", "KeyA", N, N, N, Key{'a', 0}},      {"A", "KeyA", Y, N, N, Key{'A', 0}},
        {"!", "Digit1", Y, N, N, Key{'!', 0}},    {" ", "Space", N, N, N, Key{' ', 0}},
        {"~", "Backquote", Y, N, N, Key{'~', 0}}, {"0", "Numpad0", N, N, N, Key{'0', 0}},
        {"z", "KeyY", N, N, N, Key{'z', 0}},  // the layout's letter, not the physical key
    };
    for (const Case& c : cases)
        check(c);
}

TEST(BrowserKeys, ControlLettersAreOneToTwentySix)
{
    const Case cases[] = {
        {"a", "KeyA", N, Y, N, Key{1, 0}},        {"c", "KeyC", N, Y, N, Key{3, 0}},
        {"z", "KeyZ", N, Y, N, Key{26, 0}},       {"A", "KeyA", Y, Y, N, Key{1, 0}},
        {"q", "KeyA", N, Y, N, Key{17, 0}},        // the layout's letter first
        {"\xD1\x84", "KeyA", N, Y, N, Key{1, 0}},  // a letter outside ASCII: the physical key
        {"1", "Digit1", N, Y, N, std::nullopt},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(BrowserKeys, NamedKeysAreCharactersOrScanCodes)
{
    const Case cases[] = {
        {"Enter", "Enter", N, N, N, Key{13, 28}},
        {"Enter", "NumpadEnter", N, N, N, Key{13, 28}},
        {"Escape", "Escape", N, N, N, Key{27, 1}},
        {"Backspace", "Backspace", N, N, N, Key{8, 14}},
        {"Home", "Home", N, N, N, Key{0, 71}},
        {"ArrowUp", "ArrowUp", N, N, N, Key{0, 72}},
        {"PageUp", "PageUp", N, N, N, Key{0, 73}},
        {"ArrowLeft", "ArrowLeft", N, N, N, Key{0, 75}},
        {"ArrowRight", "ArrowRight", N, N, N, Key{0, 77}},
        {"End", "End", N, N, N, Key{0, 79}},
        {"ArrowDown", "ArrowDown", N, N, N, Key{0, 80}},
        {"PageDown", "PageDown", N, N, N, Key{0, 81}},
        {"Insert", "Insert", N, N, N, Key{0, 82}},
        {"Delete", "Delete", N, N, N, Key{0, 83}},
        {"ArrowDown", "Numpad2", N, N, N, Key{0, 80}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(BrowserKeys, FunctionKeysCarryTheirModifierInTheScanCode)
{
    const Case cases[] = {
        {"F1", "F1", N, N, N, Key{0, 59}},     {"F2", "F2", N, N, N, Key{0, 60}},
        {"F10", "F10", N, N, N, Key{0, 68}},   {"F1", "F1", Y, N, N, Key{0, 84}},
        {"F10", "F10", Y, N, N, Key{0, 93}},   {"F1", "F1", N, Y, N, Key{0, 94}},
        {"F10", "F10", N, Y, N, Key{0, 103}},  {"F1", "F1", N, N, Y, Key{0, 104}},
        {"F10", "F10", N, N, Y, Key{0, 113}},  {"F2", "F2", Y, Y, Y, Key{0, 105}},  // Alt wins, then Ctrl
        {"F3", "F3", Y, Y, N, Key{0, 96}},     {"F4", "F4", N, Y, N, Key{0, 97}},
        {"F13", "F13", N, N, N, std::nullopt}, {"F0", "F0", N, N, N, std::nullopt},
        {"F01", "F1", N, N, N, std::nullopt},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(BrowserKeys, AltLettersAreTheLettersScanCodes)
{
    const Case cases[] = {
        {"a", "KeyA", N, N, Y, Key{0, 30}},        {"q", "KeyQ", N, N, Y, Key{0, 16}},
        {"p", "KeyP", N, N, Y, Key{0, 25}},        {"l", "KeyL", N, N, Y, Key{0, 38}},
        {"z", "KeyZ", N, N, Y, Key{0, 44}},        {"m", "KeyM", N, N, Y, Key{0, 50}},
        {"\xC3\xA5", "KeyA", N, N, Y, Key{0, 30}},  // a layout that types a symbol with Alt
        {"X", "KeyX", Y, N, Y, Key{0, 45}},        {"x", "KeyX", N, Y, Y, Key{0, 45}},  // Alt wins over Ctrl
        {"1", "Digit1", N, N, Y, std::nullopt},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(BrowserKeys, KeysTheDemoDoesNotTakeAreLeftToTheBrowser)
{
    const Case cases[] = {
        {"Shift", "ShiftLeft", Y, N, N, std::nullopt},
        {"Control", "ControlLeft", N, Y, N, std::nullopt},
        {"Alt", "AltLeft", N, N, Y, std::nullopt},
        {"Meta", "MetaLeft", N, N, N, std::nullopt},
        {"CapsLock", "CapsLock", N, N, N, std::nullopt},
        {"Dead", "BracketLeft", N, N, N, std::nullopt},
        {"Unidentified", "", N, N, N, std::nullopt},
        {"\xC3\xA9", "Digit2", N, N, N, std::nullopt},  // not ASCII
        {"", "", N, N, N, std::nullopt},
    };
    for (const Case& c : cases)
        check(c);
}

// The browser's own keys reach neither the demo nor its key ring, and keep
// their meaning; keys near them stay the demo's.
TEST(BrowserKeys, TheBrowsersOwnKeysAreLeftToIt)
{
    const Case cases[] = {
        // reload
        {"F5", "F5", N, N, N, std::nullopt},
        {"F5", "F5", Y, N, N, std::nullopt},
        {"F5", "F5", N, Y, N, std::nullopt},
        {"r", "KeyR", N, Y, N, std::nullopt},
        {"R", "KeyR", Y, Y, N, std::nullopt},
        {"r", "KeyR", N, N, N, std::nullopt, Y},
        // full screen and the developer tools
        {"F11", "F11", N, N, N, std::nullopt},
        {"F11", "F11", Y, N, N, std::nullopt},
        {"F12", "F12", N, N, N, std::nullopt},
        {"F12", "F12", N, Y, Y, std::nullopt},
        {"I", "KeyI", Y, Y, N, std::nullopt},
        {"J", "KeyJ", Y, Y, N, std::nullopt},
        {"C", "KeyC", Y, Y, N, std::nullopt},
        {"i", "KeyI", N, N, N, std::nullopt, Y},
        // tabs, windows and the address bar
        {"t", "KeyT", N, Y, N, std::nullopt},
        {"T", "KeyT", Y, Y, N, std::nullopt},
        {"w", "KeyW", N, Y, N, std::nullopt},
        {"n", "KeyN", N, Y, N, std::nullopt},
        {"N", "KeyN", Y, Y, N, std::nullopt},
        {"l", "KeyL", N, Y, N, std::nullopt},
        {"t", "KeyT", N, N, N, std::nullopt, Y},
        {"Tab", "Tab", N, Y, N, std::nullopt},
        {"Tab", "Tab", Y, Y, N, std::nullopt},
        // focus
        {"Tab", "Tab", N, N, N, std::nullopt},
        {"Tab", "Tab", Y, N, N, std::nullopt},
        // the layout's letter decides, else the physical key's, as for Ctrl letters
        {"r", "KeyP", N, Y, N, std::nullopt},
        {"p", "KeyR", N, Y, N, Key{16, 0}},
        {"\xD0\xBA", "KeyR", N, Y, N, std::nullopt},
        // near them, the demo's: Ctrl without Shift, Alt, other letters and keys
        {"i", "KeyI", N, Y, N, Key{9, 0}},
        {"j", "KeyJ", N, Y, N, Key{10, 0}},
        {"c", "KeyC", N, Y, N, Key{3, 0}},
        {"A", "KeyA", Y, Y, N, Key{1, 0}},
        {"r", "KeyR", N, Y, Y, Key{0, 19}},
        {"t", "KeyT", N, N, Y, Key{0, 20}},
        {"F4", "F4", N, N, N, Key{0, 62}},
        {"F6", "F6", N, N, N, Key{0, 64}},
        {"F10", "F10", N, N, N, Key{0, 68}},
        {"Escape", "Escape", N, N, N, Key{27, 1}},
    };
    for (const Case& c : cases) {
        check(c);
        EXPECT_EQ(vantoli::web::is_browser_key({c.key, c.code, c.shift, c.ctrl, c.alt, c.meta}), !c.expected)
            << describe(c);
    }
}

// F1 and F2 with any modifier, Cmd included, must reach their traps: browsers
// would open their help.
TEST(BrowserKeys, TrappedKeysWithModifiersStillReachTheirTraps)
{
    for (const bool shift : {false, true})
        for (const bool ctrl : {false, true})
            for (const bool alt : {false, true})
                for (const bool meta : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "shift " << shift << " ctrl " << ctrl << " alt " << alt << " meta " << meta);
                    const auto f1 = translate_browser_key({"F1", "F1", shift, ctrl, alt, meta});
                    const auto f2 = translate_browser_key({"F2", "F2", shift, ctrl, alt, meta});
                    ASSERT_TRUE(f1 && f2);
                    EXPECT_EQ(vantoli::trap_index(*f1), 0);
                    EXPECT_EQ(vantoli::trap_index(*f2), 1);
                    if (!meta) {
                        EXPECT_EQ(vantoli::trap_index(*translate_browser_key({"F3", "F3", shift, ctrl, alt})), -1);
                    }
                }
}

}  // namespace
