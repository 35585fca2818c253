#include "services/keyboard_events.h"

#include "services/display.h"
#include "services/inspection.h"
#include "services/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vantoli;

constexpr Key kF1{0, kScanF1};
constexpr Key kF2{0, kScanF2};

constexpr Key character(char c)
{
    return Key{static_cast<std::uint8_t>(c), 0};
}

// Thrown by the machine when the test has no more input for a wait.
struct NoMoreInput {};

// A machine for the event tests: a settable clock, a list of what each
// wait_for_input does (typically press a key), and a count of attend calls.
class ScriptedMachine final : public Machine {
public:
    std::int32_t hundredths = 0;
    std::deque<std::function<void()>> waits;
    std::function<void()> idle;  // what a wait does once `waits` is used up
    int wait_calls = 0;
    int attend_calls = 0;
    std::vector<std::uint32_t> attended;  // the bits of each attend call
    std::function<void()> on_attend;

    std::int32_t hundredths_since_midnight() override { return hundredths; }
    void wait_for_input() override
    {
        ++wait_calls;
        if (waits.empty() && idle) {
            idle();
            return;
        }
        if (waits.empty())
            throw NoMoreInput{};
        const auto next = std::move(waits.front());
        waits.pop_front();
        next();
    }
    void attend(std::uint32_t bits) override
    {
        ++attend_calls;
        attended.push_back(bits);
        if (on_attend)
            on_attend();
    }
};

// What the handlers did, in order, and what each does between its entry and exit.
std::vector<std::string> log_lines;
std::function<void()> f1_body;
std::function<void()> f2_body;
int f1_runs = 0;
int f2_runs = 0;

void note(std::string line)
{
    log_lines.push_back(std::move(line));
}

void f1_handler()
{
    ++f1_runs;
    note("F1 in");
    if (f1_body)
        f1_body();
    note("F1 out");
}

void f2_handler()
{
    ++f2_runs;
    note("F2 in");
    if (f2_body)
        f2_body();
    note("F2 out");
}

std::string text(KeyText key)
{
    return std::string(key.view());
}

class Events : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_lines.clear();
        f1_body = nullptr;
        f2_body = nullptr;
        f1_runs = f2_runs = 0;
        attach_machine(machine);
    }

    // Both traps on and bound, in the main sequence's order.
    static void arm_both()
    {
        enable_key_trap(TrapKey::F2);
        enable_key_trap(TrapKey::F1);
        set_key_handler(TrapKey::F1, f1_handler);
        set_key_handler(TrapKey::F2, f2_handler);
    }

    ScriptedMachine machine;
};

using Log = std::vector<std::string>;

// A key pressed during its own handler runs the handler again once it has
// returned, and only once however often it was pressed.
TEST_F(Events, OwnKeyDuringItsHandlerRunsItAgainOnce)
{
    for (const bool first : {true, false}) {
        for (const int presses : {1, 3}) {
            SCOPED_TRACE(std::string(first ? "F1" : "F2") + " pressed " + std::to_string(presses) + " times");
            SetUp();
            arm_both();
            const Key key = first ? kF1 : kF2;
            std::function<void()>& body = first ? f1_body : f2_body;
            int& runs = first ? f1_runs : f2_runs;
            const std::string name = first ? "F1" : "F2";
            body = [&, key, presses] {
                if (runs != 1)
                    return;
                for (int i = 0; i < presses; ++i) {
                    press_key(key);
                    check_events();  // a step inside the handler: the key is stopped
                }
                note("steps done");
            };
            press_key(key);
            check_events();
            EXPECT_EQ(log_lines, (Log{name + " in", "steps done", name + " out"}));
            check_events();
            EXPECT_EQ(log_lines, (Log{name + " in", "steps done", name + " out", name + " in", name + " out"}));
            for (int i = 0; i < 5; ++i)
                check_events();
            EXPECT_EQ(runs, 2);
            EXPECT_TRUE(poll_key().empty());
        }
    }
}

// The pause case: F2 pressed while F2's handler waits for a key does not end the
// wait; the handler runs again after it returns and needs another key.
TEST_F(Events, F2DuringItsOwnWaitPausesAgainAfterwards)
{
    arm_both();
    f2_body = [] { note("key " + text(wait_key())); };
    machine.waits = {[] { press_key(kF2); }, [] { press_key(character('x')); }, [] { press_key(character('y')); }};
    press_key(kF2);
    check_events();
    EXPECT_EQ(log_lines, (Log{"F2 in", "key x", "F2 out"}));
    check_events();
    EXPECT_EQ(log_lines, (Log{"F2 in", "key x", "F2 out", "F2 in", "key y", "F2 out"}));
    EXPECT_EQ(machine.wait_calls, 3);
}

// F1 and F2 pressed before one check: F1's handler starts, and F2's runs nested
// at F1's first step boundary.
TEST_F(Events, F1AndF2BeforeOneCheck)
{
    arm_both();
    f1_body = [] {
        check_events();  // F1's first step
        note("F1 step");
    };
    press_key(kF2);
    press_key(kF1);
    check_events();
    EXPECT_EQ(log_lines, (Log{"F1 in", "F2 in", "F2 out", "F1 step", "F1 out"}));
    check_events();
    EXPECT_EQ(f1_runs, 1);
    EXPECT_EQ(f2_runs, 1);
}

// At most one handler starts per check: with two due and handlers that take no
// step, the second waits for the next check. F1 comes first.
TEST_F(Events, AtMostOneHandlerStartsPerCheck)
{
    arm_both();
    press_key(kF2);
    press_key(kF1);
    check_events();
    EXPECT_EQ(log_lines, (Log{"F1 in", "F1 out"}));
    check_events();
    EXPECT_EQ(log_lines, (Log{"F1 in", "F1 out", "F2 in", "F2 out"}));
    check_events();
    EXPECT_EQ(log_lines.size(), 4u);
}

// Handlers due are taken first in, first out: F2 still waiting from an earlier
// check goes before an F1 pressed after it.
TEST_F(Events, DueHandlersRunFirstInFirstOut)
{
    arm_both();
    press_key(kF1);
    press_key(kF2);
    check_events();  // F1 runs; F2 is left queued
    press_key(kF1);
    check_events();
    check_events();
    EXPECT_EQ(log_lines, (Log{"F1 in", "F1 out", "F2 in", "F2 out", "F1 in", "F1 out"}));
}

// While one handler runs, the other key stays live and its handler runs nested
// at the next step boundary, also inside a wait for a key.
TEST_F(Events, OtherKeyRunsNestedInsideARunningHandler)
{
    arm_both();
    f2_body = [] { note("key " + text(wait_key())); };
    f1_body = [] { note("F1 body"); };
    machine.waits = {[] { press_key(kF1); }, [] { press_key(character('k')); }};
    press_key(kF2);
    check_events();
    EXPECT_EQ(log_lines, (Log{"F2 in", "F1 in", "F1 body", "F1 out", "key k", "F2 out"}));
}

// During a wait inside F1's handler F2 still works: its pause needs a key of its
// own, and F1's wait then needs another.
TEST_F(Events, F2DuringF1sWaitPausesWithItsOwnKey)
{
    arm_both();
    f1_body = [] { note("F1 got " + text(wait_key())); };
    f2_body = [] { note("F2 got " + text(wait_key())); };
    machine.waits = {[] { press_key(kF2); }, [] { press_key(character('a')); }, [] { press_key(kF1); },
                     [] { press_key(character('b')); }};
    press_key(kF1);
    check_events();
    // The F1 pressed during F1's own wait neither ends it nor runs at once.
    EXPECT_EQ(log_lines, (Log{"F1 in", "F2 in", "F2 got a", "F2 out", "F1 got b", "F1 out"}));
    EXPECT_EQ(machine.wait_calls, 4);
}

// running_handler names the innermost handler at each wait: F2's pause, F1
// nested inside it, F2's again once F1 has returned, and none after both.
TEST_F(Events, RunningHandlerIsTheInnermost)
{
    arm_both();
    std::vector<std::optional<TrapKey>> seen;
    const auto look = [&seen] { seen.push_back(running_handler()); };
    f1_body = [] { wait_key(); };
    f2_body = [] { wait_key(); };
    machine.waits = {[&] {
                         look();
                         press_key(kF1);
                     },
                     [&] {
                         look();
                         press_key(character('a'));
                     },
                     [&] {
                         look();
                         press_key(character('b'));
                     }};
    EXPECT_EQ(running_handler(), std::nullopt);
    press_key(kF2);
    check_events();
    EXPECT_EQ(seen, (std::vector<std::optional<TrapKey>>{TrapKey::F2, TrapKey::F1, TrapKey::F2}));
    EXPECT_EQ(running_handler(), std::nullopt);

    // Nor is a handler left named when the program ends inside it.
    f1_body = [] { end_program(); };
    press_key(kF1);
    EXPECT_THROW(check_events(), ProgramEnd);
    EXPECT_EQ(running_handler(), std::nullopt);
}

// A press that arrives after its trap is on but before its handler is bound waits
// for the handler; in the main sequence's order, F1's handler then runs at the
// check of the step that binds F2.
TEST_F(Events, PendingKeyWaitsUntilItsHandlerIsBound)
{
    enable_key_trap(TrapKey::F2);
    enable_key_trap(TrapKey::F1);
    press_key(kF1);
    press_key(kF2);
    for (int i = 0; i < 3; ++i)
        check_events();
    EXPECT_TRUE(poll_key().empty());
    EXPECT_TRUE(log_lines.empty());
    set_key_handler(TrapKey::F1, f1_handler);
    EXPECT_TRUE(log_lines.empty());
    set_key_handler(TrapKey::F2, f2_handler);
    EXPECT_EQ(log_lines, (Log{"F1 in", "F1 out"}));
    check_events();
    EXPECT_EQ(log_lines, (Log{"F1 in", "F1 out", "F2 in", "F2 out"}));
}

// Presses are not counted: five presses before a check run the handler once.
TEST_F(Events, PressesAreNotCounted)
{
    arm_both();
    for (int i = 0; i < 5; ++i)
        press_key(kF1);
    for (int i = 0; i < 4; ++i)
        check_events();
    EXPECT_EQ(f1_runs, 1);
    EXPECT_EQ(f2_runs, 0);
}

// F1 and F2 with or without Shift, Ctrl or Alt are trapped: they run their key's
// handler and never reach poll_key, while the keys around them do.
TEST_F(Events, TrappedKeysNeverReachPollKey)
{
    const std::vector<std::pair<std::uint8_t, bool>> keys = {
        {59, true}, {84, true}, {94, true}, {104, true}, {60, false}, {85, false}, {95, false}, {105, false},
    };
    for (const auto& [scan, is_f1] : keys) {
        SCOPED_TRACE("scan code " + std::to_string(scan));
        SetUp();
        arm_both();
        press_key(character('a'));
        press_key(Key{0, scan});
        press_key(character('b'));
        EXPECT_EQ(text(poll_key()), "a");
        EXPECT_EQ(text(poll_key()), "b");
        EXPECT_TRUE(poll_key().empty());
        check_events();
        EXPECT_EQ(f1_runs, is_f1 ? 1 : 0);
        EXPECT_EQ(f2_runs, is_f1 ? 0 : 1);
    }
}

// A trappable key whose trap is off is an ordinary key: code 0 and its scan code.
TEST_F(Events, TrapOffKeyReachesPollKeyAsScanCode)
{
    for (const std::uint8_t scan : {59, 84, 94, 104, 60, 85, 95, 105}) {
        SCOPED_TRACE("scan code " + std::to_string(scan));
        SetUp();
        set_key_handler(TrapKey::F1, f1_handler);  // bound, but the trap is never turned on
        set_key_handler(TrapKey::F2, f2_handler);
        press_key(Key{0, scan});
        check_events();
        const KeyText key = poll_key();
        ASSERT_EQ(key.size(), 2u);
        EXPECT_EQ(key.view()[0], '\0');
        EXPECT_EQ(static_cast<std::uint8_t>(key.view()[1]), scan);
        EXPECT_TRUE(log_lines.empty());
    }
    // Turned on only for F2: F1 still arrives as a key.
    SetUp();
    enable_key_trap(TrapKey::F2);
    set_key_handler(TrapKey::F2, f2_handler);
    press_key(kF1);
    press_key(kF2);
    EXPECT_EQ(text(poll_key()), std::string("\0;", 2));
    EXPECT_TRUE(poll_key().empty());
}

// With nothing pressed, check_events takes the fast path: no handler, no call to
// the machine, and the attention word stays clear; after a handled press it is
// clear again.
TEST_F(Events, FastPathDoesNothingWhenNothingIsPressed)
{
    arm_both();
    for (int i = 0; i < 1000; ++i)
        check_events();
    EXPECT_TRUE(log_lines.empty());
    EXPECT_EQ(machine.attend_calls, 0);
    EXPECT_EQ(attention::word.load(), 0u);
    EXPECT_EQ(attention::queued_handlers, 0);
    press_key(kF2);
    EXPECT_NE(attention::word.load(), 0u);
    check_events();
    EXPECT_EQ(f2_runs, 1);
    EXPECT_EQ(attention::word.load(), 0u);
    EXPECT_EQ(attention::queued_handlers, 0);
    EXPECT_EQ(machine.attend_calls, 0);
    EXPECT_FALSE(input_waiting());
}

// The machine is called between two steps for its own attention bits and for
// the line alarm, which comes at the check after the chosen line_to; a trap key it
// presses there is acted on at that same check, before the step goes on.
TEST_F(Events, MachineAttentionAndTheLineAlarm)
{
    arm_both();
    set_line_alarm(2);
    machine.on_attend = [] { press_key(kF2); };
    f2_body = [] { note("lines " + std::to_string(line_count())); };
    set_pixel(0, 0, 0);
    line_to(10, 0);
    line_to(10, 10);
    EXPECT_EQ(machine.attend_calls, 0);
    EXPECT_TRUE(log_lines.empty());
    line_to(0, 10);  // its check comes first: the alarm, the press, the handler
    EXPECT_EQ(log_lines, (Log{"F2 in", "lines 2", "F2 out"}));
    ASSERT_EQ(machine.attended.size(), 1u);
    EXPECT_EQ(machine.attended[0], kLineAlarmAttention);
    line_to(0, 0);
    EXPECT_EQ(machine.attend_calls, 1);  // the alarm comes once

    machine.on_attend = nullptr;
    raise_attention(1u << 9);
    EXPECT_TRUE(input_waiting());
    check_events();
    ASSERT_EQ(machine.attended.size(), 2u);
    EXPECT_EQ(machine.attended[1], 1u << 9);
    EXPECT_FALSE(input_waiting());
}

// input_waiting, the predicate a machine sleeps on: true for a buffered key or a
// trap press not yet seen, false once they are taken.
TEST_F(Events, InputWaitingSeesKeysAndTrapPresses)
{
    arm_both();
    EXPECT_FALSE(input_waiting());
    press_key(character('z'));
    EXPECT_TRUE(input_waiting());
    poll_key();
    EXPECT_FALSE(input_waiting());
    press_key(kF1);
    EXPECT_TRUE(input_waiting());
    check_events();
    EXPECT_FALSE(input_waiting());
}

// attach_machine starts every service afresh: screen, cursors, foreground, traps,
// key buffer, generator.
TEST_F(Events, AttachMachineStartsAfresh)
{
    arm_both();
    set_foreground(4);
    set_pixel(5, 5);
    locate(10, 10);
    next_random();
    press_key(character('k'));
    press_key(kF1);  // trapped, never checked
    ScriptedMachine other;
    attach_machine(other);
    EXPECT_TRUE(std::all_of(screen().pixels.begin(), screen().pixels.end(), [](Colour c) { return c == 0; }));
    EXPECT_EQ(foreground(), 15);
    EXPECT_EQ(text_cursor().row, 1);
    EXPECT_EQ(text_cursor().column, 1);
    EXPECT_EQ(graphics_cursor().x, 320);
    EXPECT_EQ(graphics_cursor().y, 240);
    EXPECT_TRUE(poll_key().empty());
    check_events();
    EXPECT_TRUE(log_lines.empty());
    press_key(kF1);  // traps are off again
    EXPECT_EQ(text(poll_key()), std::string("\0;", 2));
    EXPECT_EQ(next_random(), 11837123.0 / 16777216.0);
    other.hundredths = 100;
    EXPECT_EQ(seconds_since_midnight(), 1.0f);
}

// Keys pressed on another thread, as a window's thread presses them, all arrive,
// in order, and trap presses among them run their handler.
TEST_F(Events, KeysFromAnotherThreadArriveInOrder)
{
    arm_both();
    constexpr int count = 400;
    std::string expected;
    for (int i = 0; i < count; ++i)
        expected += static_cast<char>('a' + i % 26);
    machine.idle = [] {
        while (!input_waiting())
            std::this_thread::yield();
    };
    std::thread keyboard([&expected] {
        for (int i = 0; i < count; ++i) {
            while (input_waiting())  // the buffer holds 16: let the program take the last key first
                std::this_thread::yield();
            if (i % 40 == 0)
                press_key(kF2);
            press_key(character(expected[static_cast<std::size_t>(i)]));
        }
    });
    std::string received;
    for (int i = 0; i < count; ++i)
        received += text(wait_key());
    keyboard.join();
    check_events();
    EXPECT_EQ(received, expected);
    EXPECT_GE(f2_runs, 1);
    EXPECT_LE(f2_runs, count / 40);
}

// poll_key's texts: empty, one character (control characters included), or two
// bytes, code 0 and the scan code, for a key without a character.
TEST_F(Events, PollKeyTexts)
{
    const std::vector<std::pair<Key, std::string>> cases = {
        {Key{'a', 30}, "a"},
        {Key{'Z', 44}, "Z"},
        {Key{' ', 57}, " "},
        {Key{27, 1}, "\x1b"},  // Esc
        {Key{3, 46}, "\x03"},  // Ctrl-C is an ordinary key
        {Key{13, 28}, "\r"},   // Enter
        {Key{255, 0}, "\xff"},
        {Key{0, 61}, std::string("\0=", 2)},  // F3
        {Key{0, 72}, std::string("\0H", 2)},  // Up
        {Key{0, 68}, std::string("\0D", 2)},  // F10
        {Key{0, 80}, std::string("\0P", 2)},  // Down
    };
    EXPECT_TRUE(poll_key().empty());
    EXPECT_EQ(poll_key().size(), 0u);
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE("character " + std::to_string(key.character) + ", scan " + std::to_string(key.scan));
        press_key(key);
        const KeyText polled = poll_key();
        EXPECT_EQ(text(polled), expected);
        EXPECT_EQ(polled, KeyText(key));
        EXPECT_TRUE(poll_key().empty());
    }
}

// The keyboard buffer holds 16 keys: later ones are dropped, the earlier ones
// kept in order, and room made by polling is used again, across the ring's wrap.
TEST_F(Events, KeyboardBufferDropsKeysBeyondItsCapacity)
{
    for (char c = 'a'; c <= 't'; ++c)  // 20 keys
        press_key(character(c));
    std::string polled;
    for (KeyText key = poll_key(); !key.empty(); key = poll_key())
        polled += text(key);
    EXPECT_EQ(polled, "abcdefghijklmnop");

    for (char c = 'a'; c <= 'j'; ++c)
        press_key(character(c));
    polled.clear();
    for (int i = 0; i < 5; ++i)
        polled += text(poll_key());
    EXPECT_EQ(polled, "abcde");
    for (char c = 'k'; c <= 'v'; ++c)  // 12 more onto 5 waiting: 11 fit
        press_key(character(c));
    polled.clear();
    for (KeyText key = poll_key(); !key.empty(); key = poll_key())
        polled += text(key);
    EXPECT_EQ(polled, "fghijklmnopqrstu");
}

// wait_key returns a waiting key at once, without asking the machine to wait;
// otherwise it waits until one comes and consumes only that one.
TEST_F(Events, WaitKeyConsumesOneKey)
{
    press_key(character('q'));
    press_key(character('r'));
    EXPECT_EQ(text(wait_key()), "q");
    EXPECT_EQ(machine.wait_calls, 0);
    EXPECT_EQ(text(wait_key()), "r");
    machine.waits = {[] {}, [] { press_key(Key{0, 75}); }};  // a spurious wake-up, then Left
    EXPECT_EQ(text(wait_key()), std::string("\0K", 2));
    EXPECT_EQ(machine.wait_calls, 2);
    EXPECT_TRUE(poll_key().empty());
}

// end_program throws ProgramEnd and releases the keyboard: F1 and F2 become
// ordinary keys.
TEST_F(Events, EndProgramReleasesTheTraps)
{
    arm_both();
    EXPECT_THROW(end_program(), ProgramEnd);
    press_key(kF1);
    press_key(kF2);
    check_events();
    EXPECT_TRUE(log_lines.empty());
    EXPECT_EQ(text(poll_key()), std::string("\0;", 2));
    EXPECT_EQ(text(poll_key()), std::string("\0<", 2));
}

// No handler runs after end_program, not even one that became due inside
// end_program's own check: here F2's handler runs there, is pressed again
// while it runs, and so is due again when it returns.
TEST_F(Events, NoHandlerRunsAfterEndProgram)
{
    arm_both();
    f2_body = [] {
        if (f2_runs == 1) {
            press_key(kF2);
            check_events();
        }
    };
    press_key(kF2);
    EXPECT_THROW(end_program(), ProgramEnd);
    EXPECT_EQ(log_lines, (Log{"F2 in", "F2 out"}));
    for (int i = 0; i < 3; ++i)
        check_events();
    EXPECT_EQ(log_lines, (Log{"F2 in", "F2 out"}));
}

// A handler started by an operation's own check runs before that operation, so
// the operation sees what the handler changed: the foreground, the cursors.
TEST_F(Events, AnOperationSeesWhatTheHandlerBeforeItChanged)
{
    struct Case {
        const char* name;
        void (*operation)();
        int x, y;  // a pixel the operation draws
    };
    const std::vector<Case> cases = {
        {"set_pixel in the foreground", [] { set_pixel(10, 10); }, 10, 10},
        {"line_to", [] { line_to(4, 1); }, 2, 1},                   // from (0, 0), where the handler left the cursor
        {"print_line", [] { print_line("\xDB"); }, 8 * 4, 16 * 6},  // row 7, column 5, where the handler located
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        arm_both();
        set_pixel(300, 300, 0);
        f1_body = [] {
            set_foreground(3);
            set_pixel(0, 0, 0);
            locate(7, 5);
        };
        press_key(kF1);
        test.operation();
        EXPECT_EQ(f1_runs, 1);
        EXPECT_EQ(screen().at(test.x, test.y), 3);
    }
}

// Unseeded, the generator starts from 327680: its first value is 11837123 / 2^24.
TEST_F(Events, UnseededFirstValue)
{
    EXPECT_EQ(next_random(), 11837123.0 / 16777216.0);
}

// Seeding takes bytes 4 to 7 of the double's pattern and keeps the low byte of
// the state. Values worked out from the rule with the patterns shown.
TEST_F(Events, SeedingFollowsTheBytesOfTheDouble)
{
    EXPECT_EQ(std::bit_cast<std::uint64_t>(43200.0), 0x40E5180000000000u);
    struct Case {
        const char* name;
        void (*prepare)();
        double next;
    };
    const std::vector<Case> cases = {
        // x = 0x1800 ^ 0x40E5 = 0x58E5: state 0x58E500.
        {"43200.0", [] { seed_random(43200.0); }, 9236419.0},
        // Seeding twice with the same value changes nothing more.
        {"43200.0 twice",
         [] {
             seed_random(43200.0);
             seed_random(43200.0);
         },
         9236419.0},
        // One value first leaves the state 0xB49EC3; its low byte 0xC3 survives: 0x58E5C3.
        {"43200.0 after one value",
         [] {
             next_random();
             seed_random(43200.0);
         },
         7846266.0},
        // 0.0 has no set bit: the state keeps only its low byte, 0, and the value is the increment.
        {"0.0", [] { seed_random(0.0); }, 12820163.0},
        // -0.0 is 0x8000000000000000: x = 0x0000 ^ 0x8000, state 0x800000.
        {"-0.0", [] { seed_random(-0.0); }, 4431555.0},  // (2^23 * odd + 12820163) mod 2^24
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        test.prepare();
        EXPECT_EQ(next_random(), test.next / 16777216.0);
    }
}

// The start-up idiom: the clock's value in seconds, widened to double, seeds the
// generator. Each seed's double pattern is given beside it.
TEST_F(Events, SeedingFromTheClock)
{
    struct Case {
        std::int32_t hundredths;
        float seconds;
        double next;
    };
    const std::vector<Case> cases = {
        {4320000, 43200.0f, 9236419.0},            // 12:00:00.00, 0x40E5180000000000, state 0x58E500
        {1234567, 12345.669921875f, 6506435.0},    // 03:25:45.67, 0x40C81CD5C0000000, state 0x5C1D00
        {1, 0.00999999977648258209f, 13070275.0},  // 0x3F847AE140000000, state 0x456500
        {8639999, 86399.9921875f, 6717635.0},      // 23:59:59.99, 0x40F517FFE0000000, state 0x570A00
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.hundredths);
        SetUp();
        machine.hundredths = test.hundredths;
        const float seconds = seconds_since_midnight();
        EXPECT_EQ(seconds, test.seconds);
        seed_random(seconds);
        EXPECT_EQ(next_random(), test.next / 16777216.0);
    }
}

// The generator's period is the whole 2^24: every value k / 2^24 for k = 0 to
// 2^24 - 1 comes exactly once, in [0, 1) and exact in single precision.
TEST_F(Events, EveryValueOnceOverTheFullPeriod)
{
    constexpr std::uint32_t period = 1u << 24;
    std::vector<bool> seen(period, false);
    for (std::uint32_t i = 0; i < period; ++i) {
        const double value = next_random();
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        ASSERT_EQ(static_cast<double>(static_cast<float>(value)), value);
        const double scaled = value * 16777216.0;
        ASSERT_EQ(scaled, std::floor(scaled));
        const auto k = static_cast<std::uint32_t>(scaled);
        ASSERT_FALSE(seen[k]) << "value " << k << " came twice";
        seen[k] = true;
    }
    EXPECT_EQ(next_random(), 11837123.0 / 16777216.0);  // and round again
}

// Whether `seconds` is the single nearest to n / 100, checked exactly: f * 100 is
// exact in double for a single f, and its difference from n is exact (the two
// lie within a factor of two), so the errors of f and of its neighbours compare
// exactly. No n / 100 lies halfway between two singles.
::testing::AssertionResult nearest_single(float seconds, std::int32_t n)
{
    const auto error = [n](float f) { return std::fabs(static_cast<double>(f) * 100.0 - n); };
    const float below = std::nextafter(seconds, -std::numeric_limits<float>::infinity());
    const float above = std::nextafter(seconds, std::numeric_limits<float>::infinity());
    if (n == 0 ? seconds == 0.0f : error(seconds) < error(below) && error(seconds) < error(above))
        return ::testing::AssertionSuccess();
    std::ostringstream message;
    message.precision(12);
    message << n << " hundredths gave " << seconds << ", error " << error(seconds) << " against " << error(below)
            << " and " << error(above);
    return ::testing::AssertionFailure() << message.str();
}

// seconds_since_midnight is N / 100 correctly rounded to single precision, for
// named times and for every hundredth of the day.
TEST_F(Events, SecondsSinceMidnightIsCorrectlyRounded)
{
    const std::vector<std::pair<std::int32_t, float>> named = {
        {0, 0.0f}, {100, 1.0f}, {4320000, 43200.0f}, {50, 0.5f}, {25, 0.25f}, {8639999, 86399.9921875f},
    };
    for (const auto& [n, expected] : named) {
        SCOPED_TRACE(n);
        machine.hundredths = n;
        EXPECT_EQ(seconds_since_midnight(), expected);
    }
    for (std::int32_t n = 0; n < 8640000; ++n) {
        machine.hundredths = n;
        ASSERT_TRUE(nearest_single(seconds_since_midnight(), n));
    }
}

}  // namespace
