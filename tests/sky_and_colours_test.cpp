// The sky and its stars, the places of the globes from the generator, the
// thirteen-colour cycle, the disc wiped under each globe, and the clock's seed.

#include "demo_support.h"
#include "services/inspection.h"
#include "services/machine.h"
#include "tests/reference_drawings.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vantoli::demo_tests {
namespace {

// Check numbers of the start-up when a key is already waiting for the title
// screen (typed before check 1): every step checks once, wait_key checks and
// polls (two), and an assignment from next_random checks in both.
constexpr std::uint64_t kSkyFillCheck = 54;        // border_fill of draw_sky
constexpr std::uint64_t kSkyDoneCheck = 1807;      // set_foreground 15 after the 250th star
constexpr std::uint64_t star_plot_check(int star)  // set_pixel of star 1...250
{
    return 54 + 7 * static_cast<std::uint64_t>(star);
}

DemoRun paused_before_check(std::uint64_t check, std::int32_t hundredths)
{
    return run_demo({before_check(letter('a'), 1), before_check(kF2, check)}, 0, hundredths);
}

std::set<std::pair<int, int>> colour_pixels(const Framebuffer& screen, Colour colour)
{
    std::set<std::pair<int, int>> found;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (screen.at(x, y) == colour)
                found.emplace(x, y);
    return found;
}

TEST(Sky, HoldsOnlyBlueAndTheStarsOfTheFirst500Values)
{
    for (const std::int32_t hundredths : {0, 4320000, 6123456}) {
        SCOPED_TRACE("clock " + std::to_string(hundredths));
        const auto stars = reference_stars(hundredths);
        struct Moment {
            std::uint64_t check;
            int stars_plotted;
        };
        const Moment moments[] = {
            {kSkyFillCheck + 1, 0},      {star_plot_check(1), 0},     {star_plot_check(1) + 1, 1},
            {star_plot_check(2) + 1, 2}, {star_plot_check(250), 249}, {star_plot_check(250) + 1, 250},
            {kSkyDoneCheck, 250},
        };
        for (const Moment& moment : moments) {
            SCOPED_TRACE("before check " + std::to_string(moment.check));
            const DemoRun run = paused_before_check(moment.check, hundredths);
            ASSERT_EQ(run.result.outcome, Outcome::Waiting);
            const std::set<std::pair<int, int>> expected(stars.begin(), stars.begin() + moment.stars_plotted);
            const auto cyan = colour_pixels(*run.screen, 11);
            EXPECT_EQ(cyan, expected);
            const auto blue = std::count(run.screen->pixels.begin(), run.screen->pixels.end(), Colour{1});
            EXPECT_EQ(static_cast<std::size_t>(blue) + cyan.size(), std::size_t{kScreenWidth * kScreenHeight});
            for (const auto& [x, y] : cyan) {
                EXPECT_LE(x, 638);
                EXPECT_LE(y, 478);
            }
        }
    }
}

TEST(Sky, IsNotPaintedBeforeItsFill)
{
    const DemoRun run = paused_before_check(kSkyFillCheck, 0);
    ASSERT_EQ(run.result.outcome, Outcome::Waiting);
    EXPECT_EQ(std::count(run.screen->pixels.begin(), run.screen->pixels.end(), Colour{0}),
              kScreenWidth * kScreenHeight);
}

// The first globe's values are fixed; every later one takes the generator's next
// three values for its radius, x and y, and keeps their fractions.
TEST(GlobePlaces, FollowTheGeneratorAfterTheStars)
{
    for (const std::int32_t hundredths : {0, 4320000, 8639999}) {
        SCOPED_TRACE("clock " + std::to_string(hundredths));
        const auto places = reference_places(hundredths, 40);
        RunSettings settings;
        settings.hundredths_since_midnight = hundredths;
        settings.keys = {typed(letter('a'))};
        settings.globe_limit = 40;
        settings.frame_every = 1;
        settings.on_frame = [&](std::uint64_t globes) {
            SCOPED_TRACE("globe " + std::to_string(globes));
            const GlobePlace place = globes == 1 ? GlobePlace{150, 320, 240} : places[globes - 2];
            EXPECT_EQ(demo::radius.stored(), place.radius);
            EXPECT_EQ(demo::center_x.stored(), place.center_x);
            EXPECT_EQ(demo::center_y.stored(), place.center_y);
            EXPECT_EQ(demo::area_width.stored(), 598.0f);
            EXPECT_EQ(demo::area_height.stored(), 460.0f);
            if (globes > 1) {
                EXPECT_GE(place.radius, 20.0f);
                EXPECT_LT(place.radius, 90.0f);
                EXPECT_GE(place.center_x, place.radius + 1);
                EXPECT_LT(place.center_x, 599 - place.radius);
                EXPECT_GE(place.center_y, place.radius);
                EXPECT_LT(place.center_y, 460 - place.radius);
            }
        };
        const DemoRun run = run_demo(std::move(settings));
        EXPECT_EQ(run.result.outcome, Outcome::Globes);
    }
}

TEST(GlobePlaces, SecondGlobeIsDrawnAtIts501stTo503rdValues)
{
    for (const std::int32_t hundredths : {0, 123456, 4320000}) {
        SCOPED_TRACE("clock " + std::to_string(hundredths));
        const GlobePlace place = reference_places(hundredths, 2)[0];
        const DemoRun run = run_demo({typed(letter('a')), after_line(kF2, 2, 1)}, 0, hundredths);
        ASSERT_EQ(run.result.outcome, Outcome::Waiting);
        EXPECT_EQ(demo::radius.stored(), place.radius);
        EXPECT_EQ(demo::center_x.stored(), place.center_x);
        EXPECT_EQ(demo::center_y.stored(), place.center_y);
        // The second globe starts at its right end, in green.
        EXPECT_EQ(run.screen->at(nearest(double(place.center_x) + place.radius), nearest(place.center_y)), 2);
    }
}

TEST(ColourCycle, RunsThroughThirteenColoursAfterTheWhiteGlobe)
{
    const Colour expected[30] = {15, 2, 3, 4, 5, 6, 7,  9,  10, 11, 12, 13, 14, 15, 2,
                                 3,  4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 2,  3,  4};
    RunSettings settings;
    settings.keys = {typed(letter('a'))};
    settings.globe_limit = 30;
    settings.frame_every = 1;
    std::vector<Colour> colours;
    settings.on_frame = [&](std::uint64_t globes) {
        SCOPED_TRACE("globe " + std::to_string(globes));
        colours.push_back(foreground());
        EXPECT_EQ(demo::color_index.stored(), float(foreground()));
        EXPECT_EQ(demo::disc_count.stored(), float(globes));
        // The globe's last vertex is drawn in its colour.
        EXPECT_EQ(screen().at(static_cast<int>(graphics_cursor().x), static_cast<int>(graphics_cursor().y)),
                  foreground());
    };
    const DemoRun run = run_demo(std::move(settings));
    ASSERT_EQ(run.result.outcome, Outcome::Globes);
    EXPECT_EQ(colours, std::vector<Colour>(std::begin(expected), std::end(expected)));
}

// Between the end of one globe and the first line of the next, the screen
// changes only inside the new disc's ring (all blue now) and at the new globe's
// right end.
TEST(DiscPreparation, ErasesExactlyTheInsideOfItsRing)
{
    constexpr std::int32_t kClock = 5000000;
    const auto places = reference_places(kClock, 14);
    const Colour colours[] = {15, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};
    for (std::uint64_t globe = 1; globe <= 14; ++globe) {
        SCOPED_TRACE("globe " + std::to_string(globe));
        const DemoRun before =
            globe == 1 ? paused_before_check(kSkyDoneCheck, kClock) : run_demo({typed(letter('a'))}, globe - 1, kClock);
        const DemoRun after = run_demo({typed(letter('a')), after_line(kF2, globe, 1)}, 0, kClock);
        ASSERT_EQ(after.result.outcome, Outcome::Waiting);
        const GlobePlace place = globe == 1 ? GlobePlace{150, 320, 240} : places[globe - 2];

        Framebuffer expected = *before.screen;
        const int cy = nearest(place.center_y);
        const int r = nearest(place.radius);
        const auto rows = reference::circle_rows(nearest(place.center_x), cy, r);
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (std::int64_t x = rows[row].first; x <= rows[row].second; ++x)
                reference::put(expected, x, cy - r + static_cast<std::int64_t>(row), 1);
        // The right end as set_pixel rounds it, and the angle-0 vertex as stored in px.
        const int start_y = nearest(place.center_y);
        const int start_x = nearest(double(place.center_x) + place.radius);
        const int vertex_x = nearest(static_cast<float>(double(place.center_x) + place.radius));
        for (int x = std::min(start_x, vertex_x); x <= std::max(start_x, vertex_x); ++x)
            expected.pixels[static_cast<std::size_t>(start_y * kScreenWidth + x)] = colours[globe - 1];
        EXPECT_TRUE(same_screen(*after.screen, expected, "disc_" + std::to_string(globe)));
    }
}

TEST(DiscPreparation, LeavesNoGreyAnywhere)
{
    for (const std::int32_t hundredths : {0, 2999999, 7777777}) {
        SCOPED_TRACE("clock " + std::to_string(hundredths));
        RunSettings settings;
        settings.hundredths_since_midnight = hundredths;
        settings.keys = {typed(letter('a'))};
        settings.globe_limit = 60;
        settings.frame_every = 1;
        settings.on_frame = [](std::uint64_t globes) {
            const auto& pixels = screen().pixels;
            EXPECT_EQ(std::count(pixels.begin(), pixels.end(), Colour{8}), 0) << "after globe " << globes;
        };
        EXPECT_EQ(run_demo(std::move(settings)).result.outcome, Outcome::Globes);
    }
}

// The seed is taken from the upper half of the clock value's double pattern, so
// clocks a hundredth apart may share it; clocks further apart do not.
TEST(ClockSeed, SameSeedSameFramesOtherSeedOtherFrames)
{
    struct Pair {
        std::int32_t first, second;
        bool same;
    };
    const Pair pairs[] = {
        {0, 0, true},
        {4320000, 4320000, true},
        {4320000, 4320001, true},   // 43200 and 43200.01171875 share their upper 32 bits
        {4320000, 4320100, false},  // 43201 does not
        {0, 4320000, false},
        {8639999, 100, false},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE("clocks " + std::to_string(pair.first) + " and " + std::to_string(pair.second));
        const DemoRun first = run_demo({typed(letter('a'))}, 5, pair.first);
        const DemoRun second = run_demo({typed(letter('a'))}, 5, pair.second);
        EXPECT_EQ(first.screen->pixels == second.screen->pixels, pair.same);
        EXPECT_EQ(reference_stars(pair.first) == reference_stars(pair.second), pair.same);
    }
}

}  // namespace
}  // namespace vantoli::demo_tests
