// Where the window puts the 640 x 480 picture, for outputs of every shape, and
// how large a window it opens.

#include "platform/window/layout.h"

#include <gtest/gtest.h>

#include <string>

namespace vantoli::window {
namespace {

struct Case {
    int width, height;
    Scaling scaling;
    PictureRect expected;
};

std::string describe(const Case& c)
{
    return std::to_string(c.width) + "x" + std::to_string(c.height) +
        (c.scaling == Scaling::integer ? " integer" : " fit");
}

TEST(WindowLayout, PictureIsCentredAtFourThirds)
{
    const Case cases[] = {
        {640, 480, Scaling::fit, {0, 0, 640, 480}},
        {1920, 1080, Scaling::fit, {240, 0, 1440, 1080}},  // 2.25x, bars left and right
        {1366, 768, Scaling::fit, {171, 0, 1024, 768}},    // 342 px of bars split 171 + 171
        {1280, 1024, Scaling::fit, {0, 32, 1280, 960}},    // taller than 4:3: bars above and below
        {2560, 1440, Scaling::fit, {320, 0, 1920, 1440}},
        {800, 600, Scaling::fit, {0, 0, 800, 600}},
        {1000, 700, Scaling::fit, {33, 0, 933, 700}},  // 933.3 px wide, 67 px of bars: 33 left, 34 right
        {480, 1000, Scaling::fit, {0, 320, 480, 360}},
        {320, 240, Scaling::fit, {0, 0, 320, 240}},  // smaller than the picture: shrunk
        {641, 481, Scaling::fit, {0, 0, 641, 481}},  // 480.75 rows round to 481
        {1, 1, Scaling::fit, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c));
        EXPECT_EQ(place_picture(c.width, c.height, c.scaling), c.expected);
    }
}

TEST(WindowLayout, IntegerScalingTakesTheLargestWholeFactorThatFits)
{
    const Case cases[] = {
        {640, 480, Scaling::integer, {0, 0, 640, 480}},
        {1920, 1080, Scaling::integer, {320, 60, 1280, 960}},    // 3x is too tall: 2x
        {1366, 768, Scaling::integer, {363, 144, 640, 480}},     // 1x
        {1280, 1024, Scaling::integer, {0, 32, 1280, 960}},      // the fit is 2x already
        {2560, 1440, Scaling::integer, {320, 0, 1920, 1440}},    // 3x
        {1279, 959, Scaling::integer, {319, 239, 640, 480}},     // a pixel short of 2x
        {3840, 2160, Scaling::integer, {640, 120, 2560, 1920}},  // 4x
        // No whole factor fits: the 4:3 fit, so the whole picture still shows.
        {639, 480, Scaling::integer, {0, 0, 639, 479}},
        {320, 240, Scaling::integer, {0, 0, 320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c));
        EXPECT_EQ(place_picture(c.width, c.height, c.scaling), c.expected);
    }
}

TEST(WindowLayout, NoOutputNoPicture)
{
    for (const Scaling scaling : {Scaling::fit, Scaling::integer}) {
        EXPECT_EQ(place_picture(0, 0, scaling), PictureRect{});
        EXPECT_EQ(place_picture(0, 480, scaling), PictureRect{});
        EXPECT_EQ(place_picture(640, -1, scaling), PictureRect{});
    }
}

TEST(WindowFit, TheLargestWholeMultipleWithinNinetyPerCent)
{
    struct Case {
        int width, height, requested;
        WindowFit expected;
    };
    const Case cases[] = {
        {1920, 1080, 0, {1280, 960, 2, false}},
        {3840, 2160, 0, {2560, 1920, 4, false}},
        {2560, 1440, 0, {1280, 960, 2, false}},  // 3x would be 1440 rows of 1296
        {1366, 768, 0, {640, 480, 1, false}},
        {640, 480, 0, {640, 480, 1, false}},  // nothing larger fits: 1x all the same
        {512, 384, 0, {640, 480, 1, false}},
        {1920, 1050, 0, {640, 480, 1, false}},  // a panel's 30 rows: 960 > 945
        {3840, 2160, 2, {1280, 960, 2, false}},
        {3840, 2160, 1, {640, 480, 1, false}},
        {1920, 1080, 3, {1280, 960, 2, true}},  // clamped to what fits
        {1366, 768, 5, {640, 480, 1, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " asking " +
                     std::to_string(c.requested));
        EXPECT_EQ(fit_window(c.width, c.height, c.requested), c.expected);
    }
}

}  // namespace
}  // namespace vantoli::window
