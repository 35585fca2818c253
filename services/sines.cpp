#include "services/sines.h"

namespace vantoli::detail {

SingleSineMemo::SingleSineMemo()
{
    // An unused slot holds +0 radians, whose sine is 0 and cosine 1: a key that
    // only the slot of +0 is ever asked for, so no slot needs an "empty" test.
    m_keys.fill(0);
    m_sines.fill(0.0);
    m_cosines.fill(1.0);
}

void SingleSineMemo::remember(std::uint32_t slot, std::uint32_t key)
{
    const double radians = std::bit_cast<float>(key);
    m_keys[slot] = key;
    m_sines[slot] = std::sin(radians);
    m_cosines[slot] = std::cos(radians);
}

SineMemo::SineMemo()
{
    // An unused way holds -1 radian with its own sine and cosine, so it needs
    // no "empty" test.
    constexpr double kUnused = -1.0;
    const Entry unused{std::bit_cast<std::uint64_t>(kUnused), std::sin(kUnused), std::cos(kUnused)};
    for (Way& set : m_sets)
        set = {unused, unused};
}

const SineMemo::Entry& SineMemo::remember(Way& set, std::uint64_t key, double radians)
{
    set[1] = set[0];
    set[0] = Entry{key, std::sin(radians), std::cos(radians)};
    return set[0];
}

SingleSineMemo single_sine_memo;
SineMemo sine_memo;

}  // namespace vantoli::detail
