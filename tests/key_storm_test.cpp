// Random key storms through the headless machine: thousands of seeded random
// scripts of F1, F2 (plain and with Shift, Ctrl or Alt), ordinary and
// two-character keys, typed or pressed at random moments, with random clocks.
//
// For scripts of typed keys and keys pressed after a line, a small model of the
// key rules (traps, the handler queue, the keyboard buffer and the three checks
// of a key wait) tells how the run ends; the real run must end the same way,
// show the farewell it implies, and keep only the colours the program uses at
// that moment. Every failure prints the seed that reproduces it; rerun that one
// alone with VANTOLI_STORM_SEED=SEED.

#include "demo/program.h"
#include "demo_support.h"
#include "platform/headless/headless_machine.h"
#include "services/display.h"
#include "services/font.h"
#include "services/keyboard_events.h"
#include "services/machine.h"
#include "tests/test_machines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vantoli;
using headless::HeadlessMachine;
using headless::Outcome;
using headless::RunResult;
using headless::RunSettings;
using headless::ScriptItem;
using When = ScriptItem::When;
using vantoli::demo_tests::kFarewell;

using demo::kLinesPerGlobe;
constexpr std::uint32_t kFirstSeed = 20261223;

// The seeds of one storm: `count` from `first`, or only the one named by
// VANTOLI_STORM_SEED (none if it belongs to another storm), to rerun a failure.
std::vector<std::uint32_t> storm_seeds(std::uint32_t first, int count)
{
    std::vector<std::uint32_t> seeds;
    if (const char* chosen = std::getenv("VANTOLI_STORM_SEED")) {
        const auto seed = static_cast<std::uint32_t>(std::strtoul(chosen, nullptr, 10));
        if (seed >= first && seed - first < static_cast<std::uint32_t>(count))
            seeds.push_back(seed);
        return seeds;
    }
    for (int run = 0; run < count; ++run)
        seeds.push_back(first + static_cast<std::uint32_t>(run));
    return seeds;
}

// Whether VANTOLI_STORM_SEED picked one seed to rerun.
bool one_seed_chosen()
{
    return std::getenv("VANTOLI_STORM_SEED") != nullptr;
}

enum class Kind { F1, F2, Ordinary };

struct StormKey {
    Key key;
    Kind kind;
};

// F1 and F2 with and without Shift, Ctrl and Alt; keys with one character; keys
// known only by their scan code, including Shift-F3, which is no trap key.
constexpr std::array<StormKey, 20> kKeys = {{
    {{0, 59}, Kind::F1},         {{0, 84}, Kind::F1},         {{0, 94}, Kind::F1},         {{0, 104}, Kind::F1},
    {{0, 60}, Kind::F2},         {{0, 85}, Kind::F2},         {{0, 95}, Kind::F2},         {{0, 105}, Kind::F2},
    {{'a', 30}, Kind::Ordinary}, {{'Z', 44}, Kind::Ordinary}, {{' ', 57}, Kind::Ordinary}, {{13, 28}, Kind::Ordinary},
    {{27, 1}, Kind::Ordinary},   {{3, 46}, Kind::Ordinary},                                // Enter, Esc, Ctrl-C
    {{0, 61}, Kind::Ordinary},   {{0, 68}, Kind::Ordinary},   {{0, 72}, Kind::Ordinary},   // F3, F10, Up
    {{0, 77}, Kind::Ordinary},   {{0, 86}, Kind::Ordinary},   {{0, 133}, Kind::Ordinary},  // Right, Shift-F3, F11
}};

// What a storm key does: the F1 trap, the F2 trap, or nothing but a key.
Kind kind_of(Key key)
{
    for (const StormKey& storm : kKeys)
        if (storm.key == key)
            return storm.kind;
    ADD_FAILURE() << "not a storm key";
    return Kind::Ordinary;
}

// The colour of globe `number` (from 1): white, then thirteen colours round.
Colour globe_colour(std::uint64_t number)
{
    constexpr std::array<Colour, 13> cycle = {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};
    return number == 1 ? 15 : cycle[(number - 2) % cycle.size()];
}

// The steps the model counts on, checked against the program by
// TheModelsStepCountsAreTheProgramsOwn. From the step that sets phase 2 to the
// sky's clear_screen, both included, since a handler started at clear_screen's
// check still runs over the title: the assignment, the five that set up the
// globes' area, and the clear_screen.
constexpr int kStepsOverTheTitle = 7;
// Between two lines of a curve, the next line_to included: the angle's advance
// and test, angle_rad, the pass decision, px, py and line_to. After a globe's
// last line there are more before the next disc is drawn.
constexpr int kStepsBetweenLines = 7;

enum class Farewell { None, Partial, Drawn };

struct Prediction {
    Outcome outcome = Outcome::Waiting;
    std::uint64_t lines = 0;  // line count when the run stopped
    bool decided = true;      // false when a chain of handlers outlasts the steps the model relies on
    bool over_title = true;   // the stop came before the sky was drawn
    Farewell farewell = Farewell::None;
    bool band = false;          // the farewell's form: the band (phase 2) or the title row
    std::size_t delivered = 0;  // how many of the script's keys were pressed
};

// A gap between two batches of the animation in which a key may be pressed: the
// program runs, no handler is active, and the keyboard buffer holds `buffered`.
struct Gap {
    std::size_t index;     // where a new item goes in the script
    std::uint64_t after;   // lines: the gap starts after this one...
    std::uint64_t before;  // ...and ends before this one
    int buffered;
};

// The key rules, at the grain that decides how a run ends: which handler starts
// at which check, and which key wait takes which key. Every drawing step between
// is left out, since none of them takes a key.
class KeyModel {
public:
    KeyModel(const std::vector<ScriptItem>& items, std::uint64_t globe_limit)
        : m_items(items)
        , m_limit_lines(globe_limit * kLinesPerGlobe)
    {
    }

    // Follows the script from the title's wait to the end of the run.
    Prediction predict()
    {
        try {
            wait();  // the title screen is drawn with no key pressed; then its wait
            // The step after the title's wait assigns phase 2, so a handler
            // queued by then starts while phase is still 1...
            m_starts = 0;
            check();
            m_phase = 2;
            // ...and later ones over the title screen, which stays whole up to
            // the sky's clear_screen.
            settle();
            note_chain(kStepsOverTheTitle);
            m_prediction.over_title = false;
            animate();
        } catch (const Stop& stop) {
            m_prediction.outcome = stop.outcome;
        }
        m_prediction.lines = m_prediction.outcome == Outcome::Globes ? m_limit_lines : m_lines;
        m_prediction.delivered = m_next;
        return m_prediction;
    }

    const std::vector<Gap>& gaps() const { return m_gaps; }

private:
    struct Stop {
        Outcome outcome;
    };
    static constexpr int kBufferSize = 16;

    // A trap key is remembered for the next check; any other goes into the buffer.
    void press(const ScriptItem& item)
    {
        switch (kind_of(item.key)) {
        case Kind::F1: m_remembered[0] = true; break;
        case Kind::F2: m_remembered[1] = true; break;
        case Kind::Ordinary: m_buffered = std::min(m_buffered + 1, kBufferSize); break;  // a full buffer drops it
        }
    }

    bool next_is(When when) const { return m_next < m_items.size() && m_items[m_next].when == when; }

    // Every timed key whose line has been drawn, up to the next typed one.
    void press_due()
    {
        while (next_is(When::AfterLine) && m_items[m_next].moment <= m_lines)
            press(m_items[m_next++]);
    }

    // Queues a pending key whose handler may start.
    void queue_if_due(int trap)
    {
        if (m_pending[trap] && !m_stopped[trap] && !m_queued[trap]) {
            m_queued[trap] = true;
            m_queue.push_back(trap);
        }
    }

    // check_events: remembered presses become pending, F1 first; then at most one handler starts.
    void check()
    {
        for (int trap = 0; trap < 2; ++trap)
            if (m_remembered[trap]) {
                m_remembered[trap] = false;
                m_pending[trap] = true;
                queue_if_due(trap);
            }
        if (m_queue.empty())
            return;
        const int trap = m_queue.front();
        m_queue.pop_front();
        if (m_depth == 0)
            ++m_starts;
        m_queued[trap] = false;
        m_pending[trap] = false;
        m_stopped[trap] = true;
        ++m_depth;
        trap == 0 ? quit() : pause();
        --m_depth;
        m_stopped[trap] = false;
        queue_if_due(trap);
    }

    // Steps that take no key: queued handlers start one per step.
    void settle()
    {
        while (!m_queue.empty())
            check();
    }

    // A chain of more handler starts than `steps` would run past the steps the model assumes.
    void note_chain(int steps)
    {
        if (m_starts > steps)
            m_prediction.decided = false;
    }

    // wait_key: a check, poll_key's check, then a key from the buffer or the script.
    void wait()
    {
        for (;;) {
            check();
            check();
            if (m_buffered > 0) {
                --m_buffered;
                return;
            }
            if (!m_queue.empty())
                continue;  // a handler is due at the next check: nothing waits for a key first
            if (!next_is(When::Typed))
                throw Stop{Outcome::Waiting};
            press(m_items[m_next++]);
            press_due();  // pressed at the check that follows
        }
    }

    // F2: wait for any other key.
    void pause() { wait(); }

    // F1: the farewell, its key, and the end.
    void quit()
    {
        m_prediction.band = m_phase == 2;
        m_prediction.farewell = Farewell::Partial;
        settle();  // its drawing steps take no key
        m_prediction.farewell = Farewell::Drawn;
        wait();
        check();  // end_program's
        throw Stop{Outcome::Ended};
    }

    // The globe loop: it never waits, so only keys timed by a line reach it.
    void animate()
    {
        for (;;) {
            Gap gap{m_next, m_lines, m_limit_lines, m_buffered};
            if (next_is(When::AfterLine))
                gap.before = std::min(gap.before, m_items[m_next].moment);
            m_gaps.push_back(gap);
            if (!next_is(When::AfterLine) || m_items[m_next].moment >= m_limit_lines)
                throw Stop{Outcome::Globes};
            m_lines = std::max(m_lines, m_items[m_next].moment);
            press_due();
            m_starts = 0;
            check();
            settle();
            note_chain(kStepsBetweenLines);
        }
    }

    const std::vector<ScriptItem>& m_items;
    std::uint64_t m_limit_lines;
    std::size_t m_next = 0;
    std::uint64_t m_lines = 0;
    int m_buffered = 0;
    int m_phase = 1;
    std::array<bool, 2> m_remembered{}, m_pending{}, m_stopped{}, m_queued{};
    std::deque<int> m_queue;
    int m_depth = 0;
    int m_starts = 0;
    Prediction m_prediction;
    std::vector<Gap> m_gaps;
};

// Whether the farewell text stands at (row, column) in cyan on black, and
// `blank_rows` rows of black cells above and below it.
bool farewell_at(const Framebuffer& screen, int row, int column, int blank_rows)
{
    for (int r = row - blank_rows; r <= row + blank_rows; ++r)
        for (int c = 0; c < static_cast<int>(kFarewell.size()); ++c) {
            const auto code = static_cast<unsigned char>(r == row ? kFarewell[static_cast<std::size_t>(c)] : ' ');
            if (!vantoli::test::cell_shows(screen, r, column + c, code, 3))
                return false;
        }
    return true;
}

// The two forms of the farewell: the band over the globes, the row over the title's notice.
bool band_on_screen(const Framebuffer& screen)
{
    return farewell_at(screen, 15, 24, 1);
}
bool title_farewell_on_screen(const Framebuffer& screen)
{
    return farewell_at(screen, 25, 19, 0);
}

// Whether a pixel lies in the cells the band covers: rows 14-16, columns 24-58.
bool in_band(int x, int y)
{
    return x >= 184 && x <= 463 && y >= 208 && y <= 255;
}

using Colours = std::bitset<16>;

// The colours on screen, inside the farewell band's cells and outside them.
struct Census {
    Colours inside;
    Colours outside;
};

// Takes the census, failing on any pixel outside 0-15.
Census census(const Framebuffer& screen)
{
    std::array<bool, 256> inside{}, outside{};
    for (int y = 0; y < kScreenHeight; ++y) {
        const auto row = screen.row(y);
        for (int x = 0; x < kScreenWidth; ++x)
            (in_band(x, y) ? inside : outside)[row[static_cast<std::size_t>(x)]] = true;
    }
    Census found;
    for (std::size_t colour = 0; colour < 256; ++colour) {
        if (!inside[colour] && !outside[colour])
            continue;
        if (colour > 15) {
            ADD_FAILURE() << "colour " << colour << " on screen";
            continue;
        }
        if (inside[colour])
            found.inside.set(colour);
        if (outside[colour])
            found.outside.set(colour);
    }
    return found;
}

// A set of colours by number.
Colours colours(std::initializer_list<int> numbers)
{
    Colours set;
    for (const int number : numbers)
        set.set(static_cast<std::size_t>(number));
    return set;
}

// The colour numbers of a set, for messages.
std::string names(Colours set)
{
    std::string text;
    for (std::size_t colour = 0; colour < 16; ++colour)
        if (set[colour])
            text += std::to_string(colour) + " ";
    return text;
}

// The sky, its stars and the globes 1 to `globes`.
Colours animation_colours(std::uint64_t globes)
{
    Colours set = colours({1, 11});
    for (std::uint64_t number = 1; number <= std::min<std::uint64_t>(globes, 14); ++number)
        set.set(globe_colour(number));
    return set;
}

// Expects every colour found to be one of `allowed`.
void expect_within(Colours found, Colours allowed, const char* where)
{
    EXPECT_EQ((found & ~allowed).none(), true) << where << ": unexpected colours " << names(found & ~allowed);
}

// A script, short enough for a failure message.
std::string describe(const std::vector<ScriptItem>& items)
{
    std::string text;
    for (const ScriptItem& item : items) {
        if (!text.empty())
            text += ',';
        // c: a character code, s: a scan code
        text += item.key.character != 0 ? 'c' : 's';
        text += std::to_string(item.key.character != 0 ? item.key.character : item.key.scan);
        if (item.when != When::Typed) {
            text += item.when == When::AfterLine ? "@line" : "@check";
            text += std::to_string(item.moment);
        }
    }
    return text;
}

// How a run stopped, and its last screen.
struct Observed {
    RunResult result;
    Framebuffer screen;
};

// One run, with the screen checked at every globe boundary: then the disc just
// drawn on is whole, so no grey is left, and only the sky, the stars and the
// globes drawn so far are on screen, the latest one among them.
Observed run_checked(std::vector<ScriptItem> items, std::int32_t clock, std::uint64_t globe_limit)
{
    RunSettings settings;
    settings.hundredths_since_midnight = clock;
    settings.keys = std::move(items);
    settings.globe_limit = globe_limit;
    settings.frame_every = 1;
    settings.on_frame = [](std::uint64_t globes) {
        const Census found = census(screen());
        const Colours all = found.inside | found.outside;
        expect_within(all, animation_colours(globes), "at a globe boundary");
        EXPECT_TRUE(all[globe_colour(globes)]) << "globe " << globes << " not on screen";
    };
    HeadlessMachine machine(std::move(settings));
    Observed observed{machine.run(), {}};
    observed.screen = screen();
    return observed;
}

// The random scripts of one seed.
class Storm {
public:
    explicit Storm(std::uint32_t seed)
        : m_random(seed)
    {
    }

    // A number in [0, bound).
    int below(int bound) { return static_cast<int>(m_random() % static_cast<std::uint32_t>(bound)); }
    // True `percent` times in a hundred.
    bool chance(int percent) { return below(100) < percent; }

    // A random key of the kind.
    Key key_of(Kind kind)
    {
        for (;;) {
            const StormKey& storm = kKeys[static_cast<std::size_t>(below(static_cast<int>(kKeys.size())))];
            if (storm.kind == kind)
                return storm.key;
        }
    }

    // A key of any kind, F1 the rarest.
    Key any_key()
    {
        const int roll = below(100);
        return key_of(roll < 12 ? Kind::F1 : roll < 45 ? Kind::F2 : Kind::Ordinary);
    }

    // A time of day in hundredths of a second.
    std::int32_t clock() { return below(24 * 60 * 60 * 100); }

    // Typed keys for the title, then keys after random lines, some typed among them.
    std::vector<ScriptItem> script(std::uint64_t globe_limit)
    {
        std::vector<ScriptItem> items;
        const int typed = below(5);
        for (int i = 0; i < typed; ++i)
            items.push_back({any_key(), When::Typed, 0});
        if (chance(90))
            items.push_back({key_of(Kind::Ordinary), When::Typed, 0});
        std::uint64_t moment = 1;
        const int timed = below(30);
        for (int i = 0; i < timed; ++i) {
            if (chance(20)) {
                items.push_back({any_key(), When::Typed, 0});
                continue;
            }
            if (!chance(30))  // the rest share a line with the key before
                moment += 1 + static_cast<std::uint64_t>(below(static_cast<int>(globe_limit * kLinesPerGlobe / 6 + 1)));
            if (chance(5)) {
                // A burst that overfills the keyboard buffer.
                for (int burst = 10 + below(15); burst > 0; --burst)
                    items.push_back({key_of(Kind::Ordinary), When::AfterLine, moment});
                continue;
            }
            items.push_back({any_key(), When::AfterLine, moment});
        }
        return items;
    }

    // Keys at random check numbers mixed into a script.
    void add_check_moments(std::vector<ScriptItem>& items, std::uint64_t globe_limit)
    {
        const int count = 1 + below(8);
        for (int i = 0; i < count; ++i) {
            // Some among the first steps, before and while the traps are armed.
            const int range = chance(20) ? 40 : static_cast<int>(2000 + globe_limit * 4000);
            const auto moment = 1 + static_cast<std::uint64_t>(below(range));
            const auto at = static_cast<std::size_t>(below(static_cast<int>(items.size() + 1)));
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(at),
                         ScriptItem{any_key(), When::BeforeCheck, moment});
        }
    }

private:
    std::mt19937 m_random;
};

// Checks a stopped run against the model's prediction.
void expect_as_predicted(const Observed& observed, const Prediction& predicted)
{
    EXPECT_EQ(headless::outcome_name(observed.result.outcome), std::string(headless::outcome_name(predicted.outcome)));
    EXPECT_EQ(observed.result.globes, predicted.lines / kLinesPerGlobe);

    const Census found = census(observed.screen);
    const bool farewell = predicted.farewell == Farewell::Drawn;
    if (farewell) {
        EXPECT_EQ(band_on_screen(observed.screen), predicted.band);
        EXPECT_EQ(title_farewell_on_screen(observed.screen), !predicted.band);
    } else if (predicted.farewell == Farewell::None) {
        EXPECT_FALSE(band_on_screen(observed.screen));
        EXPECT_FALSE(title_farewell_on_screen(observed.screen));
    }
    const Colours farewell_colours = predicted.farewell == Farewell::None ? Colours{} : colours({0, 3});
    if (predicted.over_title) {
        // The title screen: black, blue tabs, light cyan, light green, light red and yellow.
        expect_within(found.inside | found.outside, colours({0, 1, 10, 11, 12, 14}) | farewell_colours,
                      "over the title");
        return;
    }
    // Keys reach the animation right after a line, so the globe being drawn
    // stands on a whole disc, and no grey is left.
    const std::uint64_t globe = std::max<std::uint64_t>(1, (predicted.lines + kLinesPerGlobe - 1) / kLinesPerGlobe);
    expect_within(found.outside, animation_colours(globe), "outside the band");
    expect_within(found.inside, animation_colours(globe) | (predicted.band ? farewell_colours : Colours{}),
                  "in the band");
    if (farewell && predicted.band)
        expect_within(found.inside, colours({0, 3}), "in the band");
}

// The model lets a chain of handlers start one per step only as long as the
// steps it counts on last; if the program's steps change (the globe routine, the
// main sequence), the model must change with them.
TEST(KeyStorm, TheModelsStepCountsAreTheProgramsOwn)
{
    // By check number: the check before the step that set phase 2, the one
    // before the sky's clear_screen, and the one before each line_to.
    std::uint64_t phase_check = 0, clear_check = 0;
    std::vector<std::uint64_t> lines;
    const auto screen_is_black = [] {
        const auto& pixels = vantoli::screen().pixels;
        return std::all_of(pixels.begin(), pixels.end(), [](Colour colour) { return colour == 0; });
    };
    vantoli::test::StepMachine counter([&](std::uint64_t check) {
        if (phase_check == 0 && vantoli::demo::phase.stored() == 2)
            phase_check = check - 1;
        if (phase_check != 0 && clear_check == 0 && check > phase_check + 1 && screen_is_black())
            clear_check = check - 1;
        if (vantoli::line_count() > lines.size())
            lines.push_back(check - 1);
        return false;
    });
    counter.run();
    ASSERT_NE(phase_check, 0u) << "phase 2 was never set";
    ASSERT_NE(clear_check, 0u) << "the sky's clear_screen never ran";
    EXPECT_EQ(clear_check - phase_check + 1, static_cast<std::uint64_t>(kStepsOverTheTitle))
        << "the steps from phase 2 to the sky's clear_screen changed: the key model's kStepsOverTheTitle must follow";

    ASSERT_EQ(lines.size(), kLinesPerGlobe);
    std::uint64_t fewest = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t n = 1; n < lines.size(); ++n)
        fewest = std::min(fewest, lines[n] - lines[n - 1]);
    EXPECT_EQ(fewest, static_cast<std::uint64_t>(kStepsBetweenLines))
        << "the fewest steps between two lines of a globe changed: the key model's kStepsBetweenLines must follow";
}

TEST(KeyStorm, RunsEndAsTheKeyRulesSay)
{
    constexpr int kRuns = 2500;
    int decided = 0;
    int band_farewells = 0;
    int title_farewells = 0;
    std::array<int, 3> outcomes{};
    for (const std::uint32_t seed : storm_seeds(kFirstSeed, kRuns)) {
        Storm storm(seed);
        const std::uint64_t globe_limit = 1 + static_cast<std::uint64_t>(storm.below(4));
        const std::int32_t clock = storm.clock();
        const std::vector<ScriptItem> items = storm.script(globe_limit);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", globes " + std::to_string(globe_limit) + ", clock " +
                     std::to_string(clock) + ", keys " + describe(items));
        KeyModel model(items, globe_limit);
        const Prediction predicted = model.predict();
        const Observed observed = run_checked(items, clock, globe_limit);
        ++outcomes[static_cast<std::size_t>(observed.result.outcome)];
        if (predicted.decided) {
            ++decided;
            expect_as_predicted(observed, predicted);
            if (predicted.farewell == Farewell::Drawn)
                ++(predicted.band ? band_farewells : title_farewells);
        }
        if (testing::Test::HasFailure())
            return;  // the trace above names the seed
    }
    // The storms must reach every ending and both farewells, mostly by decided scripts.
    if (one_seed_chosen())
        return;
    EXPECT_GT(decided, kRuns * 9 / 10);
    for (const int count : outcomes)
        EXPECT_GT(count, kRuns / 20);
    EXPECT_GT(band_farewells, kRuns / 20);
    EXPECT_GT(title_farewells, kRuns / 20);
}

// Keys at random check numbers land anywhere, also inside a drawing: what can
// still be said is that the screen stays sound, and that the program ends only
// after an F1 and shows its farewell when it does.
TEST(KeyStorm, KeysAtAnyCheckKeepTheScreenSound)
{
    constexpr int kRuns = 600;
    for (const std::uint32_t seed : storm_seeds(kFirstSeed + 1'000'000, kRuns)) {
        Storm storm(seed);
        const std::uint64_t globe_limit = 1 + static_cast<std::uint64_t>(storm.below(3));
        const std::int32_t clock = storm.clock();
        std::vector<ScriptItem> items = storm.script(globe_limit);
        storm.add_check_moments(items, globe_limit);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", globes " + std::to_string(globe_limit) + ", clock " +
                     std::to_string(clock) + ", keys " + describe(items));
        const Observed observed = run_checked(items, clock, globe_limit);
        const bool any_f1 = std::any_of(items.begin(), items.end(),
                                        [](const ScriptItem& item) { return kind_of(item.key) == Kind::F1; });
        census(observed.screen);  // every pixel 0-15
        EXPECT_LE(observed.result.globes, globe_limit);
        if (observed.result.outcome == Outcome::Globes) {
            EXPECT_EQ(observed.result.globes, globe_limit);
        }
        if (observed.result.outcome == Outcome::Ended) {
            EXPECT_TRUE(any_f1);
            EXPECT_TRUE(band_on_screen(observed.screen) || title_farewell_on_screen(observed.screen));
        }
        if (testing::Test::HasFailure())
            return;
    }
}

// A pause pressed while the globes run and ended by a typed key leaves no trace:
// the run ends with the same outcome and the same frame as without it.
TEST(KeyStorm, PausesLeaveNoTrace)
{
    constexpr int kRuns = 400;
    int compared = 0;
    for (const std::uint32_t seed : storm_seeds(kFirstSeed + 2'000'000, kRuns)) {
        Storm storm(seed);
        const std::uint64_t globe_limit = 1 + static_cast<std::uint64_t>(storm.below(4));
        const std::int32_t clock = storm.clock();
        const std::vector<ScriptItem> base = storm.script(globe_limit);
        KeyModel model(base, globe_limit);
        const Prediction predicted = model.predict();
        if (!predicted.decided)
            continue;
        // Pauses go into gaps where the keyboard buffer is empty, so the typed key ends them.
        std::vector<Gap> gaps;
        for (const Gap& gap : model.gaps())
            if (gap.buffered == 0 && gap.before > gap.after + 1)
                gaps.push_back(gap);
        if (gaps.empty())
            continue;
        // Up to three gaps, one pause each, inserted from the last gap back so
        // that the earlier gaps' places in the script stay where they were.
        std::vector<Gap> chosen;
        for (int i = 1 + storm.below(3); i > 0 && !gaps.empty(); --i) {
            const auto pick = static_cast<std::size_t>(storm.below(static_cast<int>(gaps.size())));
            chosen.push_back(gaps[pick]);
            gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        std::sort(chosen.begin(), chosen.end(), [](const Gap& a, const Gap& b) { return a.index > b.index; });
        std::vector<ScriptItem> paused = base;
        for (const Gap& gap : chosen) {
            const auto moment =
                gap.after + 1 + static_cast<std::uint64_t>(storm.below(static_cast<int>(gap.before - gap.after - 1)));
            const ScriptItem pause[] = {{storm.key_of(Kind::F2), When::AfterLine, moment},
                                        {storm.key_of(Kind::Ordinary), When::Typed, 0}};
            paused.insert(paused.begin() + static_cast<std::ptrdiff_t>(gap.index), std::begin(pause), std::end(pause));
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ", globes " + std::to_string(globe_limit) + ", clock " +
                     std::to_string(clock) + ", keys " + describe(base) + ", paused " + describe(paused));
        const Observed plain = run_checked(base, clock, globe_limit);
        const Observed with_pauses = run_checked(paused, clock, globe_limit);
        EXPECT_EQ(with_pauses.result.outcome, plain.result.outcome);
        EXPECT_EQ(with_pauses.result.globes, plain.result.globes);
        EXPECT_TRUE(with_pauses.screen.pixels == plain.screen.pixels) << "the frames differ";
        ++compared;
        if (testing::Test::HasFailure())
            return;
    }
    if (!one_seed_chosen()) {
        EXPECT_GT(compared, kRuns / 4);
    }
}

// A pause that ends with F2 pressed during it is followed by a new pause at
// once, even while the title's wait goes on around it: the next F2, typed during
// that new pause, brings a third, so four ordinary keys end the pauses and the
// title still waits.
TEST(KeyStorm, PauseDueAfterAnotherTakesTheNextF2)
{
    const Key f2{0, 60};
    const Key ordinary{'a', 30};
    RunSettings settings;
    for (const Key key : {f2, f2, ordinary, f2, ordinary, f2, ordinary, ordinary})
        settings.keys.push_back({key, When::Typed, 0});
    HeadlessMachine machine(std::move(settings));
    const RunResult result = machine.run();
    EXPECT_EQ(result.outcome, Outcome::Waiting);
    EXPECT_EQ(result.globes, 0u);
}

// A key wait flooded with typed keys that never end it: pauses, each ended by
// an ordinary key, some with F2 pressed again inside them, so that the pause
// starts anew, and F1 presses that change nothing wherever F1 is stopped.
void flood_wait(Storm& storm, std::vector<ScriptItem>& items, std::size_t until, bool f1_stopped)
{
    while (items.size() + 12 < until) {
        if (f1_stopped && storm.chance(20)) {
            items.push_back({storm.key_of(Kind::F1), When::Typed, 0});
            continue;
        }
        items.push_back({storm.key_of(Kind::F2), When::Typed, 0});
        for (int round = storm.below(4); round > 0; --round) {
            for (int again = 1 + storm.below(3); again > 0; --again)
                items.push_back({storm.key_of(f1_stopped && storm.chance(30) ? Kind::F1 : Kind::F2), When::Typed, 0});
            if (kind_of(items.back().key) == Kind::F1)
                items.push_back({storm.key_of(Kind::F2), When::Typed, 0});
            items.push_back({storm.key_of(Kind::Ordinary), When::Typed, 0});  // ends it; the F2 inside starts the next
        }
        items.push_back({storm.key_of(Kind::Ordinary), When::Typed, 0});
    }
}

// 100,000 presses of every kind in one run: floods of pauses over the title,
// bursts that overfill the keyboard buffer and pauses that drain it during the
// globes, then the farewell, flooded again, until its key. The model follows
// every press; the run ends with the band over the last globe.
TEST(KeyStorm, FloodOfAHundredThousandPresses)
{
    constexpr std::size_t kPresses = 100'000;
    constexpr std::uint64_t kGlobes = 60;
    const std::uint32_t seed = kFirstSeed + 3'000'000;
    SCOPED_TRACE("seed " + std::to_string(seed));
    Storm storm(seed);
    std::vector<ScriptItem> items;
    flood_wait(storm, items, 30'000, false);
    items.push_back({storm.key_of(Kind::Ordinary), When::Typed, 0});  // ends the title

    // The globes: the buffer's fill is followed here exactly as the keyboard keeps it.
    int buffered = 0;
    std::uint64_t moment = 0;
    const auto press_at = [&](Kind kind) { items.push_back({storm.key_of(kind), When::AfterLine, moment}); };
    while (items.size() < 60'000) {
        moment += 1 + static_cast<std::uint64_t>(storm.below(2));
        const int roll = storm.below(100);
        if (roll < 40) {
            for (int count = 1 + storm.below(20); count > 0; --count, buffered = std::min(buffered + 1, 16))
                press_at(Kind::Ordinary);
        } else if (roll < 70) {
            for (int count = 1 + storm.below(3); count > 0; --count)
                press_at(Kind::F2);
            for (int count = 1 + storm.below(3); count > 0; --count, buffered = std::min(buffered + 1, 16))
                press_at(Kind::Ordinary);
            --buffered;  // one pause, whatever the number of F2 presses: it takes one key
        } else {
            press_at(Kind::F2);
            if (buffered > 0) {
                --buffered;
            } else {
                if (storm.chance(50)) {
                    items.push_back({storm.key_of(Kind::F2), When::Typed, 0});
                    items.push_back({storm.key_of(Kind::Ordinary), When::Typed, 0});
                }
                items.push_back({storm.key_of(Kind::Ordinary), When::Typed, 0});
            }
        }
    }
    for (; buffered > 0; --buffered) {
        moment += 1;
        press_at(Kind::F2);  // each pause takes one buffered key and goes on at once
    }
    moment += 1;
    press_at(Kind::F1);
    ASSERT_LT(moment, kGlobes * kLinesPerGlobe);

    flood_wait(storm, items, kPresses - 1, true);
    while (items.size() < kPresses - 1)
        items.push_back({storm.key_of(Kind::F1), When::Typed, 0});    // F1 is stopped: nothing happens
    items.push_back({storm.key_of(Kind::Ordinary), When::Typed, 0});  // the farewell's key
    ASSERT_EQ(items.size(), kPresses);

    KeyModel model(items, kGlobes);
    const Prediction predicted = model.predict();
    ASSERT_TRUE(predicted.decided);
    ASSERT_EQ(predicted.delivered, kPresses);
    ASSERT_EQ(predicted.outcome, Outcome::Ended);
    const Observed observed = run_checked(items, storm.clock(), kGlobes);
    expect_as_predicted(observed, predicted);
    EXPECT_TRUE(band_on_screen(observed.screen));
}

}  // namespace
