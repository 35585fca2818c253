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

// The table is indexed by the number of 6-degree steps nearest the argument;
// an entry serves only an argument with exactly its bits, so the index needs no
// care beyond staying in range. A look-up is a multiply, an add, a range test, a
// load and a compare.
class SineTable {
public:
    static constexpr int kStepDegrees = 6;
    static constexpr int kArguments = 360 / kStepDegrees + 1;

    struct Entry {
        std::uint64_t key = 0;  // the bits of the stored radians of this multiple
        double sine = 0;
        double cosine = 0;
    };

    SineTable();

    // The entry holding `radians`, or nullptr when it is not exactly a tabled argument.
    const Entry* find(double radians) const
    {
        // Adding 1.5 * 2^52 leaves the nearest integer in the low bits of the sum
        // (as in to_pixel), without a conversion instruction. A negative, huge or
        // NaN argument gives some index that the range test or the compare turns away.
        const auto index =
            static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(radians * kStepsPerRadian + 6755399441055744.0));
        if (index >= static_cast<std::uint32_t>(kArguments))
            return nullptr;
        const Entry& entry = m_entries[index];
        return entry.key == std::bit_cast<std::uint64_t>(radians) ? &entry : nullptr;
    }

    // An argument as a program variable stores it is looked for in one slot,
    // picked by a few of its bits (the low exponent and high fraction bits, which
    // tell the tabled arguments apart): one shift and one mask, with no
    // conversion. The keys, sines and cosines are three arrays, so that the slot
    // indexes each of them as it is, with no multiply of its own.
    static std::uint32_t slot(float radians)
    {
        return (std::bit_cast<std::uint32_t>(radians) >> kBitsShift) & (kBitsSlots - 1);
    }
    // Whether the slot holds exactly `radians`: one load and one compare.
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
                const auto radians = static_cast<float>(static_cast<double>(step * kStepDegrees) * DEGREE_FACTOR);
                const std::uint32_t slot = (std::bit_cast<std::uint32_t>(radians) >> shift) & (kBitsSlots - 1);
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
    static constexpr double kStepsPerRadian = 1.0 / (kStepDegrees * static_cast<double>(DEGREE_FACTOR));

    std::array<Entry, kArguments> m_entries{};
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

inline double sine(double radians)
{
    const detail::SineTable::Entry* entry = detail::sine_table.find(radians);
    return entry != nullptr ? entry->sine : std::sin(radians);
}

inline double cosine(double radians)
{
    const detail::SineTable::Entry* entry = detail::sine_table.find(radians);
    return entry != nullptr ? entry->cosine : std::cos(radians);
}

}  // namespace vantoli::demo
