// The title screen: its frames and tabs, its texts in their cells and colours,
// its empty rows, and the key that ends it.

#include "demo_support.h"
#include "services/inspection.h"
#include "services/machine.h"

#include <algorithm>
#include <string>

namespace vantoli::demo_tests {
namespace {

// Colours are numbers compared directly with the framebuffer's pixels. Two more appear below as
// bare numbers: 0 for the black ground and 1 for the blue that fills the tabs.
constexpr Colour kFrameRed = 12;
constexpr Colour kCyan = 11;
constexpr Colour kGreen = 10;
constexpr Colour kYellow = 14;

std::string repeat(const char* piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The five frame rows, from the layout's description of each.
std::string frame_row(int row)
{
    // The leading spaces set the columns: 17 put the upper tab's corner in column 18, and 14 put
    // the wider frame's edge in column 15. They must agree with the columns that tab_insides()
    // passes for the tabs.
    const std::string spaces14(14, ' '), spaces17(17, ' '), spaces7(7, ' ');
    const char* across = "\xC4";
    switch (row) {
    // Sixteen strokes fill columns 19 to 34 between corners in 18 and 35. Seven spaces then bring
    // the second tab to columns 43 to 53.
    case 1: return spaces17 + "\xDA" + repeat(across, 16) + "\xBF" + spaces7 + "\xDA" + repeat(across, 9) + "\xBF";
    case 2:
        return spaces14 + "\xDA\xC4\xC4\xC1" + repeat(across, 16) + "\xC1\xC4\xC4\xBF" + " " + "\xDA\xC4\xC4\xC1" +
            repeat(across, 9) + "\xC1\xC4\xC4\xBF";
    // The left frame ends in column 38 and the right one starts in column 40, so the single stroke
    // in column 39 joins them. The blanks inside are overwritten later by the title and the
    // credit.
    case 3: return spaces14 + "\xB3" + std::string(22, ' ') + "\xC3\xC4\xB4" + std::string(15, ' ') + "\xB3";
    case 4:
        return spaces14 + "\xC0\xC4\xC4\xC2" + repeat(across, 16) + "\xC2\xC4\xC4\xD9" + " " + "\xC0\xC4\xC4\xC2" +
            repeat(across, 9) + "\xC2\xC4\xC4\xD9";
    // Row 5 lands here, as does a number outside 1 to 4; callers pass 1 to 5 only.
    default: return spaces17 + "\xC0" + repeat(across, 16) + "\xD9" + spaces7 + "\xC0" + repeat(across, 9) + "\xD9";
    }
}

// A block of screen pixels, not of text cells. Both edges belong to it, so loops over it run with
// <= and a one-pixel block has left == right.
struct Rectangle {
    int left, top, right, bottom;  // inclusive

    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The tabs' insides, from the strokes of the font's line-drawing glyphs: the one
// line of the horizontal stroke and the columns of the vertical one. A tab runs
// between the corner glyphs in columns first and last, and between the
// horizontal strokes of two text rows.
std::vector<Rectangle> tab_insides()
{
    int stroke_line = -1;
    for (int line = 0; line < kCellHeight; ++line)
        if (kFontGlyphs[0xC4][line] != 0)
            stroke_line = line;
    int stroke_left = -1, stroke_right = -1;
    // Bit 7 is the leftmost pixel, so shifting 0x80 right by the pixel's offset tests it. The
    // first hit gives the stroke's left edge and the last hit its right edge, which allows for a
    // stroke several pixels wide.
    for (int bit = 0; bit < kCellWidth; ++bit)
        if ((kFontGlyphs[0xB3][0] & (0x80 >> bit)) != 0) {
            if (stroke_left < 0)
                stroke_left = bit;
            stroke_right = bit;
        }
    const auto tab = [&](int first_column, int last_column, int upper_row) {
        return Rectangle{8 * (first_column - 1) + stroke_right + 1, 16 * (upper_row - 1) + stroke_line + 1,
                         8 * (last_column - 1) + stroke_left - 1, 16 * upper_row + stroke_line - 1};
    };
    // The upper row is 1 for the tabs above the frames and 4 for those below, since each tab spans
    // the lower part of one row and the upper part of the next.
    return {tab(18, 35, 1), tab(43, 53, 1), tab(18, 35, 4), tab(43, 53, 4)};
}

const Framebuffer& title_screen()
{
    // The run is static, so it happens once and the returned reference stays valid for every test
    // that shares the picture. The outcome is checked again on each call.
    static const DemoRun run = run_demo({}, 0);
    EXPECT_EQ(run.result.outcome, Outcome::Waiting);
    return *run.screen;
}

// Checks a text whose wording is ours to choose: every pixel of its cells is
// colour 0 or `ink`, and its first and last cells are not blank.
void expect_free_text(const Framebuffer& screen, int row, int first_column, int last_column, Colour ink)
{
    // Only the two end cells must hold ink, which pins the text's extent. Cells between them may
    // be blank, so the wording can contain spaces.
    int first_ink = 0, last_ink = 0;
    for (int column = first_column; column <= last_column; ++column) {
        int inked = 0;
        for (int y = 16 * (row - 1); y < 16 * row; ++y)
            for (int x = 8 * (column - 1); x < 8 * column; ++x) {
                EXPECT_TRUE(screen.at(x, y) == 0 || screen.at(x, y) == ink) << x << "," << y;
                inked += screen.at(x, y) == ink;
            }
        if (column == first_column)
            first_ink = inked;
        if (column == last_column)
            last_ink = inked;
    }
    EXPECT_GT(first_ink, 0) << "row " << row << " column " << first_column;
    EXPECT_GT(last_ink, 0) << "row " << row << " column " << last_column;
}

// The credit's name and the maker's notice are worded freely; the rest of the
// screen is fixed to the pixel.
TEST(TitleScreen, ShowsItsLayoutCellByCell)
{
    const Framebuffer& actual = title_screen();
    // The expected picture is built here from the layout and compared as a whole, so a stray pixel
    // anywhere outside the copied cells fails the test.
    Framebuffer expected;
    for (int row = 1; row <= 5; ++row)
        put_text(expected, row, 1, frame_row(row), kFrameRed);
    for (const Rectangle& tab : tab_insides())
        for (int y = tab.top; y <= tab.bottom; ++y)
            for (int x = tab.left; x <= tab.right; ++x)
                expected.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = 1;
    put_text(expected, 3, 17, "VGA\xC4Vantoli Ver. 2.2", kCyan);
    put_text(expected, 3, 42, "by ", kCyan);
    // These texts start in column 1 and carry their indent as spaces; nine spaces put the first
    // letter in column 10.
    put_text(expected, 13, 1, "         Press `F1' anytime when the program is running to end.", kGreen);
    put_text(expected, 15, 1, "                 Press `F2' anytime to pause program", kGreen);
    put_text(expected, 16, 1, "              and then press any other key to continue.", kGreen);
    put_text(expected, 18, 1, "                   Press any key to run the program.", kGreen);
    put_text(expected, 27, 1, "                    This program is PUBLIC DOMAIN.", kYellow);

    {
        SCOPED_TRACE("credit name");
        expect_free_text(actual, 3, 45, 54, kCyan);
    }
    {
        SCOPED_TRACE("maker's notice");
        expect_free_text(actual, 25, 25, 45, kYellow);
    }
    // Take the freely worded cells over once they have been checked.
    const auto copy_cells = [&](int row, int first_column, int last_column) {
        for (int y = 16 * (row - 1); y < 16 * row; ++y)
            for (int x = 8 * (first_column - 1); x < 8 * last_column; ++x)
                expected.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = actual.at(x, y);
    };
    // Cells copied from the actual screen always match, so these ranges must equal the ones
    // checked by expect_free_text() above. A wider range would hide errors.
    copy_cells(3, 45, 54);
    copy_cells(25, 25, 45);
    EXPECT_TRUE(same_screen(actual, expected, "title_screen"));
}

TEST(TitleScreen, EachFillStaysInItsTab)
{
    const Framebuffer& screen = title_screen();
    const auto tabs = tab_insides();
    for (std::size_t index = 0; index < tabs.size(); ++index) {
        SCOPED_TRACE("tab " + std::to_string(index));
        const Rectangle& tab = tabs[index];
        EXPECT_LT(tab.left, tab.right);
        EXPECT_LT(tab.top, tab.bottom);
        for (int y = tab.top; y <= tab.bottom; ++y)
            for (int x = tab.left; x <= tab.right; ++x)
                ASSERT_EQ(screen.at(x, y), 1) << x << "," << y;
    }
    // The loop above shows that each tab is wholly blue; this one shows that nothing else is.
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool in_tab =
                std::any_of(tabs.begin(), tabs.end(), [&](const Rectangle& tab) { return tab.contains(x, y); });
            if (!in_tab) {
                ASSERT_NE(screen.at(x, y), 1) << "blue outside the tabs at " << x << "," << y;
            }
        }
    // The frames' insides, between their strokes, hold only black and the cyan texts.
    const Rectangle frames[] = {{8 * 14 + 5, 16 + 8, 8 * 37 + 2, 48 + 6}, {8 * 39 + 5, 16 + 8, 8 * 55 + 2, 48 + 6}};
    for (const Rectangle& frame : frames)
        for (int y = frame.top; y <= frame.bottom; ++y)
            for (int x = frame.left; x <= frame.right; ++x) {
                const Colour colour = screen.at(x, y);
                ASSERT_TRUE(colour == 0 || colour == kCyan) << x << "," << y << " has " << int(colour);
            }
}

TEST(TitleScreen, EmptyRowsStayEmpty)
{
    const Framebuffer& screen = title_screen();
    // Together with the rows that hold frames or text (1 to 5, 13, 15, 16, 18, 25 and 27), these
    // make up all 30. Row 28 must stay black although the text cursor waits there.
    for (const int row : {6, 7, 8, 9, 10, 11, 12, 14, 17, 19, 20, 21, 22, 23, 24, 26, 28, 29, 30}) {
        SCOPED_TRACE("row " + std::to_string(row));
        int inked = 0;
        for (int y = 16 * (row - 1); y < 16 * row; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                inked += screen.at(x, y) != 0;
        EXPECT_EQ(inked, 0);
    }
}

TEST(TitleScreen, TextsStandInTheirCellsAndColours)
{
    const Framebuffer& screen = title_screen();
    {
        SCOPED_TRACE("title");
        expect_text(screen, 3, 17, "VGA\xC4Vantoli Ver. 2.2", kCyan);
    }
    {
        SCOPED_TRACE("credit");
        expect_text(screen, 3, 42, "by ", kCyan);
        expect_free_text(screen, 3, 45, 54, kCyan);
        // The credit may not spill into column 55, which keeps a blank between it and the frame's
        // edge in column 56.
        EXPECT_TRUE(cell_shows(screen, 3, 55, ' ', kCyan));
        EXPECT_TRUE(cell_shows(screen, 3, 56, 0xB3, kFrameRed));
    }
    struct Line {
        int row;
        std::string_view text;
    };
    const Line instructions[] = {
        {13, "Press `F1' anytime when the program is running to end."},
        {15, "Press `F2' anytime to pause program"},
        {16, "and then press any other key to continue."},
        {18, "Press any key to run the program."},
    };
    // Indents pair with the instructions by index, so both arrays must keep the same order and
    // length. Adding 1 turns an indent into a column.
    const int indents[] = {9, 17, 14, 19};
    for (std::size_t index = 0; index < std::size(instructions); ++index) {
        SCOPED_TRACE("row " + std::to_string(instructions[index].row));
        expect_text(screen, instructions[index].row, indents[index] + 1, instructions[index].text, kGreen);
    }
    {
        SCOPED_TRACE("notices");
        expect_free_text(screen, 25, 25, 45, kYellow);
        expect_text(screen, 27, 21, "This program is PUBLIC DOMAIN.", kYellow);
    }
}

TEST(TitleScreen, WaitsWithTheTextCursorOnRow28)
{
    // A run of its own, not the shared one: the cursor and the phase are read from outside the
    // run's result, and other tests may have run the demo since.
    const DemoRun run = run_demo({}, 0);
    ASSERT_EQ(run.result.outcome, Outcome::Waiting);
    EXPECT_EQ(text_cursor().row, 28);
    EXPECT_EQ(text_cursor().column, 1);
    EXPECT_EQ(demo::phase.stored(), 1.0f);
}

// Any key but F1 and F2 ends the wait, one-character and two-character texts alike.
TEST(TitleScreen, AnyOtherKeyStartsTheAnimation)
{
    // Each pair is a character and a scan code, with character 0 for the two-character keys. Scan
    // code 61 is F3, next to F2's 60, so a test for F2 that is off by one would show here.
    const Key keys[] = {letter('a'), letter(' '), {13, 28}, {27, 1}, {0, 72}, {0, 61}, {0, 68}, {3, 46}};
    for (const Key& key : keys) {
        SCOPED_TRACE("key " + std::to_string(key.character) + "/" + std::to_string(key.scan));
        const DemoRun run = run_demo({typed(key)}, 1);
        EXPECT_EQ(run.result.outcome, Outcome::Globes);
        EXPECT_EQ(run.result.globes, 1u);
        // The phase moves from the 1 seen while waiting to 2, which shows that the key took the
        // program past the title screen.
        EXPECT_EQ(demo::phase.stored(), 2.0f);
    }
}

}  // namespace
}  // namespace vantoli::demo_tests
