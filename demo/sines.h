#pragma once

// Sine and cosine of the program's angles. Every globe takes them at the same
// 39 single-precision radians (the angles 0, 12, ..., 360 and the inclinations
// 90, 78, ..., 6 degrees, each times DEGREE_FACTOR), so they are tabled once, at
// start-up, for every multiple of 6 degrees from 0 to 360. An argument is served
// from the table only when it is bit for bit the tabled one; any other goes to
// std::sin and std::cos, so the result is always theirs, exactly.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vantoli::demo {

namespace detail {

// The table is hashed by the argument's bit pattern (multiply, keep the top
// bits), with a multiplier chosen at start-up under which no two tabled
// arguments share a slot: a look-up is one multiply, one compare and one load.
class SineTable {
public:
    static constexpr int kStepDegrees = 6;
    static constexpr int kArguments = 360 / kStepDegrees + 1;
    static constexpr int kSlotBits = 10;

    struct Slot {
        std::uint64_t key = 0;  // the bits of the argument this slot holds
        double sine = 0;
        double cosine = 0;
    };

    SineTable();

    // The slot holding `radians`, or nullptr when it is not exactly a tabled argument.
    const Slot* find(double radians) const
    {
        const auto bits = std::bit_cast<std::uint64_t>(radians);
        const Slot& slot = m_slots[static_cast<std::size_t>((bits * m_multiplier) >> (64 - kSlotBits))];
        return slot.key == bits ? &slot : nullptr;
    }

private:
    std::array<Slot, std::size_t{1} << kSlotBits> m_slots{};
    std::uint64_t m_multiplier = 0;
};

extern const SineTable sine_table;

}  // namespace detail

inline double sine(double radians)
{
    const detail::SineTable::Slot* slot = detail::sine_table.find(radians);
    return slot != nullptr ? slot->sine : std::sin(radians);
}

inline double cosine(double radians)
{
    const detail::SineTable::Slot* slot = detail::sine_table.find(radians);
    return slot != nullptr ? slot->cosine : std::cos(radians);
}

}  // namespace vantoli::demo
