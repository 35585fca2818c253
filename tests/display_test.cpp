#include "services/display.h"

#include "services/font.h"
#include "services/inspection.h"
#include "services/keyboard_events.h"
#include "services/machine.h"
#include "services/raster.h"
#include "tests/ascii_art.h"
#include "tests/screen_checks.h"
#include "tests/test_machines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace vantoli;
using namespace vantoli::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int64_t kLimit = raster::kCoordinateLimit;
// Joins the parts as a stream would print them, numbers to full precision.
template <typename... Parts> std::string text_of(const Parts&... parts)
{
    std::ostringstream text;
    text.precision(17);
    (text << ... << parts);
    return text.str();
}

constexpr char kFullBlock = '\xDB';  // the code-page-437 glyph that fills its whole cell

class Display : public ::testing::Test {
protected:
    void SetUp() override { attach_machine(m_machine); }
    void TearDown() override { set_fill_capacity(raster::Filler::kScreenCapacity); }

    static std::vector<Pixel> lit_pixels() { return test::lit_pixels(screen()); }

    // Covers the whole screen in one colour through the display's own fill.
    static void paint_screen(Colour colour) { border_fill(0, 0, colour, colour == 5 ? 6 : 5); }

    static ::testing::AssertionResult cell_shows(int row, int column, unsigned char code, Colour colour)
    {
        return test::cell_shows(screen(), row, column, code, colour);
    }

    // Whether every pixel outside the given pixel rectangle has `colour`.
    static ::testing::AssertionResult outside_is(int left, int top, int right, int bottom, Colour colour)
    {
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                if (x >= left && x <= right && y >= top && y <= bottom)
                    continue;
                if (screen().at(x, y) != colour)
                    return ::testing::AssertionFailure()
                        << "pixel (" << x << ", " << y << ") is " << int{screen().at(x, y)};
            }
        return ::testing::AssertionSuccess();
    }

private:
    QuietMachine m_machine;
};

// Rounding to the nearest integer, ties to even, as every coordinate is rounded.
TEST_F(Display, CoordinatesRoundToNearestTiesToEven)
{
    const std::vector<std::pair<double, std::int64_t>> cases = {
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {0.5, 0},
        {1.5, 2},
        {-1.5, -2},
        {-2.5, -2},
        {-3.5, -4},
        {2.4999999, 2},
        {2.5000001, 3},
        {-0.0, 0},
        {1e-300, 0},
        {639.5, 640},
        {479.5, 480},
        {0.49999999999999994, 0},  // the largest double below 1/2: adding 1/2 and truncating would give 1
        {-7.49, -7},
        {-7.51, -8},
        {268435455.5, 268435456},
        {-268435454.5, -268435454},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(text_of(value));
        EXPECT_EQ(to_pixel(value), expected);
    }
}

// A pixel drawn at fractional coordinates lands on the rounded pixel, and the
// graphics cursor holds the rounded point.
TEST_F(Display, SetPixelLandsOnTheRoundedPixel)
{
    const std::vector<std::pair<Pixel, std::pair<double, double>>> cases = {
        {{2, 4}, {2.5, 3.5}},
        {{0, 0}, {-0.5, 0.5}},
        {{4, 2}, {3.5, 2.5}},
        {{639, 479}, {639.4, 478.6}},
        {{10, 20}, {9.5000001, 20.4999}},
    };
    for (const auto& [expected, point] : cases) {
        SCOPED_TRACE(text_of("(", point.first, ", ", point.second, ")"));
        clear_screen();
        set_pixel(point.first, point.second, 14);
        EXPECT_EQ(lit_pixels(), std::vector<Pixel>{expected});
        EXPECT_EQ(screen().at(static_cast<int>(expected.first), static_cast<int>(expected.second)), 14);
        EXPECT_EQ(graphics_cursor().x, expected.first);
        EXPECT_EQ(graphics_cursor().y, expected.second);
    }
}

// The worked line (0,0)-(4,1), given in whole and in fractional coordinates, in
// the foreground colour.
// Lines are drawn in order with every other operation, whatever waits behind
// the screen: each case draws a line through (10, 10) in colour 10, then
// another operation on that pixel, and reads what wins there.
TEST_F(Display, LinesAndOtherOperationsKeepTheirOrder)
{
    struct Case {
        const char* name;
        void (*after)();  // runs after the line
        Colour expected;  // at (10, 10)
    };
    const Case cases[] = {
        {"a pixel set over the line", [] { set_pixel(10, 10, 4); }, 4},
        {"a circle over the line", [] { draw_circle(10, 5, 5, 6); }, 6},
        {"a fill that the line bounds", [] { border_fill(11, 11, 2, 10); }, 10},
        {"a fill of the line's own colour over it", [] { border_fill(10, 10, 3, 3); }, 3},
        {"text over the line", [] { print_line("  "); }, 0},  // two cells: x 0 to 15
        {"a second line over the first",
         [] {
             set_foreground(12);
             set_pixel(10, 0, 12);
             line_to(10, 20);
         },
         12},
        {"more lines than wait at once, the last over the first",
         [] {
             for (int i = 0; i < 1200; ++i)
                 line_to(100 + i % 7, 100);
             set_foreground(13);
             set_pixel(0, 10, 13);
             line_to(20, 10);
         },
         13},
        {"the screen cleared", [] { clear_screen(); }, 0},
        {"the screen mode set", [] { set_screen_mode(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_screen();
        set_foreground(10);
        set_pixel(0, 0, 10);
        line_to(20, 20);
        c.after();
        EXPECT_EQ(screen().at(10, 10), c.expected);
    }
}

// Lines that wait together are drawn without clipping tests only when all of
// them are on screen and share a colour: a batch with an end off screen, a start
// off screen or a second colour lights what its lines drawn one after another
// light.
TEST_F(Display, ABatchOffScreenOrInTwoColoursIsDrawnAsItsLines)
{
    struct Step {
        double x, y;
        Colour colour;  // the foreground for the line to (x, y)
    };
    struct Case {
        const char* name;
        Point start;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"an end off screen in the middle", {300, 200}, {{320, 210, 9}, {700, 220, 9}, {330, 240, 9}, {310, 250, 9}}},
        {"an end far off screen", {300, 200}, {{320, 210, 9}, {-1e9, 1e9, 9}, {330, 240, 9}}},
        {"the first start off screen", {-20, 100}, {{30, 120, 9}, {60, 90, 9}}},
        {"the screen's edge just passed", {639, 0}, {{640, 240, 9}, {639, 479, 9}, {0, 480, 9}}},
        // Each line crosses the one before: the later colour must win there.
        {"a second colour", {10, 10}, {{40, 40, 10}, {10, 40, 12}, {40, 10, 10}, {10, 10, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_screen();
        auto expected = std::make_unique<Framebuffer>();
        set_pixel(static_cast<double>(c.start.x), static_cast<double>(c.start.y), 15);
        raster::plot(*expected, c.start.x, c.start.y, 15);
        Point from = c.start;
        for (const Step& step : c.steps) {
            set_foreground(step.colour);
            line_to(step.x, step.y);
            const Point to{to_pixel(step.x), to_pixel(step.y)};
            raster::line(*expected, from.x, from.y, to.x, to.y, step.colour);
            from = to;
        }
        EXPECT_TRUE(std::equal(expected->pixels.begin(), expected->pixels.end(), screen().pixels.begin()))
            << "the batch's pixels differ from its lines drawn one after another";
    }
}

// A new run starts on a blank screen: no line of the last run shows up later.
TEST_F(Display, ANewRunDropsTheLastRunsLines)
{
    clear_screen();
    set_pixel(0, 0, 15);
    line_to(639, 479);
    QuietMachine next_machine;
    attach_machine(next_machine);
    set_pixel(5, 5, 0);
    EXPECT_TRUE(lit_pixels().empty());
}

TEST_F(Display, TheWorkedLine)
{
    const std::vector<Pixel> expected = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
        Pixel end;
    };
    const std::vector<Case> cases = {
        {"whole", 0, 0, 4, 1, {4, 1}},
        {"fractional", -0.5, 0.5, 3.5, 1.4, {4, 1}},
        {"from its far end", 4.4, 0.6, 0.4, -0.4, {0, 0}},
    };
    for (const auto& [name, x0, y0, x1, y1, end] : cases) {
        SCOPED_TRACE(name);
        clear_screen();
        set_foreground(10);
        set_pixel(x0, y0, 0);  // moves the cursor, draws black on black
        line_to(x1, y1);
        EXPECT_EQ(lit_pixels(), expected);
        for (const auto& [x, y] : expected)
            EXPECT_EQ(screen().at(static_cast<int>(x), static_cast<int>(y)), 10);
        EXPECT_EQ(graphics_cursor().x, end.first);
        EXPECT_EQ(graphics_cursor().y, end.second);
    }
}

// Every drawing operation leaves the graphics cursor at its rounded point, also
// off screen, and the next line_to starts from there.
TEST_F(Display, GraphicsCursorFollowsEveryDrawingOperationOffScreen)
{
    struct Case {
        const char* name;
        void (*move)();
        Pixel cursor;
        std::vector<Pixel> next_line;  // on-screen pixels of line_to(4, 2) from the cursor
    };
    std::vector<Pixel> row_two;  // from (700, 2) to (4, 2)
    for (int x = 4; x < kScreenWidth; ++x)
        row_two.emplace_back(x, 2);
    std::vector<Pixel> column_four;  // from (4, 484) to (4, 2)
    for (int y = 2; y < kScreenHeight; ++y)
        column_four.emplace_back(4, y);
    // From (-4, -1) to (4, 2) the line lights (-4,-1) (-3,0) (-2,0) (-1,0) (0,1) (1,1) (2,2) (3,2) (4,2).
    const std::vector<Case> cases = {
        {"set_pixel", [] { set_pixel(-4.4, -1.4); }, {-4, -1}, {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}}},
        {"set_pixel in a colour", [] { set_pixel(-4, -1, 3); }, {-4, -1}, {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}}},
        {"line_to",
         [] {
             set_pixel(-300, -300, 0);
             line_to(-4, -1);
         },
         {-4, -1},
         {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}}},
        {"draw_circle", [] { draw_circle(-4, -1, 1, 0); }, {-4, -1}, {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}}},
        {"border_fill", [] { border_fill(-4.5, -1.4, 7); }, {-4, -1}, {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}}},
        {"border_fill with a border",
         [] { border_fill(-4, -1, 7, 9); },
         {-4, -1},
         {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}}},
        {"set_pixel to the right", [] { set_pixel(700.5, 2, 0); }, {700, 2}, row_two},
        {"draw_circle below", [] { draw_circle(4, 483.5, 2, 0); }, {4, 484}, column_four},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        clear_screen();
        test.move();
        EXPECT_TRUE(lit_pixels().empty());
        EXPECT_EQ(graphics_cursor().x, test.cursor.first);
        EXPECT_EQ(graphics_cursor().y, test.cursor.second);
        line_to(4, 2);
        EXPECT_EQ(lit_pixels(), test.next_line);
        EXPECT_EQ(graphics_cursor().x, 4);
        EXPECT_EQ(graphics_cursor().y, 2);
    }
}

// A machine that notes the line count at each line alarm it is handed.
class AlarmMachine final : public Machine {
public:
    std::vector<std::uint64_t> alarms;

    std::int32_t hundredths_since_midnight() override { return 0; }
    void wait_for_input() override { throw std::runtime_error("the test waited for a key"); }
    void attend(std::uint32_t bits) override
    {
        if ((bits & kLineAlarmAttention) != 0)
            alarms.push_back(line_count());
    }
};

// The line alarm comes once, at the check after its line, wherever that line
// falls among the lines waiting to be drawn (the list holds 512), whatever is
// read, cleared or set in between; the line count goes on through all of it.
TEST_F(Display, TheLineAlarmComesAtItsLineWhereverItFalls)
{
    struct Case {
        const char* name;
        std::uint64_t alarm;  // set before the first line
        int lines;
        int between;  // after this many lines, `action` runs
        void (*action)();
        std::vector<std::uint64_t> expected;  // line counts at the alarms
    };
    const auto nothing = [] {};
    const auto read = [] { static_cast<void>(screen()); };
    const Case cases[] = {
        {"the first line", 1, 3, 0, nothing, {1}},
        {"the last line the list holds", 512, 600, 0, nothing, {512}},
        {"the first line after it is drawn", 513, 600, 0, nothing, {513}},
        {"lines beyond the third list", 1100, 1200, 0, nothing, {1100}},
        {"the screen read before it", 300, 400, 200, read, {300}},
        {"the screen read at its line", 300, 400, 300, read, {300}},
        {"the screen read after it", 300, 400, 301, read, {300}},
        {"the lines painted so far counted", 300, 400, 100, [] { static_cast<void>(painted_work()); }, {300}},
        {"the screen cleared before it", 300, 400, 100, [] { clear_screen(); }, {300}},
        {"the screen mode set before it", 700, 800, 650, [] { set_screen_mode(); }, {700}},
        {"the foreground changed before it", 300, 400, 100, [] { set_foreground(3); }, {300}},
        {"set to a line already passed", 0, 600, 50, [] { set_line_alarm(40); }, {}},
        {"set to the line just drawn", 0, 600, 50, [] { set_line_alarm(50); }, {}},
        {"set to the next line", 0, 600, 50, [] { set_line_alarm(51); }, {51}},
        {"set anew after it came", 20, 600, 30, [] { set_line_alarm(590); }, {20, 590}},
        {"moved on before it came", 20, 600, 10, [] { set_line_alarm(530); }, {530}},
        {"none", 0, 600, 0, nothing, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AlarmMachine machine;
        attach_machine(machine);  // a new run: no line drawn yet
        set_line_alarm(test.alarm);
        for (int line = 1; line <= test.lines; ++line) {
            line_to(line % 640, 7);
            if (line == test.between)
                test.action();
        }
        check_events();  // the check after the last line
        EXPECT_EQ(machine.alarms, test.expected);
        EXPECT_EQ(line_count(), static_cast<std::uint64_t>(test.lines));
    }
}

// The screen version changes at every operation that changes the screen, each
// line among them, and not when the screen is only read; a new run starts from
// no version seen before, though its line count starts from 0 again.
TEST_F(Display, TheScreenVersionChangesWithEveryChangeAndNeverComesBack)
{
    std::vector<std::uint64_t> seen = {screen_version()};
    const auto changed = [&seen](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), screen_version()), 0);
        seen.push_back(screen_version());
    };
    for (int run = 0; run < 2; ++run) {
        QuietMachine machine;
        attach_machine(machine);
        changed("a new run");
        EXPECT_EQ(line_count(), 0u);
        for (int line = 0; line < 600; ++line) {
            line_to(line % 100, 3);
            changed("a line");
        }
        static_cast<void>(screen());
        static_cast<void>(painted_work());
        EXPECT_EQ(screen_version(), seen.back()) << "a read";
        set_pixel(1, 1, 2);
        changed("a pixel");
        line_to(5, 5);
        changed("a line after a pixel");
        clear_screen();
        changed("the screen cleared");
        line_to(9, 9);
        changed("a line after the clear");
    }
}

// clear_screen and set_screen_mode blank the screen and home both cursors; only
// set_screen_mode restores the foreground.
TEST_F(Display, ClearAndScreenModeHomeTheCursors)
{
    for (const bool mode : {false, true}) {
        SCOPED_TRACE(mode ? "set_screen_mode" : "clear_screen");
        set_foreground(4);
        paint_screen(9);
        locate(12, 33);
        set_pixel(17, 18);
        if (mode)
            set_screen_mode();
        else
            clear_screen();
        set_text_size(80, 30);  // changes nothing
        EXPECT_TRUE(lit_pixels().empty());
        EXPECT_EQ(text_cursor().row, 1);
        EXPECT_EQ(text_cursor().column, 1);
        EXPECT_EQ(graphics_cursor().x, 320);
        EXPECT_EQ(graphics_cursor().y, 240);
        EXPECT_EQ(foreground(), mode ? 15 : 4);
    }
}

// Colour numbers round like coordinates; the foreground colours lines and text.
TEST_F(Display, ForegroundRoundsToNearestTiesToEven)
{
    const std::vector<std::pair<double, Colour>> cases = {
        {2.5, 2}, {3.5, 4}, {13.5, 14}, {14.5, 14}, {0.4, 0}, {15.4, 15}, {-0.4, 0}, {10.0, 10}, {8.5, 8}, {0.5, 0},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(text_of(value));
        clear_screen();
        set_foreground(value);
        EXPECT_EQ(foreground(), expected);
        set_pixel(0, 5, 1);
        line_to(3, 5);
        EXPECT_EQ(screen().at(3, 5), expected);
        locate(2, 1);
        print_line(std::string(1, kFullBlock));
        EXPECT_EQ(screen().at(0, 16), expected);
    }
}

// A circle's radius rounds like a coordinate: the ring has the rounded radius's
// extent and its number of pixels (1, 12, 16 and 24 for radii 0, 2, 3 and 4).
TEST_F(Display, CircleRadiusRounds)
{
    const std::vector<std::tuple<double, int, std::size_t>> cases = {
        {0.4, 0, 1}, {0.5, 0, 1}, {1.5, 2, 12}, {2.5, 2, 12}, {2.6, 3, 16}, {3.5, 4, 24}, {4.4999, 4, 24},
    };
    for (const auto& [radius, rounded, pixels] : cases) {
        SCOPED_TRACE(text_of("radius ", radius));
        clear_screen();
        draw_circle(10.5, 9.5, radius, 14);  // centre (10, 10)
        const std::vector<Pixel> lit = lit_pixels();
        EXPECT_EQ(lit.size(), pixels);
        EXPECT_EQ(lit.front().first, 10 - rounded);  // the leftmost column
        EXPECT_EQ(lit.back().first, 10 + rounded);   // the rightmost
        EXPECT_EQ(screen().at(10, 10 - rounded), 14);
        EXPECT_EQ(screen().at(10, 10 + rounded), 14);
        EXPECT_EQ(screen().at(10 + rounded, 10), 14);
        EXPECT_EQ(graphics_cursor().x, 10);
        EXPECT_EQ(graphics_cursor().y, 10);
    }
}

// Colour arguments of set_pixel, draw_circle and border_fill round like the
// foreground, ties to even.
TEST_F(Display, ColourArgumentsRound)
{
    const std::vector<std::pair<double, Colour>> cases = {{2.5, 2}, {3.5, 4}, {11.4999, 11}, {12.5, 12}, {0.5, 0}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(text_of("colour ", value));
        clear_screen();
        set_pixel(5, 5, value);
        EXPECT_EQ(screen().at(5, 5), expected);
        draw_circle(50, 50, 3, value);
        EXPECT_EQ(screen().at(50, 47), expected);
        border_fill(300, 300, value, 15.4);  // border 15: nothing on screen stops it
        EXPECT_EQ(screen().at(300, 300), expected);
        EXPECT_EQ(screen().at(639, 479), expected);
    }
}

// border_fill without a border colour takes the fill colour as its border: the
// fill stops at pixels of its own colour and paints over every other colour.
TEST_F(Display, BorderFillWithoutBorderStopsAtItsOwnColour)
{
    const std::string before = "..........\n"
                               ".########.\n"
                               ".#..+...#.\n"
                               ".#.@..+.#.\n"
                               ".#......#.\n"
                               ".########.\n"
                               "..........\n";
    // The fill's colour is the frame's (12): inside, every pixel turns 12.
    const std::string after = "..........\n"
                              ".########.\n"
                              ".########.\n"
                              ".########.\n"
                              ".########.\n"
                              ".########.\n"
                              "..........\n";
    int y = 100;
    int x = 100;
    for (const char pixel : before) {
        if (pixel == '\n') {
            ++y;
            x = 100;
            continue;
        }
        set_pixel(x++, y, art_colour(pixel));
    }
    border_fill(104, 103, kBorderColour);
    EXPECT_EQ(read_art(screen(), 100, 100, 10, 7), after);
    EXPECT_TRUE(outside_is(101, 101, 108, 105, kBlack));
    EXPECT_EQ(graphics_cursor().x, 104);
    EXPECT_EQ(graphics_cursor().y, 103);
}

// A character replaces exactly its cell: row r, column c covers x 8(c-1) to
// 8c-1 and y 16(r-1) to 16r-1.
TEST_F(Display, TextCellGeometry)
{
    const std::vector<std::pair<int, int>> cells = {{1, 1}, {1, 80}, {30, 1}, {30, 80}, {15, 40}, {2, 3}};
    for (const auto& [row, column] : cells) {
        SCOPED_TRACE(text_of("row ", row, ", column ", column));
        clear_screen();
        set_foreground(11);
        locate(row, column);
        print_line(std::string(1, kFullBlock));
        const int left = 8 * (column - 1);
        const int top = 16 * (row - 1);
        for (int y = top; y <= top + 15; ++y)
            for (int x = left; x <= left + 7; ++x)
                ASSERT_EQ(screen().at(x, y), 11) << "pixel (" << x << ", " << y << ")";
        EXPECT_TRUE(outside_is(left, top, left + 7, top + 15, kBlack));
    }
}

// Text over colour: every character, spaces included, shows a black cell behind
// its glyph, and nothing beyond its cells changes.
TEST_F(Display, TextOverColourHasBlackCells)
{
    paint_screen(4);
    set_foreground(14);
    locate(3, 5);
    print_line("A B");
    EXPECT_TRUE(cell_shows(3, 5, 'A', 14));
    EXPECT_TRUE(cell_shows(3, 7, 'B', 14));
    for (int y = 32; y < 48; ++y)
        for (int x = 40; x < 48; ++x)
            ASSERT_EQ(screen().at(x, y), kBlack) << "the space's cell at (" << x << ", " << y << ")";
    EXPECT_TRUE(outside_is(32, 32, 55, 47, 4));
}

// Every byte is a glyph of its own, control codes included: 256 bytes fill three
// rows and 16 cells of the fourth, each with its glyph, and the cursor ends at
// column 1 of the row after.
TEST_F(Display, EveryByteValuePrintsItsGlyph)
{
    std::string every_byte;
    for (int code = 0; code < 256; ++code)
        every_byte += static_cast<char>(code);
    paint_screen(6);
    set_foreground(13);
    print_line(every_byte);
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(text_of("byte ", code));
        EXPECT_TRUE(cell_shows(code / 80 + 1, code % 80 + 1, static_cast<unsigned char>(code), 13));
    }
    EXPECT_EQ(text_cursor().row, 5);
    EXPECT_EQ(text_cursor().column, 1);
    for (int y = 64; y < kScreenHeight; ++y)
        for (int x = y < 64 + 16 ? 128 : 0; x < kScreenWidth; ++x)
            ASSERT_EQ(screen().at(x, y), 6) << "pixel (" << x << ", " << y << ")";
}

// After print_line the text cursor stands at column 1 of the next row.
TEST_F(Display, PrintLineMovesTheCursorToTheNextRow)
{
    struct Case {
        int row, column;
        std::string text;
        TextCursor after;
    };
    const std::vector<Case> cases = {
        {5, 10, "abc", {6, 1}},
        {1, 80, "x", {2, 1}},
        {1, 1, std::string(80, 'w'), {2, 1}},  // a full row does not leave a blank row behind
        {7, 1, std::string(81, 'w'), {9, 1}},  // one more character goes on to the next row
        {28, 1, "last before the scrolling row", {29, 1}},
        {12, 3, "", {13, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(text_of("row ", test.row, ", column ", test.column, ", ", test.text.size(), " characters"));
        clear_screen();
        locate(test.row, test.column);
        print_line(test.text);
        EXPECT_EQ(text_cursor().row, test.after.row);
        EXPECT_EQ(text_cursor().column, test.after.column);
    }
}

// An empty text changes no pixel; it only moves the cursor.
TEST_F(Display, EmptyTextOnlyMovesTheCursor)
{
    paint_screen(3);
    set_pixel(100, 100, 12);
    const auto before = std::make_unique<Framebuffer>(screen());
    locate(5, 10);
    print_line("");
    EXPECT_TRUE(screen().pixels == before->pixels);
    EXPECT_EQ(text_cursor().row, 6);
    EXPECT_EQ(text_cursor().column, 1);
}

// Gives every text row its own colour: row r is colour r mod 15 + 1 except for a
// black pixel every fourth column, so a row moved to another place shows.
void paint_text_rows()
{
    for (int y = 0; y < kScreenHeight; ++y) {
        const int text_row = y / kCellHeight + 1;
        set_foreground(text_row % 15 + 1);
        set_pixel(0, y);
        line_to(kScreenWidth - 1, y);
        for (int x = text_row % 4; x < kScreenWidth; x += 4)
            set_pixel(x, y, 0);
    }
}

Colour painted_colour(int text_row, int x)
{
    return x % 4 == text_row % 4 ? Colour{0} : static_cast<Colour>(text_row % 15 + 1);
}

// Printing on row 29 or 30 scrolls rows 1 to 29 up by one and clears row 29;
// row 30 never moves, and the cursor stays on row 29.
TEST_F(Display, PrintingFromRow29ScrollsRows1To29)
{
    struct Case {
        const char* name;
        int row;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"text on row 29", 29, "A"},
        {"an empty text on row 29", 29, ""},
        {"text on row 30", 30, "B"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        clear_screen();
        paint_text_rows();
        set_foreground(15);
        locate(test.row, 1);
        print_line(test.text);
        EXPECT_EQ(text_cursor().row, 29);
        EXPECT_EQ(text_cursor().column, 1);
        // Where the printed cell is now, if anything was printed.
        const int printed_row = test.text.empty() ? 0 : (test.row == 29 ? 28 : 30);
        if (printed_row != 0) {
            EXPECT_TRUE(cell_shows(printed_row, 1, static_cast<unsigned char>(test.text[0]), 15));
        }
        for (int y = 0; y < kScreenHeight; ++y) {
            const int text_row = y / kCellHeight + 1;
            for (int x = 0; x < kScreenWidth; ++x) {
                if (text_row == printed_row && x < kCellWidth)
                    continue;
                Colour expected;
                if (text_row <= 28)
                    expected = painted_colour(text_row + 1, x);
                else if (text_row == 29)
                    expected = 0;
                else
                    expected = painted_colour(30, x);
                ASSERT_EQ(screen().at(x, y), expected) << "pixel (" << x << ", " << y << ")";
            }
        }
    }
}

// Text keeps scrolling line after line at the bottom of the window: the last
// lines printed stand on rows 27 and 28, row 29 is free for the next.
TEST_F(Display, RepeatedLinesScrollOneRowEach)
{
    set_foreground(15);
    locate(27, 1);
    for (const char* text : {"a", "b", "c", "d"})
        print_line(text);
    // "a" on 27, "b" on 28, "c" on 29 then scrolled: a 26, b 27, c 28; "d" on 29 then scrolled again.
    EXPECT_TRUE(cell_shows(25, 1, 'a', 15));
    EXPECT_TRUE(cell_shows(26, 1, 'b', 15));
    EXPECT_TRUE(cell_shows(27, 1, 'c', 15));
    EXPECT_TRUE(cell_shows(28, 1, 'd', 15));
    EXPECT_TRUE(outside_is(0, 16 * 24, 7, 16 * 28 - 1, kBlack));
    EXPECT_EQ(text_cursor().row, 29);
}

// locate keeps the cursor on the grid: out-of-range and non-finite values go to
// the nearest row or column; fractions round like coordinates.
TEST_F(Display, LocateClampsToTheGrid)
{
    struct Case {
        double row, column;
        TextCursor expected;
    };
    const std::vector<Case> cases = {
        {0, 0, {1, 1}},         {31, 81, {30, 80}},
        {-5, 40, {1, 40}},      {15, 200, {15, 80}},
        {2.5, 3.5, {2, 4}},     {30.4, 80.4, {30, 80}},
        {30.5, 80.5, {30, 80}}, {0.5, 1.5, {1, 2}},
        {kNaN, kNaN, {1, 1}},   {kInfinity, -kInfinity, {30, 1}},
        {1e30, -1e30, {30, 1}}, {-1e300, 1e300, {1, 80}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(text_of("locate(", test.row, ", ", test.column, ")"));
        clear_screen();
        locate(test.row, test.column);
        EXPECT_EQ(text_cursor().row, test.expected.row);
        EXPECT_EQ(text_cursor().column, test.expected.column);
        print_line(std::string(1, kFullBlock));
        const int left = 8 * (test.expected.column - 1);
        const int top = 16 * (test.expected.row - 1);
        EXPECT_EQ(screen().at(left, top), 15);
        EXPECT_EQ(screen().at(left + 7, top + 15), 15);
    }
}

// A fill whose work list runs out stops the program with "Out of memory"; with
// the capacity restored the same fill succeeds.
TEST_F(Display, ExhaustedFillStopsWithOutOfMemory)
{
    for (const bool with_border : {false, true}) {
        SCOPED_TRACE(with_border ? "border_fill with a border" : "border_fill");
        clear_screen();
        set_fill_capacity(0);  // a blank screen needs one pending span
        try {
            if (with_border)
                border_fill(320, 240, 2, 12);
            else
                border_fill(320, 240, 2);
            ADD_FAILURE() << "the fill did not stop";
        } catch (const ProgramStop& stop) {
            EXPECT_STREQ(stop.message, "Out of memory");
        }
        EXPECT_EQ(graphics_cursor().x, 320);
        set_fill_capacity(raster::Filler::kScreenCapacity);
        border_fill(320, 240, 2, 12);
        EXPECT_TRUE(std::all_of(screen().pixels.begin(), screen().pixels.end(), [](Colour c) { return c == 2; }));
    }
}

// Numbers no program should pass: drawing operations neither crash nor write off
// the framebuffer, finish at once, and leave the cursors in range.
const std::vector<double>& bad_numbers()
{
    static const std::vector<double> values = {
        kNaN,
        kInfinity,
        -kInfinity,
        1e30,
        -1e30,
        std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(),
        1e300,
        268435456.5,
        -268435456.5,
        1e9,
        -1e9,
        std::numeric_limits<double>::denorm_min(),
        -0.0,
        640,
        -1,
        479.5,
    };
    return values;
}

// Each operation, however bad its numbers, completes well within a second.
template <typename Operation> void expect_quick(const char* name, Operation operation)
{
    const auto start = std::chrono::steady_clock::now();
    operation();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
}

void expect_cursor_in_range()
{
    EXPECT_GE(graphics_cursor().x, -kLimit);
    EXPECT_LE(graphics_cursor().x, kLimit);
    EXPECT_GE(graphics_cursor().y, -kLimit);
    EXPECT_LE(graphics_cursor().y, kLimit);
    EXPECT_GE(text_cursor().row, 1);
    EXPECT_LE(text_cursor().row, kTextRows);
    EXPECT_GE(text_cursor().column, 1);
    EXPECT_LE(text_cursor().column, kTextColumns);
    EXPECT_LE(foreground(), 15);
}

// Non-finite and huge values map to the far ends of the coordinate range; NaN to
// the negative end, off screen.
TEST_F(Display, BadNumbersBecomeFarOffScreenPoints)
{
    const std::vector<std::pair<double, std::int64_t>> cases = {
        {kNaN, -kLimit},        {kInfinity, kLimit},      {-kInfinity, -kLimit},
        {1e30, kLimit},         {-1e30, -kLimit},         {std::numeric_limits<double>::max(), kLimit},
        {268435456.5, kLimit},  {-268435457.0, -kLimit},  {268435456.0, kLimit},
        {2147483648.0, kLimit}, {-2147483648.0, -kLimit}, {3e9, kLimit},
        {-3e9, -kLimit},  // beyond 32 bits
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(text_of(value));
        EXPECT_EQ(to_pixel(value), expected);
        set_pixel(value, -value);
        EXPECT_EQ(graphics_cursor().x, expected);
        EXPECT_EQ(graphics_cursor().y, std::isnan(value) ? -kLimit : -expected);
    }
    EXPECT_TRUE(lit_pixels().empty());
}

// Lines between far-off points light exactly their on-screen part.
TEST_F(Display, LinesBetweenBadNumbersLightTheirOnScreenPart)
{
    std::vector<Pixel> diagonal;
    for (int k = 0; k < kScreenHeight; ++k)
        diagonal.emplace_back(k, k);
    std::vector<Pixel> row_seven;
    for (int x = 0; x < kScreenWidth; ++x)
        row_seven.emplace_back(x, 7);
    std::vector<Pixel> column_320;
    for (int y = 0; y < kScreenHeight; ++y)
        column_320.emplace_back(320, y);
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
        const std::vector<Pixel>* expected;
    };
    const std::vector<Pixel> nothing;
    const std::vector<Case> cases = {
        {"-infinity to +infinity", -kInfinity, -kInfinity, kInfinity, kInfinity, &diagonal},
        {"NaN to 1e30", kNaN, kNaN, 1e30, 1e30, &diagonal},
        {"row 7 from NaN to 1e300", kNaN, 7, 1e300, 7, &row_seven},
        {"column 320 from -infinity to +infinity", 320, -kInfinity, 320, kInfinity, &column_320},
        {"column 320 from NaN to -infinity", 320, kNaN, 320, -kInfinity, &nothing},
        {"far left, along row 7 and off", -kInfinity, 7, -1, 7, &nothing},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        clear_screen();
        set_pixel(test.x0, test.y0);
        expect_quick(test.name, [&] { line_to(test.x1, test.y1); });
        EXPECT_EQ(lit_pixels(), *test.expected);
    }
}

// Every drawing operation with every bad number in every argument, and every
// pair of bad numbers for line_to.
TEST_F(Display, BadNumbersInEveryOperationFinishQuickly)
{
    const std::vector<double> good = {320, 0, 100.5, 15};
    for (const double bad : bad_numbers()) {
        SCOPED_TRACE(text_of(bad));
        for (const double other : good) {
            expect_quick("set_pixel", [&] { set_pixel(bad, other); });
            expect_quick("set_pixel", [&] { set_pixel(other, bad); });
            expect_quick("set_pixel with colour", [&] { set_pixel(other, other, bad); });
            expect_cursor_in_range();
            expect_quick("line_to", [&] { line_to(bad, other); });
            expect_quick("line_to", [&] { line_to(other, bad); });
            expect_quick("line_to", [&] { line_to(other, other); });  // back from the far point
            expect_cursor_in_range();
            expect_quick("draw_circle centre x", [&] { draw_circle(bad, other, other, 3); });
            expect_quick("draw_circle centre y", [&] { draw_circle(other, bad, other, 4); });
            expect_quick("draw_circle radius", [&] { draw_circle(other, other, bad, 5); });
            expect_quick("draw_circle colour", [&] { draw_circle(other, other, other, bad); });
            expect_cursor_in_range();
            expect_quick("border_fill seed x", [&] { border_fill(bad, other, 6); });
            expect_quick("border_fill seed y", [&] { border_fill(other, bad, 7, 8); });
            expect_quick("border_fill colour", [&] { border_fill(other, other, bad); });
            expect_quick("border_fill border", [&] { border_fill(other, other, 9, bad); });
            expect_cursor_in_range();
            expect_quick("locate", [&] { locate(bad, other); });
            expect_quick("locate", [&] { locate(other, bad); });
            expect_quick("set_foreground", [&] { set_foreground(bad); });
            expect_quick("print_line", [&] { print_line("ok"); });
            expect_cursor_in_range();
        }
        expect_quick("all bad", [&] {
            set_pixel(bad, bad, bad);
            line_to(bad, bad);
            draw_circle(bad, bad, bad, bad);
            border_fill(bad, bad, bad);
            border_fill(bad, bad, bad, bad);
            locate(bad, bad);
            set_foreground(bad);
        });
        expect_cursor_in_range();
        for (const double second : bad_numbers()) {
            set_pixel(bad, second, 0);
            expect_quick("line_to between bad numbers", [&] { line_to(second, bad); });
        }
    }
    EXPECT_TRUE(std::all_of(screen().pixels.begin(), screen().pixels.end(), [](Colour c) { return c <= 15; }));
}

// A fill seeded far off screen paints nothing, whatever its colours.
TEST_F(Display, FillSeededAtBadNumbersPaintsNothing)
{
    const std::vector<std::pair<double, double>> seeds = {
        {kNaN, 240},  {320, kNaN},  {kInfinity, 240}, {320, -kInfinity}, {1e30, 1e30},
        {-1e30, 240}, {639.5, 240}, {320, 479.5},     {-0.5000001, 240}, {320, -0.75},
    };
    for (const auto& [x, y] : seeds) {
        SCOPED_TRACE(text_of("(", x, ", ", y, ")"));
        clear_screen();
        border_fill(x, y, 2);
        border_fill(x, y, 2, 12);
        EXPECT_TRUE(lit_pixels().empty());
    }
}

}  // namespace
