// From SDL key events to the program's keys, without opening a window.

#include <gtest/gtest.h>

#if VANTOLI_HAVE_SDL

#include "platform/sdl/key_translation.h"

#include <optional>
#include <string>
#include <vector>

namespace vantoli::sdl {
namespace {

// Checks, with no window or event loop, how an SDL scancode, keycode and modifier mask become a
// pair of character and scan code, and how typed UTF-8 text becomes code page 437 codes. Most
// cases are table rows that a shared helper feeds to the translator, comparing both halves of the
// result. An empty optional means the press gives no key, which differs from a key whose character
// is 0. Text is checked separately, because a character outside ASCII yields nothing on its key
// press and arrives as text. Without SDL a single skipped test takes the place of the whole suite.
struct Press {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    Uint16 modifiers;
    std::optional<Key> expected;
};

// Runs a table row by row. It must return void because the fatal assertion inside leaves by a
// plain return, so the first row that disagrees about having a key ends the table, while a wrong
// character or scan code is reported and the next row still runs.
void expect_presses(const std::vector<Press>& presses)
{
    for (const Press& press : presses) {
        // The trace lives for one turn of the loop, so a failure names just the row that caused
        // it.
        SCOPED_TRACE(press.name);
        const std::optional<Key> key = translate_key_down(press.scancode, press.keycode, press.modifiers);
        // This has to be fatal: the lines below read the expected key after testing only the
        // actual one, which is valid once both are known to be present or both absent.
        ASSERT_EQ(key.has_value(), press.expected.has_value());
        if (key) {
            EXPECT_EQ(key->character, press.expected->character);
            EXPECT_EQ(key->scan, press.expected->scan);
        }
    }
}

constexpr Uint16 kNone = KMOD_NONE;

TEST(KeyTranslation, PrintableKeysGiveTheirCharacter)
{
    // The keycode stays lower case in the shifted rows, so the capital must come from the
    // modifiers. Caps Lock and Shift cancel each other on a letter, and Caps Lock does nothing to
    // a digit: 5 stays '5' with scan code 6. The scan code is the same with and without Shift, as
    // in '1' and '!' on 2.
    expect_presses({
        {"a", SDL_SCANCODE_A, SDLK_a, kNone, Key{'a', 30}},
        {"z", SDL_SCANCODE_Z, SDLK_z, kNone, Key{'z', 44}},
        {"Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, Key{'A', 30}},
        {"right Shift+q", SDL_SCANCODE_Q, SDLK_q, KMOD_RSHIFT, Key{'Q', 16}},
        {"Caps Lock a", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, Key{'A', 30}},
        {"Caps Lock Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS | KMOD_LSHIFT, Key{'a', 30}},
        {"Num Lock leaves letters alone", SDL_SCANCODE_M, SDLK_m, KMOD_NUM, Key{'m', 50}},
        {"1", SDL_SCANCODE_1, SDLK_1, kNone, Key{'1', 2}},
        {"0", SDL_SCANCODE_0, SDLK_0, kNone, Key{'0', 11}},
        {"Shift+1", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, Key{'!', 2}},
        {"Shift+2", SDL_SCANCODE_2, SDLK_2, KMOD_LSHIFT, Key{'@', 3}},
        {"Caps Lock leaves digits alone", SDL_SCANCODE_5, SDLK_5, KMOD_CAPS, Key{'5', 6}},
        {"Shift+/", SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LSHIFT, Key{'?', 53}},
        {"Shift+'", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, KMOD_LSHIFT, Key{'"', 40}},
        {"Shift+`", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_LSHIFT, Key{'~', 41}},
        {"Shift+\\", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, KMOD_LSHIFT, Key{'|', 43}},
        {"=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, kNone, Key{'=', 13}},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, kNone, Key{' ', 57}},
        {"Shift+Space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LSHIFT, Key{' ', 57}},
        // A layout that puts A where the US layout has Q: the character follows
        // the layout, the scan code the position.
        {"a on the Q key", SDL_SCANCODE_Q, SDLK_a, kNone, Key{'a', 16}},
        // A key whose character is not ASCII types it as text instead.
        {"e acute key", SDL_SCANCODE_2, 0xE9, kNone, std::nullopt},
    });
}

TEST(KeyTranslation, ControlAndAltCombinations)
{
    // With Ctrl a letter gives its place in the alphabet, C being 3 and Z 26, and '[' follows on
    // with 27. Alt gives character 0 and is looked at before Ctrl, so Ctrl+Alt+D is 0 with scan
    // code 32 and not 4. Alt with a letter keeps the position's scan code, but the digit row moves
    // up by 118: 1 goes from 2 to 120, 0 from 11 to 129 and '=' from 13 to 131.
    expect_presses({
        {"Ctrl+A is 1", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, Key{1, 30}},
        {"Ctrl+C is an ordinary 3", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, Key{3, 46}},
        {"right Ctrl+Z is 26", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, Key{26, 44}},
        {"Ctrl+Shift+C is still 3", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, Key{3, 46}},
        {"Ctrl+[ is Esc", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL, Key{27, 26}},
        {"Ctrl+2 is code 0, scan 3", SDL_SCANCODE_2, SDLK_2, KMOD_LCTRL, Key{0, 3}},
        {"Ctrl+1 gives nothing", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, std::nullopt},
        {"Ctrl+Enter is line feed", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, Key{10, 28}},
        {"Ctrl+Backspace is 127", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL, Key{127, 14}},
        {"Alt+X", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, Key{0, 45}},
        {"right Alt+Q", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, Key{0, 16}},
        {"Alt+Shift+M", SDL_SCANCODE_M, SDLK_m, KMOD_LALT | KMOD_LSHIFT, Key{0, 50}},
        {"Alt wins over Ctrl", SDL_SCANCODE_D, SDLK_d, KMOD_LALT | KMOD_LCTRL, Key{0, 32}},
        {"Alt+A on the Q key: the position's code", SDL_SCANCODE_Q, SDLK_a, KMOD_LALT, Key{0, 16}},
        {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, Key{0, 120}},
        {"Alt+0", SDL_SCANCODE_0, SDLK_0, KMOD_LALT, Key{0, 129}},
        {"Alt+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LALT, Key{0, 131}},
        {"Alt+/ gives nothing", SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LALT, std::nullopt},
    });
}

TEST(KeyTranslation, KeysWithoutCharacterGiveTheirScanCode)
{
    // Enter, Esc, Backspace and Tab do carry a character, yet Shift+Tab drops it and keeps scan
    // code 15. For the cursor keys Shift and Num Lock change nothing, while Ctrl and Alt select a
    // different scan code: Left is 75 but 115 with Ctrl, Down is 80 but 160 with Alt.
    expect_presses({
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kNone, Key{13, 28}},
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kNone, Key{27, 1}},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kNone, Key{8, 14}},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, kNone, Key{9, 15}},
        {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, Key{0, 15}},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, kNone, Key{0, 71}},
        {"Up", SDL_SCANCODE_UP, SDLK_UP, kNone, Key{0, 72}},
        {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kNone, Key{0, 73}},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kNone, Key{0, 75}},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kNone, Key{0, 77}},
        {"End", SDL_SCANCODE_END, SDLK_END, kNone, Key{0, 79}},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kNone, Key{0, 80}},
        {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kNone, Key{0, 81}},
        {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, kNone, Key{0, 82}},
        {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, kNone, Key{0, 83}},
        {"Shift+Up stays Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_LSHIFT, Key{0, 72}},
        {"Up with Num Lock on", SDL_SCANCODE_UP, SDLK_UP, KMOD_NUM, Key{0, 72}},
        {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, Key{0, 115}},
        {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL, Key{0, 119}},
        {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL, Key{0, 132}},
        {"Alt+Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LALT, Key{0, 160}},
    });
}

TEST(KeyTranslation, FunctionKeysWithEachModifier)
{
    // One function key with the scan code expected for each kind of modifier; the character is 0
    // in every case.
    struct Row {
        const char* name;
        SDL_Scancode scancode;
        std::uint8_t plain, shift, ctrl, alt;
    };
    // Up to F10 the codes lie at fixed distances from the plain one: 25 more for Shift, 35 for
    // Ctrl, 45 for Alt, so F1 runs 59, 84, 94, 104. F11 and F12 leave that pattern and go up in
    // steps of two, F11 being 133, 135, 137, 139.
    const Row rows[] = {
        {"F1", SDL_SCANCODE_F1, 59, 84, 94, 104},      {"F2", SDL_SCANCODE_F2, 60, 85, 95, 105},
        {"F3", SDL_SCANCODE_F3, 61, 86, 96, 106},      {"F9", SDL_SCANCODE_F9, 67, 92, 102, 112},
        {"F10", SDL_SCANCODE_F10, 68, 93, 103, 113},   {"F11", SDL_SCANCODE_F11, 133, 135, 137, 139},
        {"F12", SDL_SCANCODE_F12, 134, 136, 138, 140},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // SDL builds the keycode of a key without a character from its scancode, so the row need
        // not store both.
        const SDL_Keycode keycode = SDL_SCANCODE_TO_KEYCODE(row.scancode);
        // Either side of a modifier counts the same. When several are held, Alt beats Ctrl and
        // Ctrl beats Shift, and the two locks leave the plain code in place.
        const std::pair<Uint16, std::uint8_t> cases[] = {
            {kNone, row.plain},
            {KMOD_LSHIFT, row.shift},
            {KMOD_RSHIFT, row.shift},
            {KMOD_LCTRL, row.ctrl},
            {KMOD_RCTRL, row.ctrl},
            {KMOD_LALT, row.alt},
            {KMOD_RALT, row.alt},
            {KMOD_LCTRL | KMOD_LSHIFT, row.ctrl},
            {KMOD_LALT | KMOD_LCTRL, row.alt},
            {KMOD_NUM | KMOD_CAPS, row.plain},
        };
        for (const auto& [modifiers, scan] : cases) {
            // Adds to the key's trace above, so a failure shows both the key and the modifier
            // mask, printed in decimal.
            SCOPED_TRACE("modifiers " + std::to_string(modifiers));
            // An empty optional never equals a key, so this also fails when nothing comes back.
            // The extra parentheses keep the macro from splitting its arguments at the comma
            // inside the braces.
            EXPECT_EQ(translate_key_down(row.scancode, keycode, modifiers), (Key{0, scan}));
        }
    }
}

// F1 and F2 reach the traps with any modifier once they carry the right scan code.
TEST(KeyTranslation, F1AndF2BelongToTheirTrapsWithAnyModifier)
{
    // These masks reach every scan code a function key can have in the table above: for F1 that is
    // 59, 84, 94 and 104. With all three modifiers held Alt decides, giving 104 again.
    const Uint16 modifiers[] = {
        kNone, KMOD_LSHIFT, KMOD_RCTRL, KMOD_LALT, KMOD_LSHIFT | KMOD_LCTRL | KMOD_LALT, KMOD_CAPS | KMOD_NUM};
    for (const Uint16 modifier : modifiers) {
        SCOPED_TRACE("modifiers " + std::to_string(modifier));
        // Goes through the real translation instead of hand-made keys, so the codes it produces
        // and the codes the trap lookup accepts are held together.
        const auto f1 = translate_key_down(SDL_SCANCODE_F1, SDLK_F1, modifier);
        const auto f2 = translate_key_down(SDL_SCANCODE_F2, SDLK_F2, modifier);
        const auto f3 = translate_key_down(SDL_SCANCODE_F3, SDLK_F3, modifier);
        // Fatal, because the three optionals are dereferenced next.
        ASSERT_TRUE(f1 && f2 && f3);
        EXPECT_EQ(trap_index(*f1), 0);
        EXPECT_EQ(trap_index(*f2), 1);
        // F3 is the counterexample: its codes lie directly beside those of F2, and -1 means that
        // no trap owns the key.
        EXPECT_EQ(trap_index(*f3), -1);
    }
}

TEST(KeyTranslation, KeypadFollowsNumLock)
{
    // Num Lock and Shift each reverse the other: exactly one of them gives the digit, both or
    // neither the cursor key. The scan code is the same either way, so 8 and Up share 72 and
    // differ only in the character. The 5 has no cursor meaning and gives no key at all, and plus
    // and Enter keep their characters with Num Lock off.
    expect_presses({
        {"8 with Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, Key{'8', 72}},
        {"8 without: Up", SDL_SCANCODE_KP_8, SDLK_KP_8, kNone, Key{0, 72}},
        {"Shift+8 with Num Lock: Up", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, Key{0, 72}},
        {"Shift+8 without: 8", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_LSHIFT, Key{'8', 72}},
        {"1 with Num Lock", SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM, Key{'1', 79}},
        {"1 without: End", SDL_SCANCODE_KP_1, SDLK_KP_1, kNone, Key{0, 79}},
        {"0 with Num Lock", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, Key{'0', 82}},
        {"0 without: Ins", SDL_SCANCODE_KP_0, SDLK_KP_0, kNone, Key{0, 82}},
        {"point with Num Lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, Key{'.', 83}},
        {"point without: Del", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNone, Key{0, 83}},
        {"5 with Num Lock", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, Key{'5', 76}},
        {"5 without: nothing", SDL_SCANCODE_KP_5, SDLK_KP_5, kNone, std::nullopt},
        {"Ctrl+4 without Num Lock: Ctrl+Left", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_LCTRL, Key{0, 115}},
        {"Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kNone, Key{13, 28}},
        {"plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kNone, Key{'+', 78}},
        {"divide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NUM, Key{'/', 53}},
    });
}

TEST(KeyTranslation, ModifiersLocksAndPauseGiveNoKey)
{
    // The modifier rows carry their own bit in the mask, as when the key itself is the one going
    // down. No key is expected here, rather than a key with character 0, which the program would
    // receive as a real press. F13 marks the end of the function keys.
    expect_presses({
        {"left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
        {"right Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, std::nullopt},
        {"left Ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, std::nullopt},
        {"right Ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, std::nullopt},
        {"left Alt", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, std::nullopt},
        {"right Alt", SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, std::nullopt},
        {"left GUI", SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI, std::nullopt},
        {"Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS, std::nullopt},
        {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, KMOD_NUM, std::nullopt},
        {"Scroll Lock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, kNone, std::nullopt},
        {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kNone, std::nullopt},
        {"Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, std::nullopt},
        {"Print Screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kNone, std::nullopt},
        {"Menu", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, kNone, std::nullopt},
        {"F13", SDL_SCANCODE_F13, SDLK_F13, kNone, std::nullopt},
    });
}

TEST(KeyTranslation, AltEnterIsTheWindowsOwn)
{
    // Both Enter keys count with either Alt, and a lock that happens to be on does not matter. The
    // last three lines show that Enter alone, Enter with Ctrl, and Alt with another key are
    // refused.
    EXPECT_TRUE(is_fullscreen_toggle(SDL_SCANCODE_RETURN, KMOD_LALT));
    EXPECT_TRUE(is_fullscreen_toggle(SDL_SCANCODE_RETURN, KMOD_RALT | KMOD_NUM));
    EXPECT_TRUE(is_fullscreen_toggle(SDL_SCANCODE_KP_ENTER, KMOD_LALT));
    EXPECT_FALSE(is_fullscreen_toggle(SDL_SCANCODE_RETURN, kNone));
    EXPECT_FALSE(is_fullscreen_toggle(SDL_SCANCODE_RETURN, KMOD_LCTRL));
    EXPECT_FALSE(is_fullscreen_toggle(SDL_SCANCODE_A, KMOD_LALT));
}

TEST(KeyTranslation, TypedTextGivesCodePage437Codes)
{
    // A piece of UTF-8 text and the codes it must give, in order; an empty list means that the
    // text gives no key.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::uint8_t> codes;
    };
    const Case cases[] = {
        {"C cedilla", "\u00C7", {128}},
        {"u umlaut", "\u00FC", {129}},
        {"e acute", "\u00E9", {130}},
        {"pound", "\u00A3", {156}},
        {"peseta", "\u20A7", {158}},
        {"inverted question mark", "\u00BF", {168}},
        {"light shade", "\u2591", {176}},
        {"full block", "\u2588", {219}},
        {"upper half block", "\u2580", {223}},
        {"alpha", "\u03B1", {224}},
        {"sharp s", "\u00DF", {225}},
        {"Greek beta shares sharp s", "\u03B2", {225}},
        {"micro sign", "\u00B5", {230}},
        {"Greek mu shares micro", "\u03BC", {230}},
        {"degree", "\u00B0", {248}},
        {"square root", "\u221A", {251}},
        {"superscript two", "\u00B2", {253}},
        {"no-break space", "\u00A0", {255}},
        {"two at once", "\u00E9\u00FC", {130, 129}},
        {"ASCII comes with its key press", "a", {}},
        {"ASCII beside a character", "a\u00E9", {130}},
        {"euro: not in the code page", "\u20AC", {}},
        {"emoji: not in the code page", "\U0001F600", {}},
        {"truncated sequence", "\xC3", {}},
        {"overlong encoding", "\xC0\xA9", {}},
        {"stray continuation byte", "\x80", {}},
        {"surrogate", "\xED\xA0\x80", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const TypedKeys typed = translate_text(test.text);
        // Fatal, so that the loop below cannot index past the end of the expected codes.
        ASSERT_EQ(typed.count, test.codes.size());
        // Text has no key position, so each key comes with scan code 0.
        for (std::size_t i = 0; i < typed.count; ++i)
            EXPECT_EQ(typed.keys[i], (Key{test.codes[i], 0}));
    }
}

// Every code from 128 to 255 has exactly one character of its own.
TEST(KeyTranslation, CodePageUpperHalfIsOneToOne)
{
    // One counter for each possible code, filled by trying characters and not by asking for the
    // inverse, so that two characters landing on one code show up as a count of 2.
    std::vector<int> hits(256, 0);
    // Starts after ASCII and covers the rest of the 16-bit range. The counter is wider than 16
    // bits, so it can reach the limit and end the loop.
    for (char32_t character = 0x80; character < 0x10000; ++character)
        if (const auto code = cp437_code(character))
            ++hits[*code];
    for (int code = 128; code < 256; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        // Codes 225 and 230 are the pairs from the text test, sharp s with beta and the micro sign
        // with mu; 234 also has two characters. A new alias in the mapping must be added here, or
        // its code counts one too many.
        const int aliases = (code == 225 || code == 230 || code == 234) ? 2 : 1;
        EXPECT_EQ(hits[static_cast<std::size_t>(code)], aliases);
    }
    // No character above ASCII may fall back to an ASCII code, which would make it look like an
    // ordinary key.
    for (int code = 0; code < 128; ++code)
        EXPECT_EQ(hits[static_cast<std::size_t>(code)], 0);
}

}  // namespace
}  // namespace vantoli::sdl

#else

// Keeps the suite visible in a build without SDL: the run reports a skipped test and its reason
// instead of silently having fewer tests. The gtest header is included outside the condition so
// that this branch compiles too.
TEST(KeyTranslation, NeedsSdl)
{
    GTEST_SKIP() << "SDL2 is not installed (Debian package libsdl2-dev)";
}

#endif
