#include "demo/sines.h"

#include "demo/program_state.h"

namespace vantoli::demo::detail {

SineTable::SineTable()
{
    for (int step = 0; step < kSteps; ++step) {
        // As the program computes it: degrees times the factor, stored in single precision.
        const float stored = static_cast<float>(static_cast<double>(step * kStepDegrees) * DEGREE_FACTOR);
        const auto n = static_cast<std::size_t>(step);
        m_radians[n] = stored;
        m_sines[n] = std::sin(m_radians[n]);
        m_cosines[n] = std::cos(m_radians[n]);
    }
    m_steps_per_radian = 1.0 / (kStepDegrees * static_cast<double>(DEGREE_FACTOR));
}

const SineTable sine_table;

} // namespace vantoli::demo::detail
