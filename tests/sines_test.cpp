// The machine's remembered sines and cosines of a program variable must be
// std::sin and std::cos of the very same single-precision radians, bit for
// bit, the first time and every time after, and the globe's arguments must
// all stay remembered together.

#include "demo/program_state.h"
#include "services/sines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vantoli::demo {
namespace {

std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// Through a program variable holding it in single precision, as the globe
// takes them.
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

// Every multiple of 6 degrees stays remembered once asked for, together: no
// two of them push each other out of a set, so a globe's vertex never
// recomputes a sine. Asked again, each is still exactly std::sin and std::cos.
TEST(Sines, EveryMultipleOfSixDegreesStaysRemembered)
{
    for (int degrees = 0; degrees <= 360; degrees += 6)
        expect_exact(static_cast<float>(static_cast<double>(degrees) * DEGREE_FACTOR));
    for (int degrees = 0; degrees <= 360; degrees += 6) {
        SCOPED_TRACE("degrees " + std::to_string(degrees));
        const double stored = static_cast<float>(static_cast<double>(degrees) * DEGREE_FACTOR);
        EXPECT_TRUE(detail::single_sine_memo.holds(static_cast<float>(stored)));
        expect_exact(stored);
    }
}

// Two variables' values of one slot: the later takes the slot, and each is
// still exactly std::sin and std::cos whenever it is asked for again.
TEST(Sines, AVariableOfATakenSlotTakesItOver)
{
    const float first = 2.5f;
    float second = std::nextafter(first, 3.0f);
    while (detail::SingleSineMemo::slot_of(std::bit_cast<std::uint32_t>(second)) !=
           detail::SingleSineMemo::slot_of(std::bit_cast<std::uint32_t>(first)))
        second = std::nextafter(second, 3.0f);
    ASSERT_NE(second, 3.0f) << "no neighbour of 2.5 shares its slot";
    expect_exact(first);
    expect_exact(second);
    EXPECT_FALSE(detail::single_sine_memo.holds(first));
    EXPECT_TRUE(detail::single_sine_memo.holds(second));
    for (int round = 0; round < 2; ++round)
        for (const float radians : {first, second, first, first}) {
            SCOPED_TRACE(radians);
            expect_exact(radians);
        }
}

// A double that no variable stores has a two-way memo of its own: of three
// arguments of one set the oldest makes way, and each is still exactly
// std::sin and std::cos whenever it is asked for again.
TEST(Sines, AThirdDoubleOfASetPushesOutTheOldest)
{
    const auto expect_exact_double = [](double radians) {
        EXPECT_EQ(bits(sine(radians)), bits(std::sin(radians))) << "sine";
        EXPECT_EQ(bits(cosine(radians)), bits(std::cos(radians))) << "cosine";
    };
    std::vector<double> same_set;
    const std::uint32_t wanted = detail::SineMemo::set_of(bits(2.5));
    for (double radians = 2.5; same_set.size() < 3; radians = std::nextafter(radians, 3.0))
        if (detail::SineMemo::set_of(bits(radians)) == wanted)
            same_set.push_back(radians);
    for (const double radians : same_set)
        expect_exact_double(radians);
    EXPECT_FALSE(detail::sine_memo.holds(same_set[0]));
    EXPECT_TRUE(detail::sine_memo.holds(same_set[1]));
    EXPECT_TRUE(detail::sine_memo.holds(same_set[2]));
    for (int round = 0; round < 2; ++round)
        for (const double radians : same_set) {
            SCOPED_TRACE(radians);
            expect_exact_double(radians);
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
        -1.0,                                       // what an unused way holds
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
