#include "services/sines.h"

namespace vantoli::detail {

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

SineMemo sine_memo;

}  // namespace vantoli::detail
