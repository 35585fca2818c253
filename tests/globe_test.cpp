// The globe wireframe: the degree factor, the worked vertices of the first globe
// as stored single values and as pixels, its outline and the joins between its
// two families, and later globes staying on their discs.

#include "demo_support.h"
#include "services/inspection.h"
#include "services/machine.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vantoli::demo_tests {
namespace {

constexpr Colour kWhite = 15;

TEST(DegreeFactor, IsTheSingleNearestTo0_0174532)
{
    EXPECT_EQ(std::bit_cast<std::uint32_t>(demo::DEGREE_FACTOR), 0x3C8EFA03u);
}

// The run paused by F2 right after the given line of the first globe.
DemoRun paused_after_line(std::uint64_t globe, std::uint64_t line, std::int32_t hundredths = 0)
{
    return run_demo({typed(letter('a')), after_line(kF2, globe, line)}, 0, hundredths);
}

// The line number (1-496) of the vertex at `angle` on the curve of `inclination`.
std::uint64_t line_of(int family, int inclination, int angle)
{
    const int curve = (90 - inclination) / 12;
    return static_cast<std::uint64_t>((family - 1) * 248 + curve * 31 + angle / 12 + 1);
}

TEST(FirstGlobe, WorkedVerticesAreStoredAndPlottedExactly)
{
    struct Vertex {
        int family, inclination, angle;
        float px, py;
        int pixel_x, pixel_y;
    };
    const Vertex vertices[] = {
        {1, 90, 12, 466.722168f, 208.813416f, 467, 209}, {1, 90, 84, 335.68045f, 90.8218384f, 336, 91},
        {1, 90, 180, 170.0f, 239.997467f, 170, 240},     {1, 90, 360, 470.0f, 240.005051f, 470, 240},
        {1, 6, 12, 466.722168f, 236.740128f, 467, 237},  {1, 6, 96, 304.322083f, 224.406693f, 304, 224},
        {2, 90, 12, 288.813416f, 386.722168f, 289, 387}, {2, 90, 96, 170.821579f, 224.322083f, 171, 224},
        {2, 6, 84, 304.406708f, 255.680435f, 304, 256},  {2, 6, 180, 319.999725f, 90.0f, 320, 90},
    };
    for (const Vertex& vertex : vertices) {
        SCOPED_TRACE("family " + std::to_string(vertex.family) + " inclination " + std::to_string(vertex.inclination) +
                     " angle " + std::to_string(vertex.angle));
        const std::uint64_t line = line_of(vertex.family, vertex.inclination, vertex.angle);
        const DemoRun run = paused_after_line(1, line);
        ASSERT_EQ(run.result.outcome, Outcome::Waiting);
        ASSERT_EQ(run.lines, line);
        EXPECT_EQ(demo::pass.stored(), float(vertex.family));
        EXPECT_EQ(demo::inclination.stored(), float(vertex.inclination));
        EXPECT_EQ(demo::angle.stored(), float(vertex.angle));
        EXPECT_EQ(demo::px.stored(), vertex.px);
        EXPECT_EQ(demo::py.stored(), vertex.py);
        EXPECT_EQ(graphics_cursor().x, vertex.pixel_x);
        EXPECT_EQ(graphics_cursor().y, vertex.pixel_y);
        EXPECT_EQ(run.screen->at(vertex.pixel_x, vertex.pixel_y), kWhite);
    }
}

// Whatever the clock, the first globe has the same place, size and colour.
TEST(FirstGlobe, StartsWithItsRightEndAlone)
{
    for (const std::int32_t hundredths : {0, 4532178, 8639999}) {
        SCOPED_TRACE("clock " + std::to_string(hundredths));
        const DemoRun run = paused_after_line(1, 1, hundredths);
        ASSERT_EQ(run.result.outcome, Outcome::Waiting);
        EXPECT_EQ(demo::radius.stored(), 150.0f);
        EXPECT_EQ(demo::center_x.stored(), 320.0f);
        EXPECT_EQ(demo::center_y.stored(), 240.0f);
        // The first line runs from the right end to the angle-0 vertex, the same pixel.
        const auto white = std::count(run.screen->pixels.begin(), run.screen->pixels.end(), kWhite);
        EXPECT_EQ(white, 1);
        EXPECT_EQ(run.screen->at(470, 240), kWhite);
    }
}

TEST(FirstGlobe, OutlineRunsAlongItsRowsAndColumns)
{
    const DemoRun run = run_demo({typed(letter('a'))}, 1);
    ASSERT_EQ(run.result.outcome, Outcome::Globes);
    const Framebuffer& screen = *run.screen;

    // Top and bottom of the first family's outline, between its 84/96 and 264/276 degree vertices.
    for (int x = 304; x <= 336; ++x) {
        SCOPED_TRACE("x " + std::to_string(x));
        EXPECT_EQ(screen.at(x, 91), kWhite);
        EXPECT_EQ(screen.at(x, 389), kWhite);
    }
    // Sides of the second family's outline.
    for (int y = 224; y <= 256; ++y) {
        SCOPED_TRACE("y " + std::to_string(y));
        EXPECT_EQ(screen.at(171, y), kWhite);
        EXPECT_EQ(screen.at(469, y), kWhite);
    }
    // The extreme vertices, and nothing white beyond them.
    for (const auto& [x, y] : {std::pair{170, 240}, {470, 240}, {320, 90}, {320, 390}})
        EXPECT_EQ(screen.at(x, y), kWhite) << x << "," << y;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (x < 170 || x > 470 || y < 90 || y > 390) {
                ASSERT_NE(screen.at(x, y), kWhite) << x << "," << y;
            }
        }
    }
    // The flattest ellipse of the first family (inclination 6) spans about +-16 rows
    // near its right end: its 12-degree vertex lies at row 237, not the outline's 209.
    EXPECT_EQ(screen.at(467, 237), kWhite);
}

// The set_pixel before the second family moves the cursor to the bottom point,
// so no segment joins the right end to it.
TEST(FirstGlobe, NoSegmentJoinsTheTwoFamilies)
{
    const DemoRun end_of_first = paused_after_line(1, 248);
    ASSERT_EQ(end_of_first.result.outcome, Outcome::Waiting);
    EXPECT_EQ(graphics_cursor().x, 470);
    EXPECT_EQ(graphics_cursor().y, 240);

    const DemoRun start_of_second = paused_after_line(1, 249);
    ASSERT_EQ(start_of_second.result.outcome, Outcome::Waiting);
    EXPECT_EQ(graphics_cursor().x, 320);
    EXPECT_EQ(graphics_cursor().y, 390);

    Framebuffer expected = *end_of_first.screen;
    expected.pixels[390 * kScreenWidth + 320] = kWhite;
    EXPECT_TRUE(same_screen(*start_of_second.screen, expected, "families_join"));
}

// Each curve begins with a line from the family's common vertex to itself.
TEST(FirstGlobe, EachCurveStartsWithoutAConnectingLine)
{
    for (const std::uint64_t first_line : {32u, 63u, 280u, 466u}) {
        SCOPED_TRACE("line " + std::to_string(first_line));
        const DemoRun before = paused_after_line(1, first_line - 1);
        const DemoRun after = paused_after_line(1, first_line);
        EXPECT_TRUE(same_screen(*after.screen, *before.screen, "curve_start"));
    }
}

// Globes 2 to 13 have twelve different colours between them, so each one's
// pixels can be told apart; none lies beyond its circle by more than the
// rounding of a vertex, and its right end and bottom point are lit.
TEST(LaterGlobes, StayWithinTheirDiscs)
{
    constexpr std::int32_t kClock = 3723456;  // 10:20:34.56
    const Colour colours[] = {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14};
    // The stars left after the first globe's disc: no later disc brings one back.
    std::vector<bool> star(kScreenWidth * kScreenHeight);
    RunSettings settings;
    settings.hundredths_since_midnight = kClock;
    settings.keys = {typed(letter('a'))};
    settings.globe_limit = 13;
    settings.frame_every = 1;
    settings.on_frame = [&](std::uint64_t globes) {
        if (globes < 2) {
            for (std::size_t i = 0; i < star.size(); ++i)
                star[i] = screen().pixels[i] == 11;
            return;
        }
        SCOPED_TRACE("globe " + std::to_string(globes));
        const GlobePlace place = stored_place();
        const Colour colour = colours[globes - 2];
        EXPECT_EQ(foreground(), colour);
        // A vertex rounds to a pixel at most 0.71 away, and a line's pixels lie
        // within 0.75 of the segment between its rounded ends.
        const double reach = double(place.radius) + 1.5;
        const double cx = place.center_x;
        const double cy = place.center_y;
        int lit = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                // Light-cyan stars share the tenth globe's colour.
                if (screen().at(x, y) == colour &&
                    !(colour == 11 && star[static_cast<std::size_t>(y * kScreenWidth + x)])) {
                    ++lit;
                    ASSERT_LE(std::hypot(x - cx, y - cy), reach) << x << "," << y;
                }
            }
        }
        EXPECT_GT(lit, 100);
        EXPECT_EQ(screen().at(nearest(double(place.center_x) + place.radius), nearest(place.center_y)), colour);
        EXPECT_EQ(screen().at(nearest(place.center_x), nearest(double(place.center_y) + place.radius)), colour);
    };
    const DemoRun run = run_demo(std::move(settings));
    EXPECT_EQ(run.result.outcome, Outcome::Globes);
    EXPECT_EQ(run.result.globes, 13u);
}

}  // namespace
}  // namespace vantoli::demo_tests
