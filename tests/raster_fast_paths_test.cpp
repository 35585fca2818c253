// Lines and circles that lie wholly on screen take their own unchecked paths
// (a fixed-point line trace, unchecked circle stores). Shapes are invariant
// under translation, so the same shape moved partly off the screen, which takes
// the clipped paths, must light exactly the same pixels where both are visible.

#include "services/raster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantoli {
namespace {

struct Screens {
    Framebuffer whole;    // the shape wholly on screen
    Framebuffer clipped;  // the shape moved left by `shift`, its left part off screen
};

// Every pixel of `whole` from column `shift` on equals `clipped` at column - shift,
// and `clipped` lights nothing in its last `shift` columns.
void expect_shifted_equal(const Screens& screens, int shift)
{
    int mismatches = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const Colour expected = x + shift < kScreenWidth ? screens.whole.at(x + shift, y) : Colour{0};
            if (screens.clipped.at(x, y) != expected && ++mismatches <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") of the clipped shape";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

struct Segment {
    int x0, y0, x1, y1;
};

// Segments of every length class on both axes, every slope class and both
// directions, each starting at column 1 so that a shift of 2 takes it off screen.
std::vector<Segment> segments()
{
    std::vector<Segment> result;
    std::vector<int> lengths;
    for (int a = 1; a <= 24; ++a)
        lengths.push_back(a);
    for (int a = 31; a < 638; a += 37)
        lengths.push_back(a);
    lengths.push_back(638);
    for (const int a : lengths) {
        for (const int b : {0, 1, a / 3, a / 2, (2 * a) / 3, a - 1, a}) {
            if (b < 0 || b > a)
                continue;
            // x-major, going down and going up, drawn from either end.
            if (b < kScreenHeight) {
                result.push_back({1, 0, 1 + a, b});
                result.push_back({1, kScreenHeight - 1, 1 + a, kScreenHeight - 1 - b});
                result.push_back({1 + a, b, 1, 0});
            }
            // y-major, down and up.
            if (a < kScreenHeight && b + 1 < kScreenWidth) {
                result.push_back({1, 0, 1 + b, a});
                result.push_back({1, kScreenHeight - 1, 1 + b, kScreenHeight - 1 - a});
                result.push_back({1 + b, a, 1, 0});
            }
        }
    }
    return result;
}

TEST(RasterFastPaths, LinesOnScreenLightWhatTheClippedTraceLights)
{
    constexpr int kShift = 2;
    auto screens = std::make_unique<Screens>();
    for (const Segment& s : segments()) {
        SCOPED_TRACE("line (" + std::to_string(s.x0) + ", " + std::to_string(s.y0) + ") to (" + std::to_string(s.x1) +
                     ", " + std::to_string(s.y1) + ")");
        raster::line(screens->whole, s.x0, s.y0, s.x1, s.y1, 7);
        raster::line(screens->clipped, s.x0 - kShift, s.y0, s.x1 - kShift, s.y1, 7);
        expect_shifted_equal(*screens, kShift);
        if (HasFailure())
            return;
        raster::line(screens->whole, s.x0, s.y0, s.x1, s.y1, 0);
        raster::line(screens->clipped, s.x0 - kShift, s.y0, s.x1 - kShift, s.y1, 0);
    }
}

TEST(RasterFastPaths, CirclesOnScreenLightWhatTheCheckedTraceLights)
{
    auto screens = std::make_unique<Screens>();
    for (const int r : {0, 1, 2, 3, 5, 8, 20, 21, 55, 89, 90, 150, 239}) {
        SCOPED_TRACE("radius " + std::to_string(r));
        const int cx = r + 1;  // the bounding box starts at column 1
        const int cy = kScreenHeight / 2;
        const int shift = r + 2;  // the left half of the moved circle is off screen
        raster::circle(screens->whole, cx, cy, r, 9);
        raster::circle(screens->clipped, cx - shift, cy, r, 9);
        expect_shifted_equal(*screens, shift);
        raster::circle(screens->whole, cx, cy, r, 0);
        raster::circle(screens->clipped, cx - shift, cy, r, 0);
    }
}

}  // namespace
}  // namespace vantoli
