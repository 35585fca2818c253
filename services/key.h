#pragma once

// A key as the keyboard delivers it, and the scan codes the services and the
// back ends agree on.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantoli {

// One character, or (character 0) a key without one, known by its scan code.
struct Key {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;

    friend bool operator==(const Key&, const Key&) = default;
};

// The two keys a program can trap, and what a back end may ask about them.
enum class TrapKey : std::uint8_t { F1 = 0, F2 = 1 };

// The modifier that decides a function key's code: Alt over Ctrl over Shift.
enum class KeyModifier : std::uint8_t { None, Shift, Ctrl, Alt };

// The scan code of function key F`number` (1-12): F1-F10 are 59-68, with Shift
// 84-93, Ctrl 94-103 and Alt 104-113; F11 and F12 are 133-134, with Shift
// 135-136, Ctrl 137-138 and Alt 139-140.
constexpr std::uint8_t function_key_scan(int number, KeyModifier modifier = KeyModifier::None)
{
    const auto rank = static_cast<int>(modifier);
    if (number <= 10)
        return static_cast<std::uint8_t>(59 + (rank == 0 ? 0 : 15 + 10 * rank) + number - 1);
    return static_cast<std::uint8_t>(133 + 2 * rank + number - 11);
}

inline constexpr std::uint8_t kScanF1 = function_key_scan(1);
inline constexpr std::uint8_t kScanF2 = function_key_scan(2);

// The scan codes of the letter keys A to Z, by their place in the alphabet.
inline constexpr std::array<std::uint8_t, 26> kLetterScans{30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The keys every keyboard knows by name, as a character with its scan code.
inline constexpr Key kKeyEnter{13, 28};
inline constexpr Key kKeyEscape{27, 1};
inline constexpr Key kKeyBackspace{8, 14};
inline constexpr Key kKeyTab{9, 15};
inline constexpr Key kKeySpace{' ', 57};

// The arrow and editing keys: keys without a character, on their own block or
// on the keypad with Num Lock off.
enum class EditingKey : std::uint8_t { Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete };

// The scan code of an arrow or editing key. Shift leaves it plain; Ctrl and Alt
// give the enhanced keyboard's codes.
constexpr std::uint8_t editing_key_scan(EditingKey key, KeyModifier modifier = KeyModifier::None)
{
    struct Scans {
        std::uint8_t plain, ctrl, alt;
    };
    constexpr Scans kScans[] = {{71, 119, 151}, {72, 141, 152}, {73, 132, 153}, {75, 115, 155}, {77, 116, 157},
                                {79, 117, 159}, {80, 145, 160}, {81, 118, 161}, {82, 146, 162}, {83, 147, 163}};
    const Scans& scans = kScans[static_cast<std::size_t>(key)];
    return modifier == KeyModifier::Ctrl ? scans.ctrl : modifier == KeyModifier::Alt ? scans.alt : scans.plain;
}

// The trap a key belongs to: F1 and F2 with or without Shift, Ctrl or Alt.
// Returns -1 for every other key.
constexpr int trap_index(Key key)
{
    if (key.character != 0)
        return -1;
    for (const KeyModifier modifier : {KeyModifier::None, KeyModifier::Shift, KeyModifier::Ctrl, KeyModifier::Alt})
        for (int trap = 0; trap < 2; ++trap)
            if (key.scan == function_key_scan(1 + trap, modifier))
                return trap;
    return -1;
}

static_assert(editing_key_scan(EditingKey::Home) == 71 &&
              editing_key_scan(EditingKey::Down, KeyModifier::Ctrl) == 145 &&
              editing_key_scan(EditingKey::Delete, KeyModifier::Alt) == 163 &&
              editing_key_scan(EditingKey::Up, KeyModifier::Shift) == 72);
static_assert(function_key_scan(1, KeyModifier::Shift) == 84 && function_key_scan(10, KeyModifier::Alt) == 113 &&
              function_key_scan(12, KeyModifier::Ctrl) == 138);

}  // namespace vantoli
