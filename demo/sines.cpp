#include "demo/sines.h"

#include <bit>
#include <cassert>
#include <cmath>

namespace vantoli::demo::detail {

SineTable::SineTable()
{
    for (int step = 0; step < kArguments; ++step) {
        // The program's radians: degrees times the factor, stored in single precision.
        const double radians = static_cast<float>(static_cast<double>(step * kStepDegrees) * DEGREE_FACTOR);
        m_entries[static_cast<std::size_t>(step)] = {std::bit_cast<std::uint64_t>(radians), std::sin(radians),
                                                     std::cos(radians)};
    }
    // The first shift under which no two arguments share a slot; a slot nobody
    // holds keeps -1 radian with its own sine and cosine, so it needs no "empty" test.
    constexpr float kUnused = -1.0f;
    for (m_bits_shift = 0; m_bits_shift < 24; ++m_bits_shift) {
        m_by_bits.fill({std::bit_cast<std::uint32_t>(kUnused),
                        {0, std::sin(static_cast<double>(kUnused)), std::cos(static_cast<double>(kUnused))}});
        bool separated = true;
        for (const Entry& entry : m_entries) {
            const auto radians = static_cast<float>(std::bit_cast<double>(entry.key));
            const auto bits = std::bit_cast<std::uint32_t>(radians);
            BitsEntry& slot = m_by_bits[(bits >> m_bits_shift) & (kBitsSlots - 1)];
            separated = separated && slot.key == std::bit_cast<std::uint32_t>(kUnused);
            slot = {bits, entry};
        }
        if (separated)
            return;
    }
    assert(false && "no shift separates the arguments");
}

const SineTable sine_table;

}  // namespace vantoli::demo::detail
