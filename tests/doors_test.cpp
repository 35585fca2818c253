// Every step checks for events first: F1 pressed before any one check of a short
// run (start-up, title screen, sky, first disc, first globe) starts its handler
// at exactly that step boundary, and shows the farewell of the phase at that
// moment over the picture of that moment; F2 there pauses with that picture.

#include "demo/program.h"
#include "demo_support.h"
#include "services/inspection.h"
#include "services/machine.h"
#include "tests/test_machines.h"

#include <string>

namespace vantoli::demo_tests {
namespace {

struct Moment {
    std::unique_ptr<Framebuffer> screen;
    float phase;
    std::uint64_t checks;
    std::uint64_t lines;
};

// The program stopped just before check `stop_at`, or at the first check after
// the first globe is complete.
Moment probe(std::uint64_t stop_at)
{
    test::StepMachine machine([stop_at](std::uint64_t check) { return check == stop_at; });
    machine.run();
    return {std::make_unique<Framebuffer>(screen()), demo::phase.stored(), machine.checks(), line_count()};
}

// The check numbers of the first globe, counted by hand from its steps. Up to
// check 1807 (set_foreground 15) see the sky's tests; then color_index and pass
// (1808, 1809), prepare_disc's four drawings, its assignment and its decision
// (1810-1815), the right end's set_pixel (1816), inclination = 90 and its test
// (1817, 1818). Each curve then takes 222 checks: inclination_rad, angle = 0,
// 31 vertices of seven (the angle test, angle_rad, the pass decision, px, py,
// line_to, the advance), the failing angle test, the inclination's advance and
// test. Between the families: pass + 1, its decision and the bottom point's
// set_pixel (3595-3597).
TEST(Doors, EveryStepOfTheFirstGlobeChecks)
{
    const auto line_to_check = [](int family, int curve, int vertex) -> std::uint64_t {
        return (family == 1 ? 1826 : 3607) + 222 * curve + 7 * vertex;
    };
    struct Case {
        std::uint64_t check;
        std::uint64_t lines_before;
    };
    const Case cases[] = {
        {1816, 0},
        {line_to_check(1, 0, 0), 0},
        {line_to_check(1, 0, 0) + 1, 1},
        {line_to_check(1, 0, 30), 30},
        {line_to_check(1, 1, 0), 31},
        {line_to_check(1, 1, 0) + 1, 32},
        {line_to_check(1, 7, 30), 247},
        {line_to_check(1, 7, 30) + 1, 248},
        {line_to_check(2, 0, 0), 248},
        {line_to_check(2, 0, 0) + 1, 249},
        {line_to_check(2, 4, 17), 248 + 4 * 31 + 17},
        {line_to_check(2, 7, 30), 495},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE("before check " + std::to_string(test_case.check));
        const Moment moment = probe(test_case.check);
        EXPECT_EQ(moment.checks, test_case.check);
        EXPECT_EQ(moment.lines, test_case.lines_before);
    }
    // The bottom point is plotted at check 3597: before it the cursor is at the right end.
    probe(3597);
    EXPECT_EQ(graphics_cursor().x, 470);
    EXPECT_EQ(graphics_cursor().y, 240);
    probe(3598);
    EXPECT_EQ(graphics_cursor().x, 320);
    EXPECT_EQ(graphics_cursor().y, 390);
    // The check after line 496 is the first after the globe.
    EXPECT_EQ(probe(0).checks, line_to_check(2, 7, 30) + 1);
}

TEST(Doors, F1BeforeEveryCheckOfAShortRunLandsAtThatStep)
{
    // The check after the first globe's last line ends the run.
    const std::uint64_t last_check = probe(0).checks;
    ASSERT_GT(last_check, 3000u);

    std::uint64_t title_forms = 0, band_forms = 0, plain_keys = 0;
    for (std::uint64_t check = 1; check < last_check; ++check) {
        SCOPED_TRACE("F1 before check " + std::to_string(check));
        const DemoRun run = run_demo({before_check(letter('a'), 1), before_check(kF1, check), typed(letter('x'))}, 1);
        // Before the F1 trap is on (check 9 enables it) F1 is an ordinary key,
        // left in the buffer behind the title's key.
        if (check <= 9) {
            ASSERT_EQ(run.result.outcome, Outcome::Globes);
            ++plain_keys;
            continue;
        }
        ASSERT_EQ(run.result.outcome, Outcome::Ended);
        // Pressed after the trap is on but before its handler is bound, F1 waits
        // for the binding (check 10) and runs at the next check.
        const Moment moment = probe(check == 10 ? 11 : check);
        Framebuffer expected = *moment.screen;
        // phase = 2 is check 47: a handler starting there runs before the store.
        const bool title_form = check <= 47;
        ASSERT_EQ(moment.phase, title_form ? 1.0f : 2.0f);
        if (title_form) {
            put_text(expected, 25, 19, kFarewell, 3);
            ++title_forms;
        } else {
            put_text(expected, 14, 24, std::string(35, ' '), 3);
            put_text(expected, 15, 24, kFarewell, 3);
            put_text(expected, 16, 24, std::string(35, ' '), 3);
            ++band_forms;
        }
        ASSERT_TRUE(same_screen(*run.screen, expected, "door_" + std::to_string(check)));
    }
    EXPECT_EQ(plain_keys, 9u);
    EXPECT_EQ(title_forms, 38u);
    EXPECT_EQ(band_forms, last_check - 48);
}

// F2 before a check pauses with the screen of that moment, and the key that ends
// the pause lets the run finish exactly as without it. Every thirteenth check
// (13 shares no factor with the 7 steps of a vertex or the 222 of a curve, so
// every kind of step is hit) from the title's key on.
TEST(Doors, F2BeforeAnyCheckPausesThereAndResumesExactly)
{
    const std::uint64_t last_check = probe(0).checks;
    const DemoRun plain = run_demo({before_check(letter('a'), 1)}, 1);
    ASSERT_EQ(plain.result.outcome, Outcome::Globes);
    for (std::uint64_t check = 47; check < last_check; check += 13) {
        SCOPED_TRACE("F2 before check " + std::to_string(check));
        const Moment moment = probe(check);
        const DemoRun paused = run_demo({before_check(letter('a'), 1), before_check(kF2, check)}, 1);
        ASSERT_EQ(paused.result.outcome, Outcome::Waiting);
        ASSERT_EQ(paused.lines, moment.lines);
        ASSERT_TRUE(same_screen(*paused.screen, *moment.screen, "pause_" + std::to_string(check)));
        const DemoRun resumed =
            run_demo({before_check(letter('a'), 1), before_check(kF2, check), typed(letter('x'))}, 1);
        ASSERT_EQ(resumed.result.outcome, Outcome::Globes);
        ASSERT_TRUE(same_screen(*resumed.screen, *plain.screen, "resumed_" + std::to_string(check)));
    }
}

}  // namespace
}  // namespace vantoli::demo_tests
