#pragma once

// A key as the keyboard delivers it, and the scan codes the services and the
// back ends agree on.

#include <cstdint>

namespace vantoli {

// One character, or (character 0) a key without one, known by its scan code.
struct Key {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;

    friend bool operator==(const Key&, const Key&) = default;
};

inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanF2 = 60;

// The trap a key belongs to: F1 and F2 with or without Shift, Ctrl or Alt.
// Returns -1 for every other key.
constexpr int trap_index(Key key)
{
    if (key.character != 0)
        return -1;
    switch (key.scan) {
    case kScanF1:
    case 84:
    case 94:
    case 104: return 0;
    case kScanF2:
    case 85:
    case 95:
    case 105: return 1;
    default: return -1;
    }
}

}  // namespace vantoli
