#pragma once

// A key as the keyboard delivers it, and the scan codes the services and the
// back ends agree on.

#include <array>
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

static_assert(function_key_scan(1, KeyModifier::Shift) == 84 && function_key_scan(10, KeyModifier::Alt) == 113 &&
              function_key_scan(12, KeyModifier::Ctrl) == 138);

}  // namespace vantoli
