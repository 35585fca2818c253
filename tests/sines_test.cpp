// The tabled sines and cosines of a program variable must be std::sin and
// std::cos of the very same single-precision radians, bit for bit, and any
// other argument must still get exactly theirs.

#include "demo/program_state.h"
#include "demo/sines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vantoli::demo {
namespace {

std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// Through a program variable holding it in single precision, as the globe
// takes them (looked up by the stored bits).
void expect_exact(double radians)
{
    Single variable;
    variable = radians;
    const double stored = static_cast<float>(radians);
    EXPECT_EQ(bits(sine(variable)), bits(std::sin(stored))) << "sine of the variable";
    EXPECT_EQ(bits(cosine(variable)), bits(std::cos(stored))) << "cosine of the variable";
}

TEST(Sines, EveryAngleOfTheGlobeIsStdSinAndCosOfItsStoredRadians)
{
    // The listing's angles 0, 12, ..., 360 and inclinations 90, 78, ..., 6, and
    // every multiple of 6 degrees between, each stored as the program stores it.
    for (int degrees = 0; degrees <= 360; degrees += 6) {
        SCOPED_TRACE("degrees " + std::to_string(degrees));
        const float stored = static_cast<float>(static_cast<double>(degrees) * DEGREE_FACTOR);
        expect_exact(stored);
    }
}

// Every multiple of 6 degrees is served from the table, not only right: its
// slot must hold it, with std::sin and std::cos of it.
TEST(Sines, EveryTabledArgumentIsFoundInTheTable)
{
    for (int step = 0; step < detail::SineTable::kArguments; ++step) {
        SCOPED_TRACE("degrees " + std::to_string(6 * step));
        const float stored = static_cast<float>(static_cast<double>(6 * step) * DEGREE_FACTOR);
        EXPECT_EQ(detail::tabled_radians(step), stored);
        const std::uint32_t slot = detail::SineTable::slot(stored);
        ASSERT_TRUE(detail::sine_table.holds(slot, stored));
        EXPECT_EQ(bits(detail::sine_table.sine_in(slot)), bits(std::sin(static_cast<double>(stored))));
        EXPECT_EQ(bits(detail::sine_table.cosine_in(slot)), bits(std::cos(static_cast<double>(stored))));
    }
}

TEST(Sines, ZeroGivesExactlyZeroAndOne)
{
    Single zero;
    zero = 0;
    EXPECT_EQ(bits(sine(zero)), bits(0.0));
    EXPECT_EQ(bits(cosine(zero)), bits(1.0));
}

TEST(Sines, OtherArgumentsGetStdSinAndCos)
{
    const float at_12 = static_cast<float>(12.0 * DEGREE_FACTOR);
    const double cases[] = {
        std::nextafter(at_12, 1.0f),                // the next single above a tabled value
        std::nextafter(at_12, 0.0f),                // and below it
        static_cast<double>(12.0f * 0.017453292f),  // the true degree factor
        -static_cast<double>(at_12),                // a tabled value's negative
        -1.0,                                       // what an unused slot holds
        0.5,
        3.0,
        -0.2094384,
        6.2831525,
        6.3,
        100.0,
        -0.0,
        1e-300,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    for (const double radians : cases) {
        SCOPED_TRACE(radians);
        expect_exact(radians);
    }
    Single not_a_number;
    not_a_number = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(sine(not_a_number)));
    EXPECT_TRUE(std::isnan(cosine(not_a_number)));
}

}  // namespace
}  // namespace vantoli::demo
