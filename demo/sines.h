#pragma once

// Sine and cosine of the program's angles. Every globe takes them at the same
// 39 single-precision radians (the angles 0, 12, ..., 360 and the inclinations
// 90, 78, ..., 6 degrees, each times DEGREE_FACTOR), so they are tabled once, at
// start-up, for every multiple of 6 degrees from 0 to 360. An argument is served
// from the table only when it is bit for bit the tabled one; any other goes to
// std::sin and std::cos, so the result is always theirs, exactly.

#include "demo/program_state.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vantoli::demo {

namespace detail {

// The program's radians of `step` multiples of 6 degrees: degrees times the
// factor, stored in single precision.
constexpr float tabled_radians(int step)
{
    return static_cast<float>(static_cast<double>(step * 6) * DEGREE_FACTOR);
}

// An argument as a program variable stores it is looked for in one slot,
// picked by a few of its bits (the low exponent and high fraction bits, which
// tell the tabled arguments apart). The keys, sines and cosines are three
// arrays that the slot indexes alike.
class SineTable {
public:
    static constexpr int kArguments = 360 / 6 + 1;  // 0 to 360 degrees

    SineTable();

    static std::uint32_t slot(float radians)
    {
        return (std::bit_cast<std::uint32_t>(radians) >> kBitsShift) & (kBitsSlots - 1);
    }
    // Whether the slot holds exactly `radians`.
    bool holds(std::uint32_t slot, float radians) const
    {
        return m_slot_keys[slot] == std::bit_cast<std::uint32_t>(radians);
    }
    double sine_in(std::uint32_t slot) const { return m_slot_sines[slot]; }
    double cosine_in(std::uint32_t slot) const { return m_slot_cosines[slot]; }

    static constexpr std::uint32_t kBitsSlots = 512;
    // The smallest shift under which no two tabled arguments share a slot.
    static constexpr int kBitsShift = [] {
        for (int shift = 0; shift < 24; ++shift) {
            std::array<bool, kBitsSlots> taken{};
            bool separated = true;
            for (int step = 0; step < kArguments; ++step) {
                const std::uint32_t slot =
                    (std::bit_cast<std::uint32_t>(tabled_radians(step)) >> shift) & (kBitsSlots - 1);
                separated = separated && !taken[slot];
                taken[slot] = true;
            }
            if (separated)
                return shift;
        }
        return -1;
    }();
    static_assert(kBitsShift >= 0, "no shift separates the tabled arguments");

private:
    std::array<std::uint32_t, kBitsSlots> m_slot_keys{};  // the bits of the single-precision argument
    std::array<double, kBitsSlots> m_slot_sines{};
    std::array<double, kBitsSlots> m_slot_cosines{};
};

extern const SineTable sine_table;

}  // namespace detail

// A program variable's own bits pick its entry.
inline double sine(const Single& radians)
{
    const float stored = radians.stored();
    const std::uint32_t slot = detail::SineTable::slot(stored);
    if (detail::sine_table.holds(slot, stored)) [[likely]]
        return detail::sine_table.sine_in(slot);
    return std::sin(static_cast<double>(stored));
}

inline double cosine(const Single& radians)
{
    const float stored = radians.stored();
    const std::uint32_t slot = detail::SineTable::slot(stored);
    if (detail::sine_table.holds(slot, stored)) [[likely]]
        return detail::sine_table.cosine_in(slot);
    return std::cos(static_cast<double>(stored));
}

}  // namespace vantoli::demo
