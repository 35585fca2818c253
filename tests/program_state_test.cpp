#include "demo/program_state.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using vantoli::demo::Single;

// Each ordering a program variable is compared with gives what the comparison
// of the two values as doubles gives: false for every ordering against NaN,
// true for both non-strict ones at equality, and the stored single value is
// what is compared (0.1 stored is a little more than the double 0.1).
TEST(Single, OrderingsCompareTheStoredValueAsADouble)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double stored;  // assigned to the variable
        double against;
        bool less, less_or_equal, greater, greater_or_equal;
    };
    const Case cases[] = {
        {1, 2, true, true, false, false},      {2, 1, false, false, true, true},
        {360, 360, false, true, false, true},  {-0.0, 0, false, true, false, true},
        {0.1, 0.1, false, false, true, true},  {kNaN, 0, false, false, false, false},
        {0, kNaN, false, false, false, false}, {kNaN, kNaN, false, false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.stored) + " against " + std::to_string(test.against));
        Single variable;
        variable = test.stored;
        EXPECT_EQ(variable < test.against, test.less);
        EXPECT_EQ(variable <= test.against, test.less_or_equal);
        EXPECT_EQ(variable > test.against, test.greater);
        EXPECT_EQ(variable >= test.against, test.greater_or_equal);
        // The same through the three-way comparison, as a number on the left reaches it.
        EXPECT_EQ(test.against > variable, test.less);
        EXPECT_EQ(test.against >= variable, test.less_or_equal);
    }
}

// Equality with the constants the program writes, which may be tested on the
// stored bits, gives what the comparison of the values as doubles gives: both
// zeros equal 0, a constant no single holds equals no variable, NaN nothing.
TEST(Single, EqualityWithAConstantIsTheEqualityOfTheValues)
{
    Single variable;
    variable = 1;
    EXPECT_TRUE(variable == 1);
    EXPECT_FALSE(variable == 2);
    EXPECT_FALSE(variable == -1);
    EXPECT_TRUE(variable == 1.0);
    EXPECT_TRUE(variable == 1.0f);
    variable = -0.0;
    EXPECT_TRUE(variable == 0);
    EXPECT_TRUE(variable == -0.0);
    variable = 0;
    EXPECT_TRUE(variable == -0.0);
    EXPECT_FALSE(variable == 1);
    variable = 0.1;  // the single nearest 0.1, a little more than the double
    EXPECT_FALSE(variable == 0.1);
    EXPECT_TRUE(variable == 0.1f);
    variable = 16777217;  // stored as 2^24, the nearest single
    EXPECT_FALSE(variable == 16777217);
    EXPECT_TRUE(variable == 16777216);
    variable = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(variable == 1);
    EXPECT_FALSE(variable == 0);
    EXPECT_FALSE(variable == std::numeric_limits<double>::quiet_NaN());
}

}  // namespace
