// Lines: the rule's pixels in every direction, clipping at the screen's edges,
// and batches of lines.

#include "services/raster.h"

#include "tests/ascii_art.h"
#include "tests/reference_drawings.h"
#include "tests/screen_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vantoli::Colour;
using vantoli::Framebuffer;
using vantoli::kScreenHeight;
using vantoli::kScreenWidth;
using namespace vantoli::test;
namespace raster = vantoli::raster;

std::vector<Pixel> sorted(std::vector<Pixel> pixels)
{
    std::sort(pixels.begin(), pixels.end());
    return pixels;
}

// The on-screen pixels of the line from (x0, y0) to (x1, y1), straight from the rule.
std::vector<Pixel> rule_line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
{
    auto screen = blank_screen();
    vantoli::reference::line(*screen, x0, y0, x1, y1, kWhite);
    return lit_pixels(*screen);
}

struct LineCase {
    const char* name;
    std::int64_t x0, y0, x1, y1;
    std::vector<Pixel> expected;
};

// Each line lights exactly its expected pixels, whichever end it is drawn from.
void expect_lines_from_both_ends(const std::vector<LineCase>& cases)
{
    for (const LineCase& line : cases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(line.name) + (reversed ? ", drawn from its far end" : ""));
            auto screen = blank_screen();
            if (reversed)
                raster::line(*screen, line.x1, line.y1, line.x0, line.y0, kWhite);
            else
                raster::line(*screen, line.x0, line.y0, line.x1, line.y1, kWhite);
            EXPECT_EQ(lit_pixels(*screen), sorted(line.expected));
        }
    }
}

// Lines in all eight directions, worked out by hand from the rule; each appears
// from both ends, since tracing always starts at the smaller x.
TEST(RasterLine, LightsThePixelsOfTheRuleInEveryDirection)
{
    const std::vector<LineCase> cases = {
        {"the worked example", 0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"gentle, rising to the left", 0, 1, 4, 0, {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        // The other axis steps once j*b/a reaches 1/4, not 1/2: (1,0) stays, (2,1) steps.
        {"very gentle", 0, 0, 7, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
        {"two over five", 0, 0, 5, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        // At j = 6, j*b/a + 3/4 is exactly 3.
        {"three over eight", 0, 0, 8, 3, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 3}}},
        {"three over eight, rising",
         0,
         3,
         8,
         0,
         {{0, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 1}, {5, 1}, {6, 0}, {7, 0}, {8, 0}}},
        {"steep, falling", 0, 0, 1, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {"steep, rising", 0, 4, 1, 0, {{0, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}}},
        {"steep, three over eight",
         0,
         0,
         3,
         8,
         {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}, {3, 7}, {3, 8}}},
        {"steep, rising, three over eight",
         0,
         8,
         3,
         0,
         {{0, 8}, {1, 7}, {1, 6}, {1, 5}, {2, 4}, {2, 3}, {3, 2}, {3, 1}, {3, 0}}},
        {"diagonal, falling", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"diagonal, rising", 0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {"horizontal", 2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        {"vertical", 3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {"zero length", 5, 5, 5, 5, {{5, 5}}},
    };
    expect_lines_from_both_ends(cases);
}

// A line drawn as ASCII art, to show the shape of the three-over-eight case.
TEST(RasterLine, ThreeOverEightAsArt)
{
    auto screen = blank_screen();
    raster::line(*screen, 1, 1, 9, 4, kWhite);
    EXPECT_EQ(read_art(*screen, 0, 0, 11, 6),
              "...........\n"
              ".@.........\n"
              "..@@@......\n"
              ".....@@....\n"
              ".......@@@.\n"
              "...........\n");
}

// A line partly off screen lights exactly the on-screen pixels of the whole
// line, at every edge: clipping never restarts the line at the edge.
TEST(RasterLine, ClipsToTheOnScreenPixelsOfTheWholeLine)
{
    const std::vector<LineCase> cases = {
        {"across the left edge", -2, 0, 2, 1, {{0, 1}, {1, 1}, {2, 1}}},
        {"across the right edge", 637, 5, 641, 6, {{637, 5}, {638, 6}, {639, 6}}},
        {"across the top edge", 3, -2, 4, 2, {{4, 0}, {4, 1}, {4, 2}}},
        {"across the bottom edge", 5, 477, 6, 481, {{5, 477}, {6, 478}, {6, 479}}},
        {"rising across the bottom edge", 5, 482, 6, 478, {{6, 479}, {6, 478}}},
        {"in at the top-left corner", -3, -1, 5, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}}},
        {"past the corner without touching", -5, 3, 3, -5, {}},
        {"wholly left", -10, -10, -1, -1, {}},
        {"wholly right", 700, 10, 800, 20, {}},
        {"wholly above", 10, -5, 20, -1, {}},
        {"wholly below", 10, 480, 10, 900, {}},
    };
    expect_lines_from_both_ends(cases);
}

// Lines far longer than the screen: across it whole, and diagonally from corner to
// corner of the coordinate range.
TEST(RasterLine, LongLinesLightOnlyTheirOnScreenPart)
{
    constexpr std::int64_t limit = raster::kCoordinateLimit;
    {
        SCOPED_TRACE("row 7 from far left to far right");
        auto screen = blank_screen();
        raster::line(*screen, -limit, 7, limit, 7, kWhite);
        std::vector<Pixel> row;
        for (int x = 0; x < kScreenWidth; ++x)
            row.emplace_back(x, 7);
        EXPECT_EQ(lit_pixels(*screen), row);
    }
    {
        SCOPED_TRACE("the main diagonal of the whole coordinate range");
        auto screen = blank_screen();
        raster::line(*screen, limit, limit, -limit, -limit, kWhite);
        std::vector<Pixel> diagonal;
        for (int k = 0; k < kScreenHeight; ++k)
            diagonal.emplace_back(k, k);
        EXPECT_EQ(lit_pixels(*screen), diagonal);
    }
}

// Random lines, many of them clipped, agree with the rule pixel for pixel, and
// do so whichever end they are drawn from.
TEST(RasterLine, RandomLinesFollowTheRuleFromEitherEnd)
{
    std::mt19937_64 random(20260101);
    std::uniform_int_distribution<std::int64_t> near_x(-700, 1340);
    std::uniform_int_distribution<std::int64_t> near_y(-500, 980);
    std::uniform_int_distribution<std::int64_t> far(-raster::kCoordinateLimit, raster::kCoordinateLimit);
    for (int trial = 0; trial < 600; ++trial) {
        std::int64_t x0 = near_x(random), y0 = near_y(random), x1 = near_x(random), y1 = near_y(random);
        if (trial % 5 == 4) {
            x0 = far(random);
            y1 = far(random);
        }
        std::ostringstream trace;
        trace << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
        SCOPED_TRACE(trace.str());
        const std::vector<Pixel> expected = rule_line(x0, y0, x1, y1);
        auto forward = blank_screen();
        raster::line(*forward, x0, y0, x1, y1, kWhite);
        ASSERT_EQ(lit_pixels(*forward), expected);
        auto backward = blank_screen();
        raster::line(*backward, x1, y1, x0, y0, kWhite);
        ASSERT_EQ(lit_pixels(*backward), expected);
    }
}

// A batch may draw lines of one colour in any order, but must leave every pixel
// as the same lines drawn one after another do, and trace as many steps.
TEST(RasterLines, ABatchLightsWhatItsLinesLightOneAfterAnother)
{
    std::mt19937_64 random(20261224);
    const auto coordinate = [&random](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    // Segments of a globe's lengths, 0 to 40 pixels, chained end to end.
    const auto chain = [&](std::size_t count, Colour colour) {
        std::vector<raster::Line> batch;
        std::int64_t x = 320, y = 240;
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t to_x = std::clamp<std::int64_t>(x + coordinate(-40, 40), 0, kScreenWidth - 1);
            const std::int64_t to_y = std::clamp<std::int64_t>(y + coordinate(-40, 40), 0, kScreenHeight - 1);
            batch.push_back({x, y, to_x, to_y, colour});
            x = to_x;
            y = to_y;
        }
        return batch;
    };
    struct BatchCase {
        std::string name;
        std::vector<raster::Line> batch;
    };
    std::vector<BatchCase> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"a globe's worth in one colour", chain(496, 5)});
    cases.push_back({"more lines of one colour than one sort takes", chain(1300, 6)});
    {
        // Points, lines longer than any globe's, and lines with an end off screen
        // among ordinary ones.
        std::vector<raster::Line> batch = chain(100, 9);
        batch.insert(batch.begin() + 10, {17, 17, 17, 17, 9});
        batch.insert(batch.begin() + 20, {0, 0, 639, 479, 9});
        batch.insert(batch.begin() + 30, {5, 470, 600, 3, 9});
        batch.insert(batch.begin() + 40, {-50, 100, 700, 130, 9});
        batch.insert(batch.begin() + 50, {300, -raster::kCoordinateLimit, 310, raster::kCoordinateLimit, 9});
        batch.insert(batch.begin() + 60, {-10, -10, -5, -20, 9});
        cases.push_back({"points, long lines and clipped lines", batch});
    }
    {
        // Crossing lines whose colours alternate: the later colour must win at
        // every crossing, so no line may move past one of another colour.
        std::vector<raster::Line> batch;
        for (int i = 0; i < 300; ++i) {
            const auto colour = static_cast<Colour>(1 + i % 3);
            if (i % 2 == 0)
                batch.push_back({100, 100 + i % 50, 200, 150 - i % 50, colour});
            else
                batch.push_back({150 - i % 50, 80, 100 + i % 50, 170, colour});
        }
        const std::vector<raster::Line> two_colours = chain(200, 0);
        for (std::size_t i = 0; i < two_colours.size(); ++i) {
            raster::Line line = two_colours[i];
            line.colour = static_cast<Colour>(i / 7 % 2 == 0 ? 12 : 13);
            batch.push_back(line);
        }
        cases.push_back({"overlapping lines of several colours", batch});
    }
    for (const BatchCase& test : cases) {
        SCOPED_TRACE(test.name);
        auto one_by_one = blank_screen(1);
        std::int64_t expected_steps = 0;
        for (const raster::Line& line : test.batch)
            expected_steps += raster::line(*one_by_one, line.x0, line.y0, line.x1, line.y1, line.colour);
        auto batched = blank_screen(1);
        EXPECT_EQ(raster::lines(*batched, test.batch), expected_steps);
        const auto differing =
            std::inner_product(batched->pixels.begin(), batched->pixels.end(), one_by_one->pixels.begin(),
                               std::size_t{0}, std::plus<>(), std::not_equal_to<>());
        EXPECT_EQ(differing, 0u) << "pixels unlike the lines drawn one after another";
    }
}

// A batch of one colour wholly on screen, drawn with no clipping test, lights
// what the rule lights for its lines and traces as many steps, up to the screen's
// edges and corners.
TEST(RasterLines, AnUnclippedBatchLightsWhatTheRuleLights)
{
    std::mt19937_64 random(20270104);
    const auto coordinate = [&random](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    // Segments of a globe's lengths, 0 to 40 pixels, chained end to end.
    const auto chain = [&](std::size_t count) {
        std::vector<raster::Line> batch;
        std::int64_t x = 320, y = 240;
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t to_x = std::clamp<std::int64_t>(x + coordinate(-40, 40), 0, kScreenWidth - 1);
            const std::int64_t to_y = std::clamp<std::int64_t>(y + coordinate(-40, 40), 0, kScreenHeight - 1);
            batch.push_back({x, y, to_x, to_y, 14});
            x = to_x;
            y = to_y;
        }
        return batch;
    };
    constexpr std::int64_t kRight = kScreenWidth - 1;
    constexpr std::int64_t kBottom = kScreenHeight - 1;
    struct BatchCase {
        std::string name;
        std::vector<raster::Line> batch;
    };
    const std::vector<BatchCase> cases = {
        {"a globe's worth", chain(496)},
        {"as many as one batch holds", chain(512)},
        {"the edges, the diagonals and the corners",
         {{0, 0, kRight, 0, 14},
          {kRight, 0, kRight, kBottom, 14},
          {kRight, kBottom, 0, kBottom, 14},
          {0, kBottom, 0, 0, 14},
          {0, 0, kRight, kBottom, 14},
          {0, kBottom, kRight, 0, 14},
          {0, 0, 0, 0, 14},
          {kRight, kBottom, kRight, kBottom, 14},
          {kRight, 1, kRight - 40, 2, 14},
          {1, kBottom, 2, kBottom - 40, 14}}},
    };
    for (const BatchCase& test : cases) {
        SCOPED_TRACE(test.name);
        auto by_rule = blank_screen();
        std::int64_t expected_steps = 0;
        for (const raster::Line& line : test.batch) {
            vantoli::reference::line(*by_rule, line.x0, line.y0, line.x1, line.y1, line.colour);
            expected_steps += std::max(std::abs(line.x1 - line.x0), std::abs(line.y1 - line.y0)) + 1;
        }
        auto batched = blank_screen();
        EXPECT_EQ(raster::unclipped_lines(*batched, test.batch), expected_steps);
        EXPECT_EQ(lit_pixels(*batched), lit_pixels(*by_rule));
    }
}

}  // namespace
