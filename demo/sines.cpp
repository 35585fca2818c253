#include "demo/sines.h"

#include <bit>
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
    // A slot no argument holds keeps -1 radian with its own sine and cosine, so
    // it needs no "empty" test.
    constexpr float kUnused = -1.0f;
    m_by_bits.fill({std::bit_cast<std::uint32_t>(kUnused),
                    {0, std::sin(static_cast<double>(kUnused)), std::cos(static_cast<double>(kUnused))}});
    for (const Entry& entry : m_entries) {
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(std::bit_cast<double>(entry.key)));
        m_by_bits[(bits >> kBitsShift) & (kBitsSlots - 1)] = {bits, entry};
    }
}

const SineTable sine_table;

}  // namespace vantoli::demo::detail
