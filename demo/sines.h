#pragma once

// Sine and cosine of the program's angles. Every globe takes them at the same
// 39 single-precision radians (the angles 0, 12, ..., 360 and the inclinations
// 90, 78, ..., 6 degrees, each times DEGREE_FACTOR), so they are tabled once, at
// start-up, for every multiple of 6 degrees from 0 to 360. An argument is served
// from the table only when it is bit for bit the tabled one; any other goes to
// std::sin and std::cos, so the result is always theirs, exactly.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vantoli::demo {

namespace detail {

struct SineTable {
    static constexpr int kStepDegrees = 6;
    static constexpr int kSteps = 360 / kStepDegrees + 1;

    SineTable();

    // The table index of `radians`, or -1 when it is not exactly a tabled argument.
    int index_of(double radians) const
    {
        if (!(radians >= 0 && radians <= m_radians.back()))
            return -1;
        const auto step = static_cast<std::size_t>(radians * m_steps_per_radian + 0.5);
        // Bit for bit, so that -0 is not taken for 0.
        return std::bit_cast<std::uint64_t>(m_radians[step]) == std::bit_cast<std::uint64_t>(radians)
                   ? static_cast<int>(step)
                   : -1;
    }

    std::array<double, kSteps> m_radians{};  // the single-precision value the program stores, widened
    std::array<double, kSteps> m_sines{};
    std::array<double, kSteps> m_cosines{};
    double m_steps_per_radian = 0;
};

extern const SineTable sine_table;

} // namespace detail

inline double sine(double radians)
{
    const int step = detail::sine_table.index_of(radians);
    return step >= 0 ? detail::sine_table.m_sines[static_cast<std::size_t>(step)] : std::sin(radians);
}

inline double cosine(double radians)
{
    const int step = detail::sine_table.index_of(radians);
    return step >= 0 ? detail::sine_table.m_cosines[static_cast<std::size_t>(step)] : std::cos(radians);
}

} // namespace vantoli::demo
