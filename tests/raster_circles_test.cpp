// Circles: small radii worked out by hand, clipping, and huge radii against the
// whole recurrence.

#include "services/raster.h"

#include "tests/ascii_art.h"
#include "tests/reference_drawings.h"
#include "tests/screen_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using vantoli::Colour;
using vantoli::Framebuffer;
using vantoli::kScreenHeight;
using vantoli::kScreenWidth;
using namespace vantoli::test;
namespace raster = vantoli::raster;

// Circles of radius 0 to 4 around (4, 4), worked out by hand from the midpoint rule.
TEST(RasterCircle, SmallRadiiPixelForPixel)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {0,
         ".........\n"
         ".........\n"
         ".........\n"
         ".........\n"
         "....@....\n"
         ".........\n"
         ".........\n"
         ".........\n"
         ".........\n"},
        {1,
         ".........\n"
         ".........\n"
         ".........\n"
         "....@....\n"
         "...@.@...\n"
         "....@....\n"
         ".........\n"
         ".........\n"
         ".........\n"},
        {2,
         ".........\n"
         ".........\n"
         "...@@@...\n"
         "..@...@..\n"
         "..@...@..\n"
         "..@...@..\n"
         "...@@@...\n"
         ".........\n"
         ".........\n"},
        {3,
         ".........\n"
         "...@@@...\n"
         "..@...@..\n"
         ".@.....@.\n"
         ".@.....@.\n"
         ".@.....@.\n"
         "..@...@..\n"
         "...@@@...\n"
         ".........\n"},
        {4,
         "...@@@...\n"
         ".@@...@@.\n"
         ".@.....@.\n"
         "@.......@\n"
         "@.......@\n"
         "@.......@\n"
         ".@.....@.\n"
         ".@@...@@.\n"
         "...@@@...\n"},
    };
    for (const auto& [radius, art] : cases) {
        SCOPED_TRACE("radius " + std::to_string(radius));
        auto screen = blank_screen();
        raster::circle(*screen, 4, 4, radius, kWhite);
        EXPECT_EQ(read_art(*screen, 0, 0, 9, 9), art);
        EXPECT_EQ(lit_pixels(*screen).size(), static_cast<std::size_t>(std::count(art.begin(), art.end(), '@')));
    }
}

// A circle around the top-left corner keeps only its on-screen quarter.
TEST(RasterCircle, ClippedAtTheCorner)
{
    auto screen = blank_screen();
    raster::circle(*screen, 0, 0, 2, kWhite);
    EXPECT_EQ(read_art(*screen, 0, 0, 4, 4),
              "..@.\n"
              "..@.\n"
              "@@..\n"
              "....\n");
    EXPECT_EQ(lit_pixels(*screen).size(), 4u);
}

struct HugeCircle {
    std::int64_t r, cx, cy;
};

// Centres that put the top arc, the side arc and the octant boundary (where the
// recurrence's v falls fastest) across the screen, for every radius from just
// below 4096 to 6000.
std::vector<HugeCircle> arcs_across_the_screen()
{
    std::vector<HugeCircle> circles;
    for (std::int64_t r = 4090; r <= 6000; ++r) {
        const auto diagonal = static_cast<std::int64_t>(std::llround(static_cast<double>(r) / std::sqrt(2.0)));
        circles.push_back({r, 320, 240 + r - 5});                   // the top arc crosses the screen
        circles.push_back({r, 320 - r + 3, 240});                   // the right-hand arc
        circles.push_back({r, 320 - diagonal, 240 - diagonal});     // the lower-right octant boundary
        circles.push_back({r, 639 + diagonal - 2, -diagonal + 7});  // the lower-left one, near a corner
    }
    return circles;
}

// Random huge circles whose ring passes through a random point on or near the
// screen, and a few with their centre on or near the screen.
std::vector<HugeCircle> random_huge_circles()
{
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::int64_t> radius(4097, 200000);
    std::uniform_int_distribution<std::int64_t> screen_x(-20, kScreenWidth + 20);
    std::uniform_int_distribution<std::int64_t> screen_y(-20, kScreenHeight + 20);
    std::uniform_real_distribution<double> angle(0.0, 2 * 3.14159265358979);
    std::vector<HugeCircle> circles;
    for (int trial = 0; trial < 150; ++trial) {
        const std::int64_t r = trial < 140 ? radius(random) : 4097 + trial;
        const double theta = angle(random);
        std::int64_t cx = screen_x(random);
        std::int64_t cy = screen_y(random);
        if (trial < 140) {
            cx -= std::llround(static_cast<double>(r) * std::cos(theta));
            cy -= std::llround(static_cast<double>(r) * std::sin(theta));
        }
        circles.push_back({r, cx, cy});
    }
    return circles;
}

// Radii of millions, where squares pass 2^40 and the integer square root the
// trace starts from must be exact.
std::vector<HugeCircle> radii_of_millions()
{
    std::vector<HugeCircle> circles;
    for (const std::int64_t r : {std::int64_t{1} << 20, (std::int64_t{1} << 24) - 3}) {
        const auto diagonal = static_cast<std::int64_t>(std::llround(static_cast<double>(r) / std::sqrt(2.0)));
        circles.push_back({r, 320, 240 + r - 5});
        circles.push_back({r, 320 - diagonal, 240 - diagonal});
        circles.push_back({r, -r + 600, 479 - 3});
    }
    return circles;
}

// Above radius 4096 the circle is traced only where it can reach the screen; it
// must light exactly what the whole recurrence lights.
TEST(RasterCircle, HugeRadiiLightWhatTheWholeRecurrenceLights)
{
    struct HugeCase {
        const char* name;
        std::vector<HugeCircle> circles;
        bool check_each_reaches_the_screen;  // so that an empty screen cannot pass for a match
    };
    const HugeCase cases[] = {
        {"arcs across the screen", arcs_across_the_screen(), false},
        {"random rings through the screen", random_huge_circles(), false},
        {"radii of millions", radii_of_millions(), true},
    };
    auto actual = blank_screen();
    auto expected = blank_screen();
    for (const HugeCase& test : cases) {
        SCOPED_TRACE(test.name);
        for (const auto& [r, cx, cy] : test.circles) {
            actual->pixels.fill(kBlack);
            expected->pixels.fill(kBlack);
            raster::circle(*actual, cx, cy, r, kWhite);
            vantoli::reference::circle(*expected, cx, cy, r, kWhite);
            if (test.check_each_reaches_the_screen) {
                ASSERT_FALSE(lit_pixels(*expected).empty()) << "radius " << r << " centre (" << cx << ", " << cy << ")";
            }
            ASSERT_TRUE(actual->pixels == expected->pixels) << "radius " << r << " centre (" << cx << ", " << cy << ")";
        }
    }
}

// The largest radius the display can pass, with its ring across the screen,
// finishes at once (tracing the whole circle would take seconds).
TEST(RasterCircle, LargestRadiusFinishes)
{
    constexpr std::int64_t r = raster::kCoordinateLimit;
    auto screen = blank_screen();
    const auto start = std::chrono::steady_clock::now();
    raster::circle(*screen, 320, r + 10, r, kWhite);  // the top arc lies on row 10 around x = 320
    raster::circle(*screen, -r, -r, r, kWhite);
    raster::circle(*screen, 320, 240, r, kWhite);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(screen->at(320, 10), kWhite);
    EXPECT_EQ(screen->at(320, 11), kBlack);
}

}  // namespace
