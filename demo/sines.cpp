#include "demo/sines.h"

#include <bit>
#include <cmath>

namespace vantoli::demo::detail {

SineTable::SineTable()
{
    // A slot no argument holds keeps -1 radian with its own sine and cosine, so
    // it needs no "empty" test.
    constexpr float kUnused = -1.0f;
    m_slot_keys.fill(std::bit_cast<std::uint32_t>(kUnused));
    m_slot_sines.fill(std::sin(static_cast<double>(kUnused)));
    m_slot_cosines.fill(std::cos(static_cast<double>(kUnused)));
    for (int step = 0; step < kArguments; ++step) {
        const float radians = tabled_radians(step);
        const std::uint32_t at = slot(radians);
        m_slot_keys[at] = std::bit_cast<std::uint32_t>(radians);
        m_slot_sines[at] = std::sin(static_cast<double>(radians));
        m_slot_cosines[at] = std::cos(static_cast<double>(radians));
    }
}

const SineTable sine_table;

}  // namespace vantoli::demo::detail
