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
        {"F1", "F1", N, N, N, Key{0, 59}},   {"F2", "F2", N, N, N, Key{0, 60}},
        {"F1", "F1", Y, N, N, Key{0, 84}},   {"F2", "F2", Y, N, N, Key{0, 85}},
        {"F1", "F1", N, Y, N, Key{0, 94}},   {"F2", "F2", N, Y, N, Key{0, 95}},
        {"F1", "F1", N, N, Y, Key{0, 104}},  {"F2", "F2", N, N, Y, Key{0, 105}},
        {"F2", "F2", Y, Y, Y, Key{0, 105}},  // Alt wins, then Ctrl
        {"F1", "F1", Y, Y, N, Key{0, 94}},   {"F13", "F13", N, N, N, std::nullopt},
        {"F0", "F0", N, N, N, std::nullopt}, {"F01", "F1", N, N, N, std::nullopt},
        {"F", "F", N, N, N, Key{'F', 0}},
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
        {"AudioVolumeUp", "AudioVolumeUp", N, N, N, std::nullopt},
        {"ContextMenu", "ContextMenu", N, N, N, std::nullopt},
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

// The rule, walked row by row: F1 and F2 with any modifier are the demo's; F3
// to F12, Tab and anything with Ctrl, Alt or Meta are the browser's, and reach
// neither the demo nor its key buffer; every other key is the demo's.
TEST(BrowserKeys, TheRuleSaysWhoTakesEachKey)
{
    const Case cases[] = {
        // F1 and F2, whatever is held
        {"F1", "F1", N, Y, Y, Key{0, 104}, Y},
        {"F2", "F2", N, N, N, Key{0, 60}, Y},
        // F3 to F12, with or without modifiers: reload, caret browsing, the
        // address bar, the menu, full screen, the developer tools
        {"F3", "F3", N, N, N, std::nullopt},
        {"F5", "F5", N, N, N, std::nullopt},
        {"F5", "F5", Y, N, N, std::nullopt},
        {"F6", "F6", N, N, N, std::nullopt},
        {"F7", "F7", N, N, N, std::nullopt},
        {"F10", "F10", N, N, N, std::nullopt},
        {"F10", "F10", Y, N, N, std::nullopt},
        {"F11", "F11", N, N, N, std::nullopt},
        {"F12", "F12", N, Y, Y, std::nullopt},
        // Tab, with or without Shift or Ctrl
        {"Tab", "Tab", N, N, N, std::nullopt},
        {"Tab", "Tab", Y, N, N, std::nullopt},
        {"Tab", "Tab", N, Y, N, std::nullopt},
        // Ctrl: reload, find, print, save, bookmark, history, downloads, tabs,
        // copy, and the developer tools with Shift
        {"r", "KeyR", N, Y, N, std::nullopt},
        {"f", "KeyF", N, Y, N, std::nullopt},
        {"p", "KeyP", N, Y, N, std::nullopt},
        {"s", "KeyS", N, Y, N, std::nullopt},
        {"d", "KeyD", N, Y, N, std::nullopt},
        {"h", "KeyH", N, Y, N, std::nullopt},
        {"j", "KeyJ", N, Y, N, std::nullopt},
        {"t", "KeyT", N, Y, N, std::nullopt},
        {"c", "KeyC", N, Y, N, std::nullopt},
        {"I", "KeyI", Y, Y, N, std::nullopt},
        {"Enter", "Enter", N, Y, N, std::nullopt},
        {"1", "Digit1", N, Y, N, std::nullopt},
        // Alt: back and forward, the address bar, the menu
        {"ArrowLeft", "ArrowLeft", N, N, Y, std::nullopt},
        {"ArrowRight", "ArrowRight", N, N, Y, std::nullopt},
        {"d", "KeyD", N, N, Y, std::nullopt},
        {"f", "KeyF", N, N, Y, std::nullopt},
        {"x", "KeyX", N, N, Y, std::nullopt},
        // Meta (Cmd, the Windows key)
        {"r", "KeyR", N, N, N, std::nullopt, Y},
        {"ArrowLeft", "ArrowLeft", N, N, N, std::nullopt, Y},
        // every other key, Shift or not, and AltGr's characters, which the
        // page hands over without Ctrl and Alt
        {"x", "KeyX", N, N, N, Key{'x', 0}},
        {"X", "KeyX", Y, N, N, Key{'X', 0}},
        {"@", "KeyQ", N, N, N, Key{'@', 0}},
        {"Escape", "Escape", N, N, N, Key{27, 1}},
        {"Enter", "Enter", Y, N, N, Key{13, 28}},
        {"ArrowLeft", "ArrowLeft", N, N, N, Key{0, 75}},
        {"ArrowLeft", "ArrowLeft", Y, N, N, Key{0, 75}},
        {" ", "Space", N, N, N, Key{' ', 0}},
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
                    EXPECT_FALSE(translate_browser_key({"F3", "F3", shift, ctrl, alt, meta}));
                }
}

}  // namespace
