// The pace a machine may draw at: what each display operation counts as
// painted, the time the pace clock charges for it, the clock held against real
// time, and paced runs of the whole program on the headless machine.

#include "demo_support.h"
#include "platform/pace/pace_clock.h"
#include "platform/pace/pacer.h"
#include "services/check_events.h"
#include "services/display.h"
#include "services/keyboard_events.h"
#include "tests/test_machines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vantoli::demo_tests {
namespace {

using pace::PaceClock;
using pace::RealTimePace;
using test::QuietMachine;

PaintedWork difference(const PaintedWork& after, const PaintedWork& before)
{
    return {after.area_pixels - before.area_pixels, after.stroke_pixels - before.stroke_pixels,
            after.characters - before.characters, after.clears - before.clears};
}

std::string describe(const PaintedWork& work)
{
    return "area " + std::to_string(work.area_pixels) + ", stroke " + std::to_string(work.stroke_pixels) +
        ", characters " + std::to_string(work.characters) + ", clears " + std::to_string(work.clears);
}

// Each display operation adds what it paints to one count: a fill its area, a
// point, line or circle its pixels, text its characters, a clear one clear.
TEST(PaintedWork, EachOperationAddsWhatItPaints)
{
    struct Case {
        const char* what;
        std::function<void()> operation;  // runs on a cleared screen, graphics cursor at (320, 240)
        PaintedWork added;
    };
    const Case cases[] = {
        {"clear_screen", [] { clear_screen(); }, {0, 0, 0, 1}},
        {"set_screen_mode", [] { set_screen_mode(); }, {0, 0, 0, 1}},
        {"a pixel", [] { set_pixel(5, 5, 4); }, {0, 1, 0}},
        {"a pixel off screen", [] { set_pixel(-10, -10); }, {0, 1, 0}},
        {"a line 10 across and 3 down", [] { line_to(330, 243); }, {0, 11, 0}},
        {"a line 40 up", [] { line_to(320, 200); }, {0, 41, 0}},
        {"a line of one pixel", [] { line_to(320, 240); }, {0, 1, 0}},
        {"a line leaving the screen: its part on screen", [] { line_to(1000, 240); }, {0, 320, 0}},
        {"a line wholly off screen", [] { set_pixel(-50, -50), line_to(-10, -90); }, {0, 1, 0}},
        // r = 10: (u, v) runs (0,10) (1,10) (2,10) (3,10) (4,9) (5,9) (6,8) (7,7): eight steps.
        {"a circle of radius 10", [] { draw_circle(100, 100, 10, 4); }, {0, 64, 0}},
        {"a circle of radius 0", [] { draw_circle(100, 100, 0, 4); }, {0, 8, 0}},
        {"a fill of the whole black screen", [] { border_fill(5, 5, 1); }, {307'200, 0, 0}},
        {"a fill seeded on its border colour", [] { border_fill(5, 5, 2, 0); }, {0, 0, 0}},
        {"a fill seeded off screen", [] { border_fill(-1, 5, 2); }, {0, 0, 0}},
        {"three characters", [] { print_line("abc"); }, {0, 0, 3}},
        {"an empty line", [] { print_line(""); }, {0, 0, 0}},
        {"the foreground and the text cursor", [] { set_foreground(3), locate(4, 5); }, {0, 0, 0}},
    };
    QuietMachine machine;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        attach_machine(machine);
        clear_screen();
        const PaintedWork before = painted_work();
        test.operation();
        const PaintedWork added = difference(painted_work(), before);
        EXPECT_EQ(added, test.added) << describe(added);
    }
}

// A fill counts the pixels it painted: the inside of a box, not its frame, and
// nothing for a run that already held the fill colour beyond the seed's row.
TEST(PaintedWork, AFillCountsThePixelsItPainted)
{
    QuietMachine machine;
    attach_machine(machine);
    clear_screen();
    set_foreground(15);
    set_pixel(10, 10);
    line_to(19, 10);
    line_to(19, 19);
    line_to(10, 19);
    line_to(10, 10);
    PaintedWork before = painted_work();
    border_fill(15, 15, 2, 15);  // the 8 x 8 inside of the frame
    EXPECT_EQ(difference(painted_work(), before), (PaintedWork{64, 0, 0}));
    before = painted_work();
    border_fill(15, 15, 2, 15);  // the seed's run again, and no further
    EXPECT_EQ(difference(painted_work(), before), (PaintedWork{8, 0, 0}));
}

// The seconds charged for one operation's work, worked out by hand from the
// model: an area pixel costs 1 / (speed x 64,800) s, a stroke pixel eight
// times that, a character the smaller of a cell's 128 area pixels and 0.25 ms,
// a clear the smaller of the screen's 307,200 and 5 ms; beyond 32,768 area
// pixels an operation costs at most 0.2 s.
TEST(PaceClock, ChargesEachOperationByWhatItPainted)
{
    struct Case {
        const char* what;
        double speed;
        PaintedWork work;
        double seconds;
    };
    const Case cases[] = {
        {"a line of 11 pixels at 2", 2, {0, 11, 0}, 88.0 / 129'600},
        {"a circle of radius 90 at 2", 2, {0, 512, 0}, 4'096.0 / 129'600},
        {"a disc fill of 10,000 pixels at 2", 2, {10'000, 0, 0}, 10'000.0 / 129'600},
        {"the same fill at 30", 30, {10'000, 0, 0}, 10'000.0 / 1'944'000},
        {"the same fill at 0.5", 0.5, {10'000, 0, 0}, 10'000.0 / 32'400},
        {"the largest loop operation at 0.5, never capped", 0.5, {32'768, 0, 0}, 32'768.0 / 32'400},
        {"one pixel more at 0.5, capped", 0.5, {32'769, 0, 0}, 0.2},
        {"a whole-screen fill at 2, capped", 2, {307'200, 0, 0}, 0.2},
        {"a whole-screen fill at 30, under the cap", 30, {307'200, 0, 0}, 307'200.0 / 1'944'000},
        {"two clears at 0.5, 5 ms each", 0.5, {0, 0, 0, 2}, 0.01},
        {"a clear at 1,000, the screen's pixels", 1'000, {0, 0, 0, 1}, 307'200.0 / 64'800'000},
        {"80 characters at 2, a quarter millisecond each", 2, {0, 0, 80}, 0.02},
        {"80 characters at 30, a cell's pixels each", 30, {0, 0, 80}, 80 * 128.0 / 1'944'000},
        {"nothing", 2, {0, 0, 0}, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_NEAR(PaceClock(test.speed).cost(test.work), test.seconds, test.seconds * 1e-12);
    }
}

// The clock charges what is new in the running totals, once.
TEST(PaceClock, ChargesOnlyWhatIsNew)
{
    PaceClock clock(2);
    EXPECT_EQ(clock.now(), 0);
    EXPECT_NEAR(clock.charge({10'000, 0, 0}), 10'000.0 / 129'600, 1e-15);
    EXPECT_NEAR(clock.charge({10'000, 0, 0}), 10'000.0 / 129'600, 1e-15);
    EXPECT_NEAR(clock.charge({10'000, 11, 0}), 10'088.0 / 129'600, 1e-15);
    EXPECT_NEAR(clock.now(), 10'088.0 / 129'600, 1e-15);
    clock.skip_to({50'000, 11, 0});  // a pace that begins here charges nothing before
    EXPECT_NEAR(clock.charge({60'000, 11, 0}), 20'088.0 / 129'600, 1e-15);
}

// Against real time: a rest lasts until the paced time has passed; a machine
// far behind makes up at most a quarter of a second; after a new anchor
// nothing is made up.
TEST(RealTimePace, RestsUntilThePacedTimeHasPassed)
{
    constexpr double kFill = 10'000.0 / 129'600;  // 77 ms at speed 2
    constexpr double kLine = 88.0 / 129'600;      // 0.68 ms
    struct Step {
        const char* what;
        double anchor;  // a new anchor first, or NaN
        PaintedWork totals;
        double now;
        double rest_until;
    };
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Step> steps = {
        {"a fill on time", 100, {10'000, 0, 0}, 100, 100 + kFill},
        {"a line", kNone, {10'000, 11, 0}, 100 + kFill, 100 + kFill + kLine},
        {"five lines more", kNone, {10'000, 66, 0}, 100 + kFill, 100 + kFill + 6 * kLine},
        {"a late step rests for what is left", kNone, {20'000, 66, 0}, 100.1, 100 + 2 * kFill + 6 * kLine},
        {"ten seconds late: only a quarter second is made up", kNone, {30'000, 66, 0}, 110, 110 - 0.25},
        {"still catching up", kNone, {40'000, 66, 0}, 110, 110 - 0.25 + kFill},
        {"still catching up", kNone, {50'000, 66, 0}, 110, 110 - 0.25 + 2 * kFill},
        {"still catching up", kNone, {60'000, 66, 0}, 110, 110 - 0.25 + 3 * kFill},
        {"caught up: the quarter second lasted four fills", kNone, {70'000, 66, 0}, 110, 110 - 0.25 + 4 * kFill},
        {"after a wait for a key, a fresh anchor", 200, {80'000, 66, 0}, 200, 200 + kFill},
    };
    RealTimePace pace(2);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.anchor == step.anchor)
            pace.anchor(step.anchor);
        EXPECT_NEAR(pace.rest_until(step.totals, step.now), step.rest_until, 1e-9);
    }
}

// The protocol a paced machine keeps (platform/pace/pacer.h), on the real
// services with a machine that lets the test drive every check.
class PacerTest : public ::testing::Test {
protected:
    using Clock = pace::Clock;

    void SetUp() override { attach_machine(m_machine); }

    static Clock::time_point at(double seconds)
    {
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    }
    static bool pace_bit_raised() { return (attention::word.load() & pace::kPaceAttention) != 0; }
    // A fill of the whole screen, 307,200 pixels, in another colour each
    // time: capped at 0.2 s.
    static void fill_the_screen()
    {
        static int colour = 9;
        colour = colour == 9 ? 10 : 9;
        border_fill(320, 240, colour);
    }

    QuietMachine m_machine;
};

// The rest the machines share: the work painted before it began is not
// charged; a check that finds nothing new and no rest left has nothing to do;
// a rest not yet over is the same rest at the next check, and gone once its
// moment has passed; a rest under the shortest sleep is not slept but stays
// in the account; a restart drops the rest and charges only what comes after.
TEST_F(PacerTest, KeepsOneRestAcrossChecks)
{
    constexpr double kFillSeconds = 10'000.0 / 129'600;
    constexpr double kLine = 88.0 / 129'600;  // 0.68 ms: no sleep is that short
    const PaintedWork before{50'000, 500, 80};
    pace::Pacer pacer(2, before, at(100));
    EXPECT_FALSE(pacer.next_rest(before, at(100)).has_value()) << "what was painted before the pace is not charged";

    const PaintedWork fill{60'000, 500, 80};
    const auto first = pacer.next_rest(fill, at(100));
    ASSERT_TRUE(first.has_value());
    EXPECT_NEAR(std::chrono::duration<double>(*first - at(100)).count(), kFillSeconds, 1e-6);
    EXPECT_EQ(pacer.next_rest(fill, at(100.01)), first) << "the same rest, not charged again";
    EXPECT_FALSE(pacer.next_rest(fill, *first).has_value()) << "its moment has come";
    EXPECT_NEAR(pacer.paced(), kFillSeconds, 1e-12);

    // Lines of 0.68 ms each: not worth a sleep until fifteen of them add up
    // to more than 10 ms.
    PaintedWork lines = fill;
    const Clock::time_point now = *first;
    int slept_after = 0;
    for (int line = 1; line <= 20 && slept_after == 0; ++line) {
        lines.stroke_pixels += 11;
        if (pacer.next_rest(lines, now))
            slept_after = line;
    }
    EXPECT_EQ(slept_after, 15) << "short rests add up to one sleep";
    EXPECT_NEAR(pacer.paced(), kFillSeconds + 15 * kLine, 1e-12);

    const PaintedWork next{70'000, 515, 80};
    ASSERT_TRUE(pacer.next_rest(next, at(100.2)).has_value());
    pacer.restart(at(500));  // a key ended the rest at once, or a person kept the program waiting
    EXPECT_FALSE(pacer.next_rest(next, at(500)).has_value());
    const PaintedWork after{80'000, 515, 80};
    const auto fresh = pacer.next_rest(after, at(500));
    ASSERT_TRUE(fresh.has_value());
    EXPECT_NEAR(std::chrono::duration<double>(*fresh - at(500)).count(), kFillSeconds, 1e-6)
        << "nothing of the time before the restart is made up";
}

// rest() sleeps by the machine's own sleep until the pace allows the next
// step, and not at all after a step that drew nothing. A sleep that wakes
// early on purpose is slept again; one cut short by an ordinary key leaves
// the rest for the next check; one cut short by F1 or F2 drops it.
TEST_F(PacerTest, RestSleepsByTheMachinesSleepAndAKeyCutsIt)
{
    enable_key_trap(TrapKey::F1);
    pace::Pacer pacer(2, painted_work());
    EXPECT_TRUE(pace_bit_raised());
    std::vector<Clock::time_point> sleeps;
    const auto sleep_through = [&](Clock::time_point until) {
        sleeps.push_back(until);
        return true;
    };

    EXPECT_TRUE(pacer.rest(sleep_through));
    EXPECT_TRUE(sleeps.empty()) << "nothing drawn, nothing to rest for";

    fill_the_screen();
    const Clock::time_point before = Clock::now();
    int calls = 0;
    EXPECT_TRUE(pacer.rest([&](Clock::time_point until) {
        sleeps.push_back(until);
        if (++calls > 1)  // the first wake is early, on purpose: the rest goes on
            std::this_thread::sleep_until(until);
        return true;
    }));
    ASSERT_EQ(sleeps.size(), 2u);
    EXPECT_EQ(sleeps[0], sleeps[1]) << "woken early, the same rest again";
    EXPECT_GT(sleeps[0] - before, std::chrono::milliseconds(150));
    EXPECT_LT(sleeps[0] - before, std::chrono::milliseconds(250));

    // An ordinary key cuts the sleep: the rest is still there at the next check.
    sleeps.clear();
    fill_the_screen();
    EXPECT_FALSE(pacer.rest([&](Clock::time_point until) {
        sleeps.push_back(until);
        return false;
    }));
    ASSERT_EQ(sleeps.size(), 1u);
    const Clock::time_point left = sleeps[0];
    sleeps.clear();
    EXPECT_FALSE(pacer.rest([&](Clock::time_point until) {
        sleeps.push_back(until);
        return false;
    }));
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0], left) << "after an ordinary key, the rest that was left";

    // F1 cuts it: the rest is dropped, and the pace counts afresh.
    press_key(Key{0, kScanF1});
    ASSERT_TRUE(trap_press_waiting());
    sleeps.clear();
    EXPECT_FALSE(pacer.rest([&](Clock::time_point until) {
        sleeps.push_back(until);
        return false;
    }));
    sleeps.clear();
    EXPECT_TRUE(pacer.rest(sleep_through));
    EXPECT_TRUE(sleeps.empty()) << "after F1 no rest is left to take";
}

// The bracket around a wait for a person: the pace's bit is down during the
// wait, so that it does not end the wait at once, and up after it; the time
// waited is not made up afterwards. A pace that ends takes its bit with it.
TEST_F(PacerTest, AWaitLowersTheBitAndThePaceCountsAfreshAfterIt)
{
    std::optional<pace::Pacer> pacer(std::in_place, 2, painted_work());
    EXPECT_TRUE(pace_bit_raised());
    fill_the_screen();
    bool raised_during_wait = true;
    pacer->wait([&] {
        raised_during_wait = pace_bit_raised();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // longer than the fill's 0.2 s
    });
    const Clock::time_point after_wait = Clock::now();
    EXPECT_FALSE(raised_during_wait);
    EXPECT_TRUE(pace_bit_raised());
    std::vector<Clock::time_point> sleeps;
    EXPECT_FALSE(pacer->rest([&](Clock::time_point until) {
        sleeps.push_back(until);
        return false;
    }));
    // Counted from before the wait, the fill's rest would be over already.
    ASSERT_EQ(sleeps.size(), 1u) << "the fill is rested for after the wait, from its end";
    EXPECT_GT(sleeps[0] - after_wait, std::chrono::milliseconds(150));
    pacer.reset();
    EXPECT_FALSE(pace_bit_raised());
}

// A paced run of the program that records, frame by frame, how many globes
// were complete and, if asked, the screens.
struct PacedFrames {
    std::vector<std::uint64_t> globes;  // per frame
    std::vector<Framebuffer> screens;
    RunResult result{};
};

PacedFrames paced_run(RunSettings settings, double speed, double frames_per_second, bool keep_screens = false)
{
    PacedFrames frames;
    settings.speed = speed;
    settings.frames_per_second = frames_per_second;
    settings.on_frame = [&frames, keep_screens](std::uint64_t globes) {
        frames.globes.push_back(globes);
        if (keep_screens)
            frames.screens.push_back(screen());
    };
    headless::HeadlessMachine machine(std::move(settings));
    frames.result = machine.run();
    return frames;
}

// The index of the first frame with at least `globes` complete globes.
std::size_t first_frame_with(const PacedFrames& frames, std::uint64_t globes)
{
    for (std::size_t i = 0; i < frames.globes.size(); ++i)
        if (frames.globes[i] >= globes)
            return i;
    return frames.globes.size();
}

// Over a long run the globe loop draws N globes a second: K globes take K / N
// seconds of paced time, within 1 %.
TEST(PacedRun, KGlobesTakeKOverNSeconds)
{
    constexpr std::uint64_t kGlobes = 10'000;
    struct Case {
        double speed;
        std::int32_t hundredths;
    };
    for (const Case test : {Case{0.5, 4'320'000}, Case{30, 0}}) {
        SCOPED_TRACE(test.speed);
        RunSettings settings;
        settings.hundredths_since_midnight = test.hundredths;
        settings.keys = {typed(letter('a'))};
        settings.globe_limit = kGlobes + 1;
        const double seconds = kGlobes / test.speed;
        const double frames_per_second = 100'000 / seconds;  // a hundred thousand frames
        const PacedFrames frames = paced_run(settings, test.speed, frames_per_second);
        const auto loop_frames =
            static_cast<double>(first_frame_with(frames, kGlobes + 1) - first_frame_with(frames, 1));
        EXPECT_NEAR(loop_frames / frames_per_second, seconds, seconds * 0.01);
    }
}

// The title's first row is on screen within 0.1 s of the start at every pace,
// and the whole title within 0.3 s at the default pace: the mode set and the
// clear before it are charged as the hardware made them, at once.
TEST(PacedRun, TheTitleComesAtOnce)
{
    constexpr double kFramesPerSecond = 200;
    for (const double speed : {0.5, 2.0, 30.0}) {
        SCOPED_TRACE(speed);
        RunSettings title;
        title.keys = {};
        const PacedFrames frames = paced_run(title, speed, kFramesPerSecond, true);
        ASSERT_EQ(frames.result.outcome, Outcome::Waiting);
        std::size_t first = 0;
        while (first < frames.screens.size() &&
               std::all_of(frames.screens[first].pixels.begin(), frames.screens[first].pixels.end(),
                           [](Colour pixel) { return pixel == 0; }))
            ++first;
        EXPECT_LE(static_cast<double>(first) / kFramesPerSecond, 0.1) << "the first picture came late";
        if (speed == 2.0) {
            EXPECT_LE(static_cast<double>(frames.globes.size()) / kFramesPerSecond, 0.3) << "the title came late";
        }
    }
}

// Neither the title nor the sky keeps a person waiting at a slow speed: each is
// on screen within a second.
TEST(PacedRun, TitleAndSkyComeWithinASecond)
{
    constexpr double kFramesPerSecond = 100;
    for (const double speed : {0.5, 2.0}) {
        SCOPED_TRACE(speed);
        RunSettings title;
        title.keys = {};
        const PacedFrames at_title = paced_run(title, speed, kFramesPerSecond);
        EXPECT_EQ(at_title.result.outcome, Outcome::Waiting);
        const auto title_seconds = static_cast<double>(at_title.globes.size()) / kFramesPerSecond;
        EXPECT_LE(title_seconds, 1.0);

        // The sky is done when the first disc's grey ring appears.
        RunSettings sky;
        sky.keys = {typed(letter('a'))};
        sky.globe_limit = 1;
        const PacedFrames to_globe = paced_run(sky, speed, kFramesPerSecond, true);
        std::size_t ring = 0;
        while (ring < to_globe.screens.size() &&
               std::count(to_globe.screens[ring].pixels.begin(), to_globe.screens[ring].pixels.end(), Colour{8}) == 0)
            ++ring;
        ASSERT_LT(ring, to_globe.screens.size());
        EXPECT_LE(static_cast<double>(ring) / kFramesPerSecond - title_seconds, 1.0);
    }
}

// The pace changes no step and no pixel: the same keys at the same steps give
// the same outcome and the same screen at every speed.
TEST(PacedRun, SameKeysGiveTheSameScreenAtEverySpeed)
{
    const std::vector<ScriptItem> scripts[] = {
        {typed(letter('a'))},
        {typed(letter('a')), after_line(kF2, 3, 250), typed(letter('x'))},
        {typed(letter('a')), after_line(kF1, 4), typed(letter('q'))},
        {typed(letter('a')), after_line(letter('k'), 2, 100), after_line(kF1, 3, 17)},
    };
    for (const auto& keys : scripts) {
        RunSettings settings;
        settings.hundredths_since_midnight = 4'320'000;
        settings.keys = keys;
        settings.globe_limit = 5;
        const DemoRun full_speed = run_demo(settings);
        for (const double speed : {0.5, 2.0, 30.0}) {
            SCOPED_TRACE(outcome_text(full_speed.result) + " at speed " + std::to_string(speed));
            const PacedFrames paced = paced_run(settings, speed, 30);
            EXPECT_EQ(outcome_text(paced.result), outcome_text(full_speed.result));
            EXPECT_EQ(line_count(), full_speed.lines);
            EXPECT_TRUE(same_screen(screen(), *full_speed.screen, "paced"));
        }
    }
}

}  // namespace
}  // namespace vantoli::demo_tests
