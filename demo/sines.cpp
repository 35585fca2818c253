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
    m_slot_keys.fill(std::bit_cast<std::uint32_t>(kUnused));
    m_slot_sines.fill(std::sin(static_cast<double>(kUnused)));
    m_slot_cosines.fill(std::cos(static_cast<double>(kUnused)));
    for (const Entry& entry : m_entries) {
        const auto radians = static_cast<float>(std::bit_cast<double>(entry.key));
        const std::uint32_t at = slot(radians);
        m_slot_keys[at] = std::bit_cast<std::uint32_t>(radians);
        m_slot_sines[at] = entry.sine;
        m_slot_cosines[at] = entry.cosine;
    }
}

const SineTable sine_table;

}  // namespace vantoli::demo::detail
