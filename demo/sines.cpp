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
}

const SineTable sine_table;

}  // namespace vantoli::demo::detail
