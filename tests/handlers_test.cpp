// The F1 and F2 handlers: the two farewell layouts, pauses that resume exactly,
// how the two keys interact, and a key pressed before any check of a short run
// landing at that step.

#include "demo_support.h"
#include "services/inspection.h"
#include "services/machine.h"

#include <algorithm>
#include <string>

namespace vantoli::demo_tests {
namespace {

// Each test scripts key presses at chosen moments, lets run_demo play them, and compares the
// screen, outcome or counts that result. Most expected screens are made by painting the farewell
// onto a picture from another run that stopped at the same moment, so the drawing itself is not
// restated here. Two such base pictures are cached and shared between tests, and are copied before
// anything is painted on them. Values read from the live program, such as the graphics cursor,
// belong to the latest run and must be read before the next one starts.
constexpr Colour kFarewellCyan = 3;

// The farewell band of the animation over `picture`: rows 14 to 16, columns 24
// to 58, black, with the cyan text in the middle row.
Framebuffer with_band(const Framebuffer& picture)
{
    // Works on a copy, since `picture` is often one of the cached pictures shared by other tests.
    Framebuffer screen = picture;
    const std::string blank(35, ' ');
    // Text cells are 8 x 16 pixels and count from 1, so the three rows cover x (24 - 1) * 8 = 184
    // to 58 * 8 - 1 = 463 and y (14 - 1) * 16 = 208 to 16 * 16 - 1 = 255.
    put_text(screen, 14, 24, blank, kFarewellCyan);
    put_text(screen, 15, 24, kFarewell, kFarewellCyan);
    put_text(screen, 16, 24, blank, kFarewellCyan);
    return screen;
}

// The farewell of the title screen over `picture`: row 25 from column 19.
Framebuffer with_title_farewell(const Framebuffer& picture)
{
    // Unlike the band, this form has no blank rows around the text, so the rest of the title stays
    // as it was.
    Framebuffer screen = picture;
    put_text(screen, 25, 19, kFarewell, kFarewellCyan);
    return screen;
}

const Framebuffer& title_picture()
{
    // With no key in the script the run stops in the title screen's wait. It is played once, on
    // the first call, and that call replaces the live program state.
    static const DemoRun run = run_demo({}, 0);
    return *run.screen;
}

const Framebuffer& picture_after_globes(std::uint64_t globes)
{
    // Slots are filled on demand and never moved, so returned references stay valid. `globes` must
    // be below 8.
    static std::vector<std::unique_ptr<Framebuffer>> pictures(8);
    if (!pictures[globes])
        pictures[globes] = std::move(run_demo({typed(letter('a'))}, globes).screen);
    return *pictures[globes];
}

TEST(Farewell, DuringTheAnimationIsABlackBandWithCyanText)
{
    // F1 comes once globe 2 is complete and x then ends the farewell wait. The limit of 10 is far
    // off, so a stop at 2 globes can only come from F1.
    const DemoRun run = run_demo({typed(letter('a')), after_line(kF1, 2), typed(letter('x'))}, 10);
    ASSERT_EQ(run.result.outcome, Outcome::Ended);
    EXPECT_EQ(run.result.globes, 2u);
    EXPECT_EQ(run.lines, 2 * kLinesPerGlobe);  // the picture stopped where it was
    EXPECT_TRUE(same_screen(*run.screen, with_band(picture_after_globes(2)), "farewell_band"));

    // Stated in pixels: the band is x 184-463, y 208-255, cyan only in its middle row.
    const Framebuffer& before = picture_after_globes(2);
    // The loops take in a margin of 8 pixels around the band, enough to catch a band that is one
    // pixel too large or out of place.
    for (int y = 200; y < 264; ++y)
        for (int x = 176; x < 472; ++x) {
            const Colour colour = run.screen->at(x, y);
            if (x < 184 || x > 463 || y < 208 || y > 255) {
                ASSERT_EQ(colour, before.at(x, y)) << x << "," << y;
            } else if (y >= 224 && y < 240) {
                // The text row holds both glyph and background pixels, so either colour is
                // accepted here; the comparison above already fixed which is which.
                ASSERT_TRUE(colour == 0 || colour == kFarewellCyan) << x << "," << y;
            } else {
                ASSERT_EQ(colour, 0) << x << "," << y;
            }
        }
}

TEST(Farewell, InTheMiddleOfAGlobeKeepsTheHalfDrawnPicture)
{
    // A pause paints nothing, so stopping at the same line with F2 yields the half-drawn picture
    // that the farewell should cover.
    const DemoRun paused = run_demo({typed(letter('a')), after_line(kF2, 3, 100)}, 10);
    ASSERT_EQ(paused.result.outcome, Outcome::Waiting);
    const DemoRun ended = run_demo({typed(letter('a')), after_line(kF1, 3, 100), typed(letter('x'))}, 10);
    ASSERT_EQ(ended.result.outcome, Outcome::Ended);
    // Two whole globes and 100 lines of the third: 2 * 496 + 100 = 1092.
    EXPECT_EQ(ended.lines, 2 * kLinesPerGlobe + 100);
    EXPECT_TRUE(same_screen(*ended.screen, with_band(*paused.screen), "farewell_mid_globe"));
}

TEST(Farewell, OnTheTitleScreenReplacesTheNotice)
{
    const DemoRun run = run_demo({typed(kF1), typed(letter('x'))}, 10);
    ASSERT_EQ(run.result.outcome, Outcome::Ended);
    EXPECT_EQ(run.lines, 0u);  // the animation never started
    // The phase only becomes 2 after the title's key has been taken, so 1 shows that F1 did not
    // count as that key.
    EXPECT_EQ(demo::phase.stored(), 1.0f);
    EXPECT_TRUE(same_screen(*run.screen, with_title_farewell(title_picture()), "farewell_title"));
    // Columns 19 to 53 of row 25 cover the whole notice, columns 25 to 45.
    for (int x = 0; x < 8 * 18; ++x)
        for (int y = 16 * 24; y < 16 * 25; ++y)
            ASSERT_EQ(run.screen->at(x, y), 0);
    // Column 53 ends at x 423, so this loop starts with column 54 at x 424.
    for (int x = 8 * 53; x < kScreenWidth; ++x)
        for (int y = 16 * 24; y < 16 * 25; ++y)
            ASSERT_EQ(run.screen->at(x, y), 0);
}

// With a key waiting for the title screen, wait_key checks twice (its own check
// and poll_key's, checks 45 and 46), then phase = 2 is check 47, the five
// assignments after it checks 48 to 52, and draw_sky's clear_screen check 53.
TEST(Farewell, BetweenTheTitleKeyAndTheClearingIsTheBandOverTheTitle)
{
    enum class Form { Title, BandOverTitle, BandOverBlack, BandOverBlue };
    struct Case {
        std::uint64_t check;
        Form form;
    };
    // A key set before a check is handled ahead of the step that check guards. F1 before check 47
    // therefore still finds the title phase, and before 48 finds phase 2 with the title still on
    // the screen. In the same way 53 comes ahead of the clearing and 54 after it, and by 55 the
    // screen is blue.
    const Case cases[] = {
        {45, Form::Title},         {46, Form::Title},         {47, Form::Title},         {48, Form::BandOverTitle},
        {50, Form::BandOverTitle}, {53, Form::BandOverTitle}, {54, Form::BandOverBlack}, {55, Form::BandOverBlue},
    };
    Framebuffer black;
    Framebuffer blue;
    blue.pixels.fill(1);
    for (const Case& test_case : cases) {
        SCOPED_TRACE("F1 before check " + std::to_string(test_case.check));
        // The letter is already waiting at the first check, which keeps the numbering of the later
        // checks fixed. The final x ends the farewell wait.
        const DemoRun run =
            run_demo({before_check(letter('a'), 1), before_check(kF1, test_case.check), typed(letter('x'))}, 1);
        ASSERT_EQ(run.result.outcome, Outcome::Ended);
        switch (test_case.form) {
        case Form::Title: EXPECT_TRUE(same_screen(*run.screen, with_title_farewell(title_picture()))); break;
        case Form::BandOverTitle: EXPECT_TRUE(same_screen(*run.screen, with_band(title_picture()))); break;
        case Form::BandOverBlack: EXPECT_TRUE(same_screen(*run.screen, with_band(black))); break;
        case Form::BandOverBlue: EXPECT_TRUE(same_screen(*run.screen, with_band(blue))); break;
        }
    }
    // Over the title, the band replaces the instructions from column 24 on in rows
    // 15 and 16 and leaves row 13 whole.
    const DemoRun run = run_demo({before_check(letter('a'), 1), before_check(kF1, 50), typed(letter('x'))}, 1);
    expect_text(*run.screen, 13, 10, "Press `F1' anytime when the program is running to end.", 10);
    expect_text(*run.screen, 15, 18, "Press ", 10);
    expect_text(*run.screen, 15, 24, kFarewell, kFarewellCyan);
    expect_text(*run.screen, 16, 15, "and then", 10);
    expect_text(*run.screen, 16, 24, std::string(35, ' '), kFarewellCyan);
}

// A pause that ends goes on exactly where it stopped: every later frame is the
// frame of a run without it.
TEST(Pause, ResumesAsIfThereHadBeenNone)
{
    const std::uint64_t moments[][2] = {{1, 1}, {3, 1}, {3, 250}, {3, 496}, {5, 496}};
    RunSettings plain;
    plain.keys = {typed(letter('a'))};
    plain.globe_limit = 7;
    plain.frame_every = 1;
    std::vector<std::vector<Colour>> expected_frames;
    plain.on_frame = [&](std::uint64_t) {
        // Copies the pixels, because screen() is the live screen and the next globe draws over it.
        expected_frames.emplace_back(screen().pixels.begin(), screen().pixels.end());
    };
    ASSERT_EQ(run_demo(std::move(plain)).result.outcome, Outcome::Globes);

    for (const auto& [globe, line] : moments) {
        SCOPED_TRACE("F2 at globe " + std::to_string(globe) + " line " + std::to_string(line));
        const DemoRun paused = run_demo({typed(letter('a')), after_line(kF2, globe, line)}, 7);
        ASSERT_EQ(paused.result.outcome, Outcome::Waiting);
        EXPECT_EQ(paused.lines, (globe - 1) * kLinesPerGlobe + line);
        // A pause after a globe's last line falls on a frame boundary, so its screen can be
        // checked against the stored frame. Globe 1 is at index 0.
        if (line == kLinesPerGlobe) {
            const auto& frame = expected_frames[globe - 1];
            EXPECT_TRUE(std::equal(frame.begin(), frame.end(), paused.screen->pixels.begin()));
        }

        RunSettings resumed;
        resumed.keys = {typed(letter('a')), after_line(kF2, globe, line), typed(letter('x'))};
        resumed.globe_limit = 7;
        resumed.frame_every = 1;
        std::size_t frames = 0;
        resumed.on_frame = [&](std::uint64_t globes) {
            // A failed ASSERT leaves only this callback, not the test; it keeps the index in range
            // if too many frames arrive.
            ASSERT_LT(frames, expected_frames.size());
            const auto& frame = expected_frames[frames++];
            EXPECT_TRUE(std::equal(frame.begin(), frame.end(), screen().pixels.begin())) << "frame " << globes;
        };
        const DemoRun run = run_demo(std::move(resumed));
        EXPECT_EQ(run.result.outcome, Outcome::Globes);
        // Catches a run that delivered too few frames, which the callback cannot notice.
        EXPECT_EQ(frames, expected_frames.size());
    }
}

// Paused right after line m and right after line m + 1, the screens differ only
// by line m + 1: pixels of the globe's colour between the two graphics cursors.
TEST(Pause, StopsBetweenTwoLines)
{
    // The list includes the edges of the drawing: a curve has 31 lines, so 30 leads to its last
    // line and 31 to the next curve's first; 247 leads to the last line of the first family and
    // 495 to the last of the globe.
    for (const std::uint64_t line : {1u, 2u, 17u, 30u, 31u, 247u, 300u, 495u}) {
        SCOPED_TRACE("after line " + std::to_string(line) + " of globe 3");
        const DemoRun first = run_demo({typed(letter('a')), after_line(kF2, 3, line)}, 0);
        // Read before the second run moves the cursor. It is where line m ended and so where line
        // m + 1 begins.
        const Point from = graphics_cursor();
        const DemoRun second = run_demo({typed(letter('a')), after_line(kF2, 3, line + 1)}, 0);
        const Point to = graphics_cursor();
        const Colour colour = foreground();
        ASSERT_EQ(first.result.outcome, Outcome::Waiting);
        ASSERT_EQ(second.result.outcome, Outcome::Waiting);
        EXPECT_EQ(colour, 3);
        EXPECT_EQ(second.screen->at(static_cast<int>(to.x), static_cast<int>(to.y)), colour);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                // Pixels of the new line that already had the globe's colour do not differ, so
                // they are passed over.
                if (first.screen->at(x, y) == second.screen->at(x, y))
                    continue;
                ASSERT_EQ(second.screen->at(x, y), colour) << x << "," << y;
                // The line may run in either direction on each axis, hence the min and max of its
                // two ends.
                ASSERT_GE(x, std::min(from.x, to.x));
                ASSERT_LE(x, std::max(from.x, to.x));
                ASSERT_GE(y, std::min(from.y, to.y));
                ASSERT_LE(y, std::max(from.y, to.y));
            }
    }
}

TEST(Keys, InteractAsTheirHandlersNest)
{
    const Key x = letter('x'), y = letter('y'), a = letter('a');
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
        Outcome outcome;
        std::uint64_t globes;
    };
    // With a limit of 3, the outcome Globes at 3 means the run went on, while Waiting or Ended at
    // 2 means it stopped where the key came. Handlers nest: F2 in a pause opens a second one, so x
    // ends the inner pause and y the outer. A further F2 in that inner pause is dropped, so x and
    // y still suffice. With F1 and F2 both pending, x ends the pause and y the farewell.
    const Case cases[] = {
        {"a pause waits", {typed(a), after_line(kF2, 2)}, Outcome::Waiting, 2},
        {"a key ends the pause", {typed(a), after_line(kF2, 2), typed(x)}, Outcome::Globes, 3},
        {"F1 during a pause shows the farewell", {typed(a), after_line(kF2, 2), typed(kF1)}, Outcome::Waiting, 2},
        {"F1 during a pause ends after its key",
         {typed(a), after_line(kF2, 2), typed(kF1), typed(x)},
         Outcome::Ended,
         2},
        {"F2 in its own pause pauses again", {typed(a), after_line(kF2, 2), typed(kF2), typed(x)}, Outcome::Waiting, 2},
        {"the new pause takes another key",
         {typed(a), after_line(kF2, 2), typed(kF2), typed(x), typed(y)},
         Outcome::Globes,
         3},
        {"presses of a stopped key are not counted",
         {typed(a), after_line(kF2, 2), typed(kF2), typed(kF2), typed(x), typed(y)},
         Outcome::Globes,
         3},
        {"F2 in the farewell wait pauses", {typed(a), after_line(kF1, 2), typed(kF2), typed(x)}, Outcome::Waiting, 2},
        {"then the farewell wait takes another key",
         {typed(a), after_line(kF1, 2), typed(kF2), typed(x), typed(y)},
         Outcome::Ended,
         2},
        {"F1 in the farewell wait does nothing", {typed(a), after_line(kF1, 2), typed(kF1)}, Outcome::Waiting, 2},
        {"its key still ends the program", {typed(a), after_line(kF1, 2), typed(kF1), typed(x)}, Outcome::Ended, 2},
        {"the key ending a pause is consumed",
         {typed(a), after_line(kF2, 2), typed(x), after_line(kF1, 3, 1)},
         Outcome::Waiting,
         2},
        {"the title pause's key does not start the animation", {typed(kF2), typed(x)}, Outcome::Waiting, 0},
        {"the title needs its own key", {typed(kF2), typed(x), typed(y)}, Outcome::Globes, 3},
        {"F1 in the title pause", {typed(kF2), typed(kF1), typed(x)}, Outcome::Ended, 0},
        {"F1 and F2 together: the pause comes first",
         {typed(a), after_line(kF1, 2), after_line(kF2, 2)},
         Outcome::Waiting,
         2},
        {"then the farewell", {typed(a), after_line(kF1, 2), after_line(kF2, 2), typed(x)}, Outcome::Waiting, 2},
        {"then the end", {typed(a), after_line(kF1, 2), after_line(kF2, 2), typed(x), typed(y)}, Outcome::Ended, 2},
        {"Shift-F1 quits", {typed(a), after_line({0, 84}, 2), typed(x)}, Outcome::Ended, 2},
        {"Ctrl-F1 quits", {typed(a), after_line({0, 94}, 2), typed(x)}, Outcome::Ended, 2},
        {"Alt-F2 pauses", {typed(a), after_line({0, 105}, 2)}, Outcome::Waiting, 2},
        {"F3 is an ordinary key", {typed(a), after_line({0, 61}, 2)}, Outcome::Globes, 3},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        const DemoRun run = run_demo(test_case.keys, 3);
        // Both sides are turned into text, so one comparison covers the outcome and the number of
        // globes.
        EXPECT_EQ(outcome_text(run.result), outcome_text({test_case.outcome, test_case.globes}));
    }
}

// What the screen shows in the waits of the table above.
TEST(Keys, WaitsShowTheRightPicture)
{
    const Key x = letter('x'), a = letter('a');
    const Framebuffer& globes = picture_after_globes(2);
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
        Framebuffer expected;
    };
    // A pause leaves no mark, so the pictures differ only by whether the farewell has been
    // painted. When F1 and F2 come together the band is still absent, and a key that ends the
    // title's pause leaves the title unchanged.
    const Case cases[] = {
        {"F1 during a pause", {typed(a), after_line(kF2, 2), typed(kF1)}, with_band(globes)},
        {"F2 in the farewell wait", {typed(a), after_line(kF1, 2), typed(kF2)}, with_band(globes)},
        {"F1 in the farewell wait", {typed(a), after_line(kF1, 2), typed(kF1), typed(x)}, with_band(globes)},
        {"F1 and F2 together: paused before the farewell's first step",
         {typed(a), after_line(kF1, 2), after_line(kF2, 2)},
         globes},
        {"the title pause's key", {typed(kF2), typed(x)}, title_picture()},
        {"F1 in the title pause", {typed(kF2), typed(kF1)}, with_title_farewell(title_picture())},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // None of these scripts reaches the limit of 3, so the screen is the one left by the wait
        // or by the end of the program.
        const DemoRun run = run_demo(test_case.keys, 3);
        EXPECT_TRUE(same_screen(*run.screen, test_case.expected, "wait"));
    }
}

}  // namespace
}  // namespace vantoli::demo_tests
