#include "services/raster.h"

#include "tests/ascii_art.h"
#include "tests/reference_drawings.h"
#include "tests/screen_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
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

// A framebuffer is 300 KiB: too large for the stack of every test.
std::unique_ptr<Framebuffer> blank_screen(Colour colour = kBlack)
{
    auto screen = std::make_unique<Framebuffer>();
    screen->pixels.fill(colour);
    return screen;
}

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

// Above radius 4096 the circle is traced only where it can reach the screen; it
// must light exactly what the whole recurrence lights. Centres put the top arc,
// the side arc and the octant boundary (where the recurrence's v falls fastest)
// across the screen.
TEST(RasterCircle, HugeRadiiLightWhatTheWholeRecurrenceLights)
{
    auto actual = blank_screen();
    auto expected = blank_screen();
    for (std::int64_t r = 4090; r <= 6000; ++r) {
        const auto diagonal = static_cast<std::int64_t>(std::llround(static_cast<double>(r) / std::sqrt(2.0)));
        const Pixel centres[] = {
            {320, 240 + r - 5},                   // the top arc crosses the screen
            {320 - r + 3, 240},                   // the right-hand arc
            {320 - diagonal, 240 - diagonal},     // the lower-right octant boundary
            {639 + diagonal - 2, -diagonal + 7},  // the lower-left one, near a corner
        };
        for (const auto& [cx, cy] : centres) {
            actual->pixels.fill(kBlack);
            expected->pixels.fill(kBlack);
            raster::circle(*actual, cx, cy, r, kWhite);
            vantoli::reference::circle(*expected, cx, cy, r, kWhite);
            ASSERT_TRUE(actual->pixels == expected->pixels) << "radius " << r << " centre (" << cx << ", " << cy << ")";
        }
    }
}

// Random huge circles whose ring passes through a random point of the screen, and
// a few with their centre on or near the screen.
TEST(RasterCircle, RandomHugeCirclesLightWhatTheWholeRecurrenceLights)
{
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::int64_t> radius(4097, 200000);
    std::uniform_int_distribution<std::int64_t> screen_x(-20, kScreenWidth + 20);
    std::uniform_int_distribution<std::int64_t> screen_y(-20, kScreenHeight + 20);
    std::uniform_real_distribution<double> angle(0.0, 2 * 3.14159265358979);
    auto actual = blank_screen();
    auto expected = blank_screen();
    for (int trial = 0; trial < 150; ++trial) {
        const std::int64_t r = trial < 140 ? radius(random) : 4097 + trial;
        const double theta = angle(random);
        std::int64_t cx = screen_x(random);
        std::int64_t cy = screen_y(random);
        if (trial < 140) {
            cx -= std::llround(static_cast<double>(r) * std::cos(theta));
            cy -= std::llround(static_cast<double>(r) * std::sin(theta));
        }
        actual->pixels.fill(kBlack);
        expected->pixels.fill(kBlack);
        raster::circle(*actual, cx, cy, r, kWhite);
        vantoli::reference::circle(*expected, cx, cy, r, kWhite);
        ASSERT_TRUE(actual->pixels == expected->pixels) << "radius " << r << " centre (" << cx << ", " << cy << ")";
    }
}

// Radii of millions, where squares pass 2^40 and the integer square root the
// trace starts from must be exact.
TEST(RasterCircle, VeryLargeRadiiLightWhatTheWholeRecurrenceLights)
{
    auto actual = blank_screen();
    auto expected = blank_screen();
    for (const std::int64_t r : {std::int64_t{1} << 20, (std::int64_t{1} << 24) - 3}) {
        const auto diagonal = static_cast<std::int64_t>(std::llround(static_cast<double>(r) / std::sqrt(2.0)));
        const Pixel centres[] = {{320, 240 + r - 5}, {320 - diagonal, 240 - diagonal}, {-r + 600, 479 - 3}};
        for (const auto& [cx, cy] : centres) {
            actual->pixels.fill(kBlack);
            expected->pixels.fill(kBlack);
            raster::circle(*actual, cx, cy, r, kWhite);
            vantoli::reference::circle(*expected, cx, cy, r, kWhite);
            EXPECT_FALSE(lit_pixels(*expected).empty());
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

// The pixels a fill seeded at the centre of a ring must paint: on each row the
// ring touches, everything from its leftmost to its rightmost pixel.
std::unique_ptr<Framebuffer> expected_disc(std::int64_t cx, std::int64_t cy, std::int64_t r, Colour colour)
{
    auto screen = blank_screen();
    const auto rows = vantoli::reference::circle_rows(cx, cy, r);
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::int64_t x = rows[row].first; x <= rows[row].second; ++x)
            vantoli::reference::put(*screen, x, cy - r + static_cast<std::int64_t>(row), colour);
    return screen;
}

// How many pixels differ between two screens.
std::size_t changed_pixels(const Framebuffer& before, const Framebuffer& after)
{
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.pixels.size(); ++i)
        changed += before.pixels[i] != after.pixels[i] ? 1 : 0;
    return changed;
}

}  // namespace

namespace vantoli::raster {

void PrintTo(Filler::RowCode code, std::ostream* out)
{
    *out << (code == Filler::RowCode::portable ? "portable" : "fastest");
}

}  // namespace vantoli::raster

namespace {

// Every fill test runs with each row code: the vector one where this processor
// has it (and the portable one again where it has not), and the portable one.
class RasterFill : public ::testing::TestWithParam<raster::Filler::RowCode> {
protected:
    static raster::Filler make_filler(std::size_t capacity = raster::Filler::kScreenCapacity)
    {
        return raster::Filler(capacity, GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(RowCodes, RasterFill,
                         ::testing::Values(raster::Filler::RowCode::fastest, raster::Filler::RowCode::portable),
                         [](const ::testing::TestParamInfo<raster::Filler::RowCode>& info) {
                             return info.param == raster::Filler::RowCode::portable ? "portable" : "fastest";
                         });

// The fastest row code is the vector one exactly where the processor has it.
TEST(RasterFillRowCode, FastestIsTheVectorCodeWhereAvailable)
{
    EXPECT_EQ(raster::Filler().uses_vector_rows(), raster::Filler::vector_rows_available());
    EXPECT_FALSE(raster::Filler(raster::Filler::kScreenCapacity, raster::Filler::RowCode::portable).uses_vector_rows());
}

// A fill seeded at the centre of a circle in its border colour paints exactly the
// disc, and reports each pixel it painted once, for every radius up to 300, also where the screen's edges clip the
// circle.
TEST_P(RasterFill, StaysInsideACircleOfItsBorderColour)
{
    const Pixel centres[] = {{320, 240}, {0, 0}, {639, 479}, {3, 200}, {600, 470}, {150, 1}};
    auto screen = blank_screen();
    raster::Filler filler = make_filler();
    for (std::int64_t r = 1; r <= 300; ++r) {
        for (const auto& [cx, cy] : centres) {
            screen->pixels.fill(kBlack);
            raster::circle(*screen, cx, cy, r, 8);
            const auto before = std::make_unique<Framebuffer>(*screen);
            const bool finished = filler.fill(*screen, cx, cy, 8, 8);
            ASSERT_TRUE(finished);
            ASSERT_TRUE(screen->pixels == expected_disc(cx, cy, r, 8)->pixels)
                << "radius " << r << " centre (" << cx << ", " << cy << ")";
            ASSERT_EQ(filler.painted(), changed_pixels(*before, *screen))
                << "radius " << r << " centre (" << cx << ", " << cy << ")";
        }
    }
}

struct FillCase {
    const char* name;
    std::string before;
    int seed_x, seed_y;  // within the picture
    Colour fill, border;
    std::string after;
};

// Fills of small pictures set at (100, 100) on a screen of the border colour,
// worked out by hand: 4-connectivity, the pre-coloured-run rule, fills that must
// turn back on themselves, and a fill in its own border colour.
TEST_P(RasterFill, SmallPictures)
{
    const std::vector<FillCase> cases = {
        {"no leak through a diagonal gap",
         "######\n"
         "#..###\n"
         "#..###\n"
         "###..#\n"
         "###..#\n"
         "######\n",
         1, 1, kFillColour, kBorderColour,
         "######\n"
         "#oo###\n"
         "#oo###\n"
         "###..#\n"
         "###..#\n"
         "######\n"},
        {"a run wholly of the fill colour below the seed's row passes nothing on",
         "#######\n"
         "#.....#\n"
         "###o###\n"
         "#.....#\n"
         "#######\n",
         1, 1, kFillColour, kBorderColour,
         "#######\n"
         "#ooooo#\n"
         "###o###\n"
         "#.....#\n"
         "#######\n"},
        {"nor above it",
         "#######\n"
         "#.....#\n"
         "###o###\n"
         "#.....#\n"
         "#######\n",
         5, 3, kFillColour, kBorderColour,
         "#######\n"
         "#.....#\n"
         "###o###\n"
         "#ooooo#\n"
         "#######\n"},
        {"the blocked part is reached by another way",
         "#########\n"
         "#.......#\n"
         "###o###.#\n"
         "#.......#\n"
         "#########\n",
         1, 1, kFillColour, kBorderColour,
         "#########\n"
         "#ooooooo#\n"
         "###o###o#\n"
         "#ooooooo#\n"
         "#########\n"},
        {"the seed's own row passes the fill on even if wholly of the fill colour",
         "#######\n"
         "#ooooo#\n"
         "###.###\n"
         "#.....#\n"
         "#######\n",
         2, 1, kFillColour, kBorderColour,
         "#######\n"
         "#ooooo#\n"
         "###o###\n"
         "#ooooo#\n"
         "#######\n"},
        {"a pocket reached only through a run of the seed's row already of the fill colour",
         "#########\n"
         "#####..##\n"
         "#..##ooo#\n"
         "#.......#\n"
         "#########\n",
         1, 2, kFillColour, kBorderColour,
         "#########\n"
         "#####oo##\n"
         "#oo##ooo#\n"
         "#ooooooo#\n"
         "#########\n"},
        {"and the same pocket below the seed's row",
         "#########\n"
         "#.......#\n"
         "#..##ooo#\n"
         "#####..##\n"
         "#########\n",
         1, 2, kFillColour, kBorderColour,
         "#########\n"
         "#ooooooo#\n"
         "#oo##ooo#\n"
         "#####oo##\n"
         "#########\n"},
        {"a seed's row of several runs already of the fill colour finishes",
         "###########\n"
         "#.........#\n"
         "#o#o#.#o#o#\n"
         "#.........#\n"
         "###########\n",
         5, 2, kFillColour, kBorderColour,
         "###########\n"
         "#ooooooooo#\n"
         "#o#o#o#o#o#\n"
         "#ooooooooo#\n"
         "###########\n"},
        {"a run only partly of the fill colour passes it on",
         "#######\n"
         "#.....#\n"
         "##o.o##\n"
         "#.....#\n"
         "#######\n",
         1, 1, kFillColour, kBorderColour,
         "#######\n"
         "#ooooo#\n"
         "##ooo##\n"
         "#ooooo#\n"
         "#######\n"},
        {"a serpentine that turns back up and down",
         "#########\n"
         "#.#...#.#\n"
         "#.#.#.#.#\n"
         "#.#.#.#.#\n"
         "#...#...#\n"
         "#########\n",
         1, 1, kFillColour, kBorderColour,
         "#########\n"
         "#o#ooo#o#\n"
         "#o#o#o#o#\n"
         "#o#o#o#o#\n"
         "#ooo#ooo#\n"
         "#########\n"},
        {"a comb reached only through its back",
         "#########\n"
         "#.#.#.#.#\n"
         "#.#.#.#.#\n"
         "#.......#\n"
         "#########\n",
         7, 1, kFillColour, kBorderColour,
         "#########\n"
         "#o#o#o#o#\n"
         "#o#o#o#o#\n"
         "#ooooooo#\n"
         "#########\n"},
        {"other colours inside do not stop the fill",
         "#######\n"
         "#.+.@.#\n"
         "#+@.+.#\n"
         "#..+..#\n"
         "#######\n",
         3, 2, kFillColour, kBorderColour,
         "#######\n"
         "#ooooo#\n"
         "#ooooo#\n"
         "#ooooo#\n"
         "#######\n"},
        {"fill in the border colour, over every other colour",
         "#######\n"
         "#.+.o.#\n"
         "#+#...#\n"
         "#..+..#\n"
         "#######\n",
         3, 3, kBorderColour, kBorderColour,
         "#######\n"
         "#######\n"
         "#######\n"
         "#######\n"
         "#######\n"},
        {"a seed of the border colour paints nothing",
         "#####\n"
         "#...#\n"
         "#.#.#\n"
         "#...#\n"
         "#####\n",
         2, 2, kFillColour, kBorderColour,
         "#####\n"
         "#...#\n"
         "#.#.#\n"
         "#...#\n"
         "#####\n"},
    };
    for (const FillCase& fill : cases) {
        SCOPED_TRACE(fill.name);
        auto screen = blank_screen(kBorderColour);
        paint_art(*screen, 100, 100, fill.before);
        auto expected = blank_screen(kBorderColour);
        paint_art(*expected, 100, 100, fill.after);
        raster::Filler filler = make_filler();
        EXPECT_TRUE(filler.fill(*screen, 100 + fill.seed_x, 100 + fill.seed_y, fill.fill, fill.border));
        const int width = static_cast<int>(fill.after.find('\n'));
        const int height = static_cast<int>(std::count(fill.after.begin(), fill.after.end(), '\n'));
        EXPECT_EQ(read_art(*screen, 100, 100, width, height), fill.after);
        EXPECT_TRUE(screen->pixels == expected->pixels) << "pixels outside the picture changed";
    }
}

// The screen's edges bound a fill like border pixels do.
TEST_P(RasterFill, TheScreenEdgesBoundIt)
{
    const std::vector<std::pair<Pixel, std::string>> corners = {
        {{0, 0}, "oo#\noo#\n###\n"},
        {{kScreenWidth - 3, 0}, "#oo\n#oo\n###\n"},
        {{0, kScreenHeight - 3}, "###\noo#\noo#\n"},
        {{kScreenWidth - 3, kScreenHeight - 3}, "###\n#oo\n#oo\n"},
    };
    for (const auto& [corner, after] : corners) {
        SCOPED_TRACE("picture at (" + std::to_string(corner.first) + ", " + std::to_string(corner.second) + ")");
        std::string before = after;
        std::replace(before.begin(), before.end(), 'o', '.');
        auto screen = blank_screen(kBorderColour);
        paint_art(*screen, static_cast<int>(corner.first), static_cast<int>(corner.second), before);
        const std::int64_t seed_x = corner.first == 0 ? 0 : kScreenWidth - 1;
        const std::int64_t seed_y = corner.second == 0 ? 0 : kScreenHeight - 1;
        raster::Filler filler = make_filler();
        EXPECT_TRUE(filler.fill(*screen, seed_x, seed_y, kFillColour, kBorderColour));
        EXPECT_EQ(read_art(*screen, static_cast<int>(corner.first), static_cast<int>(corner.second), 3, 3), after);
    }
}

// A seed off screen paints nothing, even next to an open screen.
TEST_P(RasterFill, SeedOffScreenPaintsNothing)
{
    constexpr std::int64_t limit = raster::kCoordinateLimit;
    const Pixel seeds[] = {
        {-1, 0},    {0, -1},     {kScreenWidth, 0}, {0, kScreenHeight}, {-1, -1}, {kScreenWidth, kScreenHeight},
        {limit, 5}, {5, -limit}, {-limit, -limit}};
    raster::Filler filler = make_filler();
    for (const auto& [x, y] : seeds) {
        SCOPED_TRACE("seed (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        auto screen = blank_screen();
        const bool finished = filler.fill(*screen, x, y, kFillColour, kBorderColour);
        EXPECT_TRUE(finished);
        EXPECT_EQ(filler.painted(), 0u);
        EXPECT_TRUE(lit_pixels(*screen).empty());
    }
}

// A blank screen fills whole from any seed.
TEST_P(RasterFill, FullScreen)
{
    const Pixel seeds[] = {{0, 0}, {639, 479}, {320, 240}, {639, 0}, {17, 400}};
    raster::Filler filler = make_filler();
    for (const auto& [x, y] : seeds) {
        SCOPED_TRACE("seed (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        auto screen = blank_screen();
        const bool finished = filler.fill(*screen, x, y, kFillColour, kBorderColour);
        EXPECT_TRUE(finished);
        EXPECT_EQ(filler.painted(), std::size_t{kScreenWidth} * kScreenHeight);
        EXPECT_TRUE(
            std::all_of(screen->pixels.begin(), screen->pixels.end(), [](Colour c) { return c == kFillColour; }));
    }
}

// Whole-screen patterns that leave the most runs pending fill exactly the
// 4-connected region with the default work list, which never runs out.
TEST_P(RasterFill, WholeScreenPatternsNeverExhaustTheDefaultWorkList)
{
    struct Pattern {
        const char* name;
        bool (*is_border)(int x, int y);
    };
    const Pattern patterns[] = {
        {"rows of single-pixel teeth", [](int x, int y) { return y % 2 == 1 && x % 2 == 1; }},
        {"walls with a gap every fourth row", [](int x, int y) { return x % 2 == 1 && y % 4 != 0; }},
        {"floors with a gap every fourth column", [](int x, int y) { return y % 2 == 1 && x % 4 != 0; }},
        {"bricks three wide", [](int x, int y) { return (x + 2 * (y % 2)) % 4 == 3; }},
        {"serpentine rows", [](int x, int y) { return y % 2 == 1 && x != ((y / 2) % 2 == 0 ? 639 : 0); }},
        {"serpentine columns", [](int x, int y) { return x % 2 == 1 && y != ((x / 2) % 2 == 0 ? 479 : 0); }},
        {"a diagonal staircase", [](int x, int y) { return (x + y) % 3 == 0 && x + y != 0; }},
    };
    raster::Filler filler = make_filler();
    for (const Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        auto screen = blank_screen();
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (pattern.is_border(x, y))
                    screen->pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = kBorderColour;
        auto expected = std::make_unique<Framebuffer>(*screen);
        vantoli::reference::fill(*expected, 0, 0, kFillColour, kBorderColour);
        EXPECT_TRUE(filler.fill(*screen, 0, 0, kFillColour, kBorderColour));
        EXPECT_TRUE(screen->pixels == expected->pixels);
    }
}

// Random mazes of border pixels (sparse ones too, whose runs are long) fill
// exactly their 4-connected region, also when
// the seed's row is strewn with pixels of the fill colour (its runs pass the fill
// on whatever they hold), and count each painted pixel once.
TEST_P(RasterFill, RandomMazesFillTheir4ConnectedRegion)
{
    std::mt19937 random(7);
    raster::Filler filler = make_filler();
    for (const bool strewn_seed_row : {false, true}) {
        for (const int percent : {2, 20, 35, 45, 55}) {
            for (int trial = 0; trial < 3; ++trial) {
                SCOPED_TRACE(std::to_string(percent) + "% border, trial " + std::to_string(trial) +
                             (strewn_seed_row ? ", fill colour strewn over the seed's row" : ""));
                std::uniform_int_distribution<int> roll(0, 99);
                auto screen = blank_screen();
                for (Colour& pixel : screen->pixels)
                    pixel = roll(random) < percent ? kBorderColour : (roll(random) < 10 ? kOtherColour : kBlack);
                const int seed_x = static_cast<int>(random() % kScreenWidth);
                const int seed_y = static_cast<int>(random() % kScreenHeight);
                if (strewn_seed_row)
                    for (Colour& pixel : screen->row(seed_y))
                        if (pixel != kBorderColour && roll(random) < 60)
                            pixel = kFillColour;
                const auto before = std::make_unique<Framebuffer>(*screen);
                auto expected = std::make_unique<Framebuffer>(*screen);
                vantoli::reference::fill(*expected, seed_x, seed_y, kFillColour, kBorderColour);
                const bool finished = filler.fill(*screen, seed_x, seed_y, kFillColour, kBorderColour);
                EXPECT_TRUE(finished);
                EXPECT_TRUE(screen->pixels == expected->pixels);
                if (!strewn_seed_row) {
                    EXPECT_EQ(filler.painted(), changed_pixels(*before, *screen));
                }
            }
        }
    }
}

// A fill in its own border colour (as every fill of the demo is) follows rows of
// one run within the parent's columns in a loop of its own and hands any other
// row to the general one: shapes whose rows widen to the left, to the right or
// both ways, split in two, or hold holes, and random mazes, each fill exactly
// its 4-connected region and counts each pixel once.
TEST_P(RasterFill, FillsInTheirBorderColourPaintTheir4ConnectedRegion)
{
    struct Shape {
        const char* name;
        Pixel seed;
        bool (*is_border)(int x, int y);
    };
    const Shape shapes[] = {
        {"an hourglass, narrowest at the seed's row",
         {320, 240},
         [](int x, int y) { return std::abs(x - 320) > std::abs(y - 240) / 2 + 3 || std::abs(y - 240) > 200; }},
        {"a wedge widening to the right",
         {300, 240},
         [](int x, int y) { return x < 300 || x > 302 + std::abs(y - 240) || std::abs(y - 240) > 150; }},
        {"a wedge widening to the left",
         {340, 240},
         [](int x, int y) { return x > 340 || x < 338 - std::abs(y - 240) || std::abs(y - 240) > 150; }},
        {"a U, its arms above the seed's row",
         {320, 300},
         [](int x, int y) { return x < 200 || x > 440 || y < 100 || y > 320 || (y < 280 && x > 260 && x < 380); }},
        {"a disc around a hole",
         {320, 140},
         [](int x, int y) {
             const int d = (x - 320) * (x - 320) + (y - 240) * (y - 240);
             return d > 110 * 110 || d < 40 * 40;
         }},
        {"a comb, its teeth downwards",
         {320, 60},
         [](int x, int y) { return x < 100 || x > 540 || y < 50 || y > 400 || (y > 70 && x % 6 == 0); }},
        {"the whole screen", {5, 5}, [](int, int) { return false; }},
    };
    raster::Filler filler = make_filler();
    const auto check = [&](Framebuffer& screen, Pixel seed) {
        auto expected = std::make_unique<Framebuffer>(screen);
        vantoli::reference::fill(*expected, static_cast<int>(seed.first), static_cast<int>(seed.second), kBorderColour,
                                 kBorderColour);
        const auto before = std::make_unique<Framebuffer>(screen);
        EXPECT_TRUE(filler.fill(screen, seed.first, seed.second, kBorderColour, kBorderColour));
        EXPECT_TRUE(screen.pixels == expected->pixels);
        EXPECT_EQ(filler.painted(), changed_pixels(*before, screen));
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        auto screen = blank_screen();
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                screen->pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
                    shape.is_border(x, y) ? kBorderColour : ((x * 7 + y) % 11 == 0 ? kOtherColour : kBlack);
        check(*screen, shape.seed);
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<int> roll(0, 99);
    for (const int percent : {15, 35, 50}) {
        SCOPED_TRACE(std::to_string(percent) + "% border");
        auto screen = blank_screen();
        for (Colour& pixel : screen->pixels)
            pixel = roll(random) < percent ? kBorderColour : kBlack;
        Pixel seed{static_cast<int>(random() % kScreenWidth), static_cast<int>(random() % kScreenHeight)};
        screen->pixels[static_cast<std::size_t>(seed.second * kScreenWidth + seed.first)] = kBlack;
        check(*screen, seed);
    }
}

// A seed's row made only of one-pixel runs of the fill colour between border
// pixels, open above and below: every run is reached again from both sides, and
// the fill still finishes, with the default work list, and paints every other pixel.
TEST_P(RasterFill, ASeedRowOfPreFilledRunsFinishes)
{
    raster::Filler filler = make_filler();
    for (const int seed_y : {0, 240, kScreenHeight - 1}) {
        SCOPED_TRACE("seed row " + std::to_string(seed_y));
        auto screen = blank_screen();
        for (int x = 0; x < kScreenWidth; ++x)
            screen->row(seed_y)[static_cast<std::size_t>(x)] = x % 2 == 0 ? kFillColour : kBorderColour;
        const bool finished = filler.fill(*screen, 320, seed_y, kFillColour, kBorderColour);
        EXPECT_TRUE(finished);
        EXPECT_EQ(filler.painted(), std::size_t{kScreenWidth} * (kScreenHeight - 1) + 1);  // and the seed's run
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (screen->at(x, y) != (y == seed_y && x % 2 == 1 ? kBorderColour : kFillColour))
                    FAIL() << "pixel (" << x << ", " << y << ")";
    }
}

// A work list too small for the region reports that it ran out, and a Filler can
// be used again afterwards.
TEST_P(RasterFill, ReportsAnExhaustedWorkList)
{
    const std::string serpentine = "#########\n"
                                   "#.#...#.#\n"
                                   "#.#.#.#.#\n"
                                   "#.#.#.#.#\n"
                                   "#...#...#\n"
                                   "#########\n";
    for (const std::size_t capacity : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        auto screen = blank_screen(kBorderColour);
        paint_art(*screen, 100, 100, serpentine);
        raster::Filler filler = make_filler(capacity);
        EXPECT_FALSE(filler.fill(*screen, 101, 101, kFillColour, kBorderColour));
    }
    {
        SCOPED_TRACE("a blank screen with room for no span, then a strip on the top row");
        auto screen = blank_screen();
        raster::Filler filler = make_filler(0);
        EXPECT_FALSE(filler.fill(*screen, 320, 240, kFillColour, kBorderColour));
        // The strip's only neighbour row is the border row below it, the span
        // that goes straight on without the list.
        auto strip = blank_screen(kBorderColour);
        paint_art(*strip, 100, 0, ".....");
        EXPECT_TRUE(filler.fill(*strip, 102, 0, kFillColour, kBorderColour));
        EXPECT_EQ(read_art(*strip, 99, 0, 7, 2), "#ooooo#\n#######\n");
    }
}

// Runs of every length, starting on and around each 64-pixel boundary of a row
// and ending anywhere up to the row's end, on the screen's first and last rows
// and one between: the seed's run (other colours in it), and the run found from
// it on the row beside, which juts out beyond it on both sides and is black,
// wholly of the fill colour (painted by neither code, so not counted), or of the
// fill colour but for its first or last pixel. Each run is painted exactly and
// nothing else is touched.
TEST_P(RasterFill, RunsOfEveryLengthAnywhereInARow)
{
    std::vector<int> starts;
    for (int boundary = 0; boundary <= kScreenWidth; boundary += 64)
        for (const int offset : {-1, 0, 1, 5})
            if (boundary + offset >= 0 && boundary + offset < kScreenWidth)
                starts.push_back(boundary + offset);
    enum class Beside { black, fill, fill_but_first, fill_but_last };
    struct Case {
        const char* name;
        int jut;
        Beside beside;
    };
    const Case cases[] = {
        {"the same columns beside", 0, Beside::black},
        {"one more on each side", 1, Beside::black},
        {"70 more on each side", 70, Beside::black},
        {"the same columns, wholly of the fill colour", 0, Beside::fill},
        {"70 more, wholly of the fill colour", 70, Beside::fill},
        {"70 more, of the fill colour but its last pixel", 70, Beside::fill_but_last},
        {"one more, of the fill colour but its first pixel", 1, Beside::fill_but_first},
    };
    const std::pair<int, int> rows[] = {{0, 1}, {kScreenHeight - 1, kScreenHeight - 2}, {200, 201}};
    auto screen = blank_screen(kBorderColour);
    raster::Filler filler = make_filler();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        for (const auto& [seed_y, beside_y] : rows) {
            for (const int left : starts) {
                for (int right = left; right < kScreenWidth; ++right) {
                    const int beside_left = std::max(0, left - test.jut);
                    const int beside_right = std::min(kScreenWidth - 1, right + test.jut);
                    auto seed_row = screen->row(seed_y);
                    auto beside_row = screen->row(beside_y);
                    for (int x = left; x <= right; ++x)
                        seed_row[static_cast<std::size_t>(x)] = x % 3 == 0 ? kOtherColour : kBlack;
                    for (int x = beside_left; x <= beside_right; ++x)
                        beside_row[static_cast<std::size_t>(x)] = test.beside == Beside::black ? kBlack : kFillColour;
                    if (test.beside == Beside::fill_but_first)
                        beside_row[static_cast<std::size_t>(beside_left)] = kBlack;
                    if (test.beside == Beside::fill_but_last)
                        beside_row[static_cast<std::size_t>(beside_right)] = kBlack;

                    ASSERT_TRUE(filler.fill(*screen, (left + right) / 2, seed_y, kFillColour, kBorderColour));
                    const std::uint64_t beside_painted =
                        test.beside == Beside::fill ? 0 : static_cast<std::uint64_t>(beside_right - beside_left + 1);
                    ASSERT_EQ(filler.painted(), static_cast<std::uint64_t>(right - left + 1) + beside_painted)
                        << "run " << left << ".." << right << " on row " << seed_y;
                    for (int y = std::max(0, std::min(seed_y, beside_y) - 1);
                         y <= std::min(kScreenHeight - 1, std::max(seed_y, beside_y) + 1); ++y) {
                        const int run_left = y == seed_y ? left : beside_left;
                        const int run_right = y == seed_y ? right : beside_right;
                        const bool has_run = y == seed_y || y == beside_y;
                        for (int x = 0; x < kScreenWidth; ++x) {
                            const bool inside = has_run && x >= run_left && x <= run_right;
                            ASSERT_EQ(screen->at(x, y), inside ? kFillColour : kBorderColour)
                                << "pixel (" << x << ", " << y << "), run " << left << ".." << right << " on row "
                                << seed_y;
                        }
                    }
                    std::fill(seed_row.begin(), seed_row.end(), kBorderColour);
                    std::fill(beside_row.begin(), beside_row.end(), kBorderColour);
                }
            }
        }
    }
}

// One glyph replaces its whole cell: bits in the foreground, the rest black,
// nothing outside the cell touched.
TEST(RasterText, GlyphReplacesItsWholeCell)
{
    std::uint8_t glyph[vantoli::kCellHeight] = {};
    glyph[0] = 0x80;   // top-left pixel
    glyph[7] = 0xF0;   // left half of line 7
    glyph[15] = 0x01;  // bottom-right pixel
    auto screen = blank_screen(kOtherColour);
    raster::glyph_cell(*screen, 2, 3, glyph, kWhite);  // row 3, column 4 counted from 1: x 24-31, y 32-47
    EXPECT_EQ(read_art(*screen, 23, 31, 10, 18),
              "++++++++++\n"
              "+@.......+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+@@@@....+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+.......@+\n"
              "++++++++++\n");
    EXPECT_EQ(std::count(screen->pixels.begin(), screen->pixels.end(), kOtherColour),
              kScreenWidth * kScreenHeight - 8 * 16);
}

// Scrolling moves text rows 2..29 up by one, clears row 29 and leaves row 30.
TEST(RasterText, ScrollMovesRowsUpAndClearsTheLast)
{
    auto screen = blank_screen();
    const auto row_colour = [](int text_row) { return static_cast<Colour>(text_row % 15 + 1); };  // never 0
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            screen->pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
                static_cast<Colour>((x + y) % 4 == 0 ? 0 : row_colour(y / 16));
    raster::scroll_text_rows(*screen, 29);
    for (int y = 0; y < kScreenHeight; ++y) {
        const int text_row = y / 16;  // from 0
        for (int x = 0; x < kScreenWidth; ++x) {
            Colour expected;
            if (text_row < 28)
                expected = (x + y + 16) % 4 == 0 ? 0 : row_colour(text_row + 1);
            else if (text_row == 28)
                expected = 0;
            else
                expected = (x + y) % 4 == 0 ? 0 : row_colour(text_row);
            ASSERT_EQ(screen->at(x, y), expected) << "pixel (" << x << ", " << y << ")";
        }
    }
}

}  // namespace
