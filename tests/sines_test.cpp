// The tabled sines and cosines must be std::sin and std::cos of the very same
// single-precision radians, bit for bit, and any other argument must still get
// exactly theirs.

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

void expect_exact(double radians)
{
    EXPECT_EQ(bits(sine(radians)), bits(std::sin(radians))) << "sine";
    EXPECT_EQ(bits(cosine(radians)), bits(std::cos(radians))) << "cosine";
    // And through a program variable holding it in single precision, as the
    // globe takes them (looked up by the stored bits).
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

// Every multiple of 6 degrees is served from the table, not only right: the
// index it computes must land on its own entry.
TEST(Sines, EveryTabledArgumentIsFoundInTheTable)
{
    for (int degrees = 0; degrees <= 360; degrees += 6) {
        SCOPED_TRACE("degrees " + std::to_string(degrees));
        const double stored = static_cast<float>(static_cast<double>(degrees) * DEGREE_FACTOR);
        const auto* entry = detail::sine_table.find(stored);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->key, bits(stored));
        const auto single = static_cast<float>(stored);
        const std::uint32_t slot = detail::SineTable::slot(single);
        ASSERT_TRUE(detail::sine_table.holds(slot, single));
        EXPECT_EQ(bits(detail::sine_table.sine_in(slot)), bits(entry->sine));
        EXPECT_EQ(bits(detail::sine_table.cosine_in(slot)), bits(entry->cosine));
    }
}

TEST(Sines, ZeroGivesExactlyZeroAndOne)
{
    EXPECT_EQ(bits(sine(0.0)), bits(0.0));
    EXPECT_EQ(bits(cosine(0.0)), bits(1.0));
}

TEST(Sines, OtherArgumentsGetStdSinAndCos)
{
    const float at_12 = static_cast<float>(12.0 * DEGREE_FACTOR);
    const double cases[] = {
        std::nextafter(static_cast<double>(at_12), 1.0),  // a hair above a tabled value
        std::nextafter(at_12, 1.0f),                      // the next single above it
        static_cast<double>(12.0f * 0.017453292f),        // the true degree factor
        12.0 * static_cast<double>(DEGREE_FACTOR),        // the product not stored in single
        -1.0,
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
    EXPECT_TRUE(std::isnan(sine(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(cosine(std::numeric_limits<double>::quiet_NaN())));
    Single not_a_number;
    not_a_number = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(sine(not_a_number)));
    EXPECT_TRUE(std::isnan(cosine(not_a_number)));
}

}  // namespace
}  // namespace vantoli::demo
