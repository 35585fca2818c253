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

// Each star is one more light-cyan pixel on the blue, the first, second and
// last of them where the generator's values put them (worked out once from the
// seed and the generator's rule, apart from the program); at these clocks no
// two stars meet.
TEST(Sky, HoldsOnlyBlueAndTheStarsOfTheFirst500Values)
{
    struct Clock {
        std::int32_t hundredths;
        std::pair<int, int> first, second, last;
    };
    const Clock clocks[] = {
        {0, {488, 171}, {68, 338}, {29, 84}},
        {4320000, {351, 246}, {57, 190}, {185, 39}},
        {6123456, {477, 284}, {532, 102}, {576, 141}},
    };
    for (const Clock& clock : clocks) {
        SCOPED_TRACE("clock " + std::to_string(clock.hundredths));
        struct Moment {
            std::uint64_t check;
            int stars_plotted;
        };
        const Moment moments[] = {
            {kSkyFillCheck + 1, 0},      {star_plot_check(1), 0},     {star_plot_check(1) + 1, 1},
            {star_plot_check(2) + 1, 2}, {star_plot_check(250), 249}, {star_plot_check(250) + 1, 250},
            {kSkyDoneCheck, 250},
        };
        std::set<std::pair<int, int>> earlier;
        for (const Moment& moment : moments) {
            SCOPED_TRACE("before check " + std::to_string(moment.check));
            const DemoRun run = paused_before_check(moment.check, clock.hundredths);
            ASSERT_EQ(run.result.outcome, Outcome::Waiting);
            const auto cyan = colour_pixels(*run.screen, 11);
            EXPECT_EQ(cyan.size(), static_cast<std::size_t>(moment.stars_plotted));
            EXPECT_TRUE(std::includes(cyan.begin(), cyan.end(), earlier.begin(), earlier.end()));
            EXPECT_EQ(cyan.contains(clock.first), moment.stars_plotted >= 1);
            EXPECT_EQ(cyan.contains(clock.second), moment.stars_plotted >= 2);
            EXPECT_EQ(cyan.contains(clock.last), moment.stars_plotted == 250);
            const auto blue = std::count(run.screen->pixels.begin(), run.screen->pixels.end(), Colour{1});
            EXPECT_EQ(static_cast<std::size_t>(blue) + cyan.size(), std::size_t{kScreenWidth * kScreenHeight});
            for (const auto& [x, y] : cyan) {
                EXPECT_LE(x, 638);
                EXPECT_LE(y, 478);
            }
            earlier = cyan;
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

// The places of globes 2, 3 and 40 at four clocks, worked out once apart from
// the program from the generator's values 501 on (three a globe: its radius, x
// and y), each rounded once to single.
struct WorkedPlace {
    std::int32_t hundredths;
    std::uint64_t globe;
    GlobePlace place;
};
constexpr WorkedPlace kWorkedPlaces[] = {
    {0, 2, {75.2783279f, 465.164764f, 93.2249069f}},        {0, 3, {65.3139572f, 112.569824f, 72.7544098f}},
    {0, 40, {79.9036789f, 422.868286f, 116.137375f}},       {123456, 2, {28.6123753f, 415.103729f, 429.610535f}},
    {4320000, 2, {30.2647495f, 334.348907f, 300.620789f}},  {4320000, 3, {67.7118759f, 218.737915f, 185.255096f}},
    {4320000, 40, {22.7990341f, 89.1839828f, 203.033096f}}, {8639999, 2, {78.2882767f, 199.082748f, 156.416702f}},
    {8639999, 3, {78.1078415f, 170.517776f, 299.875793f}},  {8639999, 40, {46.1533737f, 51.2442017f, 80.6711426f}},
};

// The first globe's values are fixed; every later one takes the generator's next
// three values for its radius, x and y, keeps their fractions, and lies inside
// the area.
TEST(GlobePlaces, FollowTheGeneratorAfterTheStars)
{
    for (const std::int32_t hundredths : {0, 4320000, 8639999}) {
        SCOPED_TRACE("clock " + std::to_string(hundredths));
        RunSettings settings;
        settings.hundredths_since_midnight = hundredths;
        settings.keys = {typed(letter('a'))};
        settings.globe_limit = 40;
        settings.frame_every = 1;
        int worked = 0;
        settings.on_frame = [&](std::uint64_t globes) {
            SCOPED_TRACE("globe " + std::to_string(globes));
            const GlobePlace place = stored_place();
            EXPECT_EQ(demo::area_width.stored(), 598.0f);
            EXPECT_EQ(demo::area_height.stored(), 460.0f);
            if (globes == 1) {
                EXPECT_EQ(place, (GlobePlace{150, 320, 240}));
                return;
            }
            for (const WorkedPlace& known : kWorkedPlaces)
                if (known.hundredths == hundredths && known.globe == globes) {
                    EXPECT_EQ(place, known.place);
                    ++worked;
                }
            EXPECT_GE(place.radius, 20.0f);
            EXPECT_LT(place.radius, 90.0f);
            EXPECT_GE(place.center_x, place.radius + 1);
            EXPECT_LT(place.center_x, 599 - place.radius);
            EXPECT_GE(place.center_y, place.radius);
            EXPECT_LT(place.center_y, 460 - place.radius);
        };
        const DemoRun run = run_demo(std::move(settings));
        EXPECT_EQ(run.result.outcome, Outcome::Globes);
        EXPECT_EQ(worked, 3);
    }
}

TEST(GlobePlaces, SecondGlobeIsDrawnAtIts501stTo503rdValues)
{
    for (const WorkedPlace& known : kWorkedPlaces) {
        if (known.globe != 2)
            continue;
        SCOPED_TRACE("clock " + std::to_string(known.hundredths));
        const GlobePlace& place = known.place;
        const DemoRun run = run_demo({typed(letter('a')), after_line(kF2, 2, 1)}, 0, known.hundredths);
        ASSERT_EQ(run.result.outcome, Outcome::Waiting);
        EXPECT_EQ(stored_place(), place);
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
    const Colour colours[] = {15, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};
    for (std::uint64_t globe = 1; globe <= 14; ++globe) {
        SCOPED_TRACE("globe " + std::to_string(globe));
        const DemoRun before =
            globe == 1 ? paused_before_check(kSkyDoneCheck, kClock) : run_demo({typed(letter('a'))}, globe - 1, kClock);
        const DemoRun after = run_demo({typed(letter('a')), after_line(kF2, globe, 1)}, 0, kClock);
        ASSERT_EQ(after.result.outcome, Outcome::Waiting);
        const GlobePlace place = stored_place();  // of the globe whose first line was just drawn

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
    }
}

}  // namespace
}  // namespace vantoli::demo_tests
