// The fill: with both row codes, against pictures worked out by hand, circles,
// mazes and runs of every length.

#include "services/raster.h"

#include "tests/ascii_art.h"
#include "tests/reference_drawings.h"
#include "tests/screen_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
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

}  // namespace
