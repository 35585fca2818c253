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

    // The entry holding `radians` as a program variable stores it, found by a
    // few of its bits (the low exponent and high fraction bits, which tell the
    // tabled arguments apart): one shift, one mask, one load and one compare,
    // with no conversion before the load.
    const Entry* find(float radians) const
    {
        const auto bits = std::bit_cast<std::uint32_t>(radians);
        const BitsEntry& entry = m_by_bits[(bits >> kBitsShift) & (kBitsSlots - 1)];
        return entry.key == bits ? &entry.entry : nullptr;
    }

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
    struct BitsEntry {
        std::uint32_t key = 0;  // the bits of the single-precision argument
        Entry entry;
    };

    static constexpr double kStepsPerRadian = 1.0 / (kStepDegrees * static_cast<double>(DEGREE_FACTOR));

    std::array<Entry, kArguments> m_entries{};
    std::array<BitsEntry, kBitsSlots> m_by_bits{};
};

extern const SineTable sine_table;

}  // namespace detail

// A program variable's own bits pick its entry.
inline double sine(const Single& radians)
{
    const detail::SineTable::Entry* entry = detail::sine_table.find(radians.stored());
    return entry != nullptr ? entry->sine : std::sin(static_cast<double>(radians));
}

inline double cosine(const Single& radians)
{
    const detail::SineTable::Entry* entry = detail::sine_table.find(radians.stored());
    return entry != nullptr ? entry->cosine : std::cos(static_cast<double>(radians));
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
