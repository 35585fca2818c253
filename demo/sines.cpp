#include "demo/sines.h"

#include "demo/program_state.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>

namespace vantoli::demo {

namespace {

constexpr int kStepDegrees = 6;
constexpr int kSteps = 360 / kStepDegrees + 1;

struct SineTable {
    std::array<double, kSteps> radians{};  // the single-precision value the program computes, widened
    std::array<double, kSteps> sines{};
    std::array<double, kSteps> cosines{};
    double steps_per_radian = 0;

    SineTable()
    {
        for (int step = 0; step < kSteps; ++step) {
            // As the program computes it: degrees times the factor, stored in single precision.
            const float stored = static_cast<float>(static_cast<double>(step * kStepDegrees) * DEGREE_FACTOR);
            const auto n = static_cast<std::size_t>(step);
            radians[n] = stored;
            sines[n] = std::sin(radians[n]);
            cosines[n] = std::cos(radians[n]);
        }
        steps_per_radian = 1.0 / (kStepDegrees * static_cast<double>(DEGREE_FACTOR));
    }

    // The table index of `value`, or -1 when it is not exactly a tabled argument.
    int index_of(double value) const
    {
        if (!(value >= 0 && value <= radians.back()))
            return -1;
        const int step = static_cast<int>(value * steps_per_radian + 0.5);
        // Bit for bit, so that -0 is not taken for 0.
        return std::bit_cast<std::uint64_t>(radians[static_cast<std::size_t>(step)]) == std::bit_cast<std::uint64_t>(value)
                   ? step
                   : -1;
    }
};

const SineTable table;

} // namespace

double sine(double radians)
{
    const int step = table.index_of(radians);
    return step >= 0 ? table.sines[static_cast<std::size_t>(step)] : std::sin(radians);
}

double cosine(double radians)
{
    const int step = table.index_of(radians);
    return step >= 0 ? table.cosines[static_cast<std::size_t>(step)] : std::cos(radians);
}

} // namespace vantoli::demo
