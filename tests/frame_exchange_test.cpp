// The handshake between the window's thread and the program's thread, with two
// real threads and the real services but no window: the test plays the window.
// Frame requests wait without end here, so a request that nothing answers hangs
// the test (and the watchdog ends it) instead of passing on its patience.

#include "platform/window/frame_exchange.h"
#include "platform/window/window_machine.h"
#include "services/display.h"
#include "services/keyboard_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace vantoli::window {
namespace {

using namespace std::chrono_literals;
using Clock = FrameExchange::Clock;

constexpr Clock::duration kEndless = std::chrono::hours(1);

// Ends the test program with a message when a test hangs.
class Watchdog {
public:
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_test_over.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_test_over;
    bool m_over = false;
    std::thread m_thread{[this] {
        std::unique_lock lock(m_mutex);
        if (!m_test_over.wait_for(lock, 30s, [this] { return m_over; })) {
            std::fputs("the test hung: a thread waits for something that never comes\n", stderr);
            std::abort();
        }
    }};
};

// The window's side as Window::run plays it, without SDL: a sleeping window
// wakes only when the exchange wakes it.
class FakeWindow {
public:
    explicit FakeWindow(FrameExchange& exchange)
        : m_exchange(exchange)
    {
        exchange.connect_window([this] {
            std::lock_guard lock(m_mutex);
            ++m_wakes;
            m_woken.notify_one();
        });
    }
    ~FakeWindow() { m_exchange.disconnect_window(); }

    // While the program runs, asks for frames (when `requesting`) or sleeps
    // until woken; once it waits and the latest frame is taken, sleeps until
    // woken. Returns true when the program waits and `wanted` holds for the
    // frame taken, false once the program is over.
    bool show_until_waiting(const std::function<bool(const Framebuffer&)>& wanted, bool requesting = true)
    {
        for (;;) {
            const std::uint64_t wakes = wake_count();
            if (m_exchange.program_done())
                return false;
            if (requesting)
                m_exchange.request_frame();
            m_frame = &m_exchange.take_frame().frame;
            const bool idle = m_exchange.may_sleep_idle();
            if (idle && wanted(*m_frame))
                return true;
            if (idle || !requesting)
                sleep_until_woken(wakes);
        }
    }

    // Sleeps until woken, never asking for a frame, until the frame taken
    // shows `wanted`; false once the program is over.
    bool sleep_until_frame(const std::function<bool(const Framebuffer&)>& wanted)
    {
        for (;;) {
            const std::uint64_t wakes = wake_count();
            if (m_exchange.program_done())
                return false;
            m_frame = &m_exchange.take_frame().frame;
            if (wanted(*m_frame))
                return true;
            sleep_until_woken(wakes);
        }
    }

    // Sleeps until the program is over; only its end wakes the window.
    void wait_done()
    {
        for (;;) {
            const std::uint64_t wakes = wake_count();
            if (m_exchange.program_done())
                return;
            sleep_until_woken(wakes);
        }
    }

    const Framebuffer& frame() const { return *m_frame; }

private:
    std::uint64_t wake_count()
    {
        std::lock_guard lock(m_mutex);
        return m_wakes;
    }

    void sleep_until_woken(std::uint64_t wakes)
    {
        std::unique_lock lock(m_mutex);
        m_woken.wait(lock, [this, wakes] { return m_wakes != wakes; });
    }

    FrameExchange& m_exchange;
    const Framebuffer* m_frame = nullptr;  // the frame shown
    std::mutex m_mutex;
    std::condition_variable m_woken;
    std::uint64_t m_wakes = 0;  // calls of the wake function so far
};

// One run: the exchange, the test as its window, and the program's thread
// running `program` on a WindowMachine. Closing at the end frees a program
// that a failed test left waiting.
class TwoThreadRun {
public:
    // `speed`: the machine's pace, globes a second; 0 for full speed.
    explicit TwoThreadRun(std::function<void(Machine&)> program, double speed = 0)
        : m_machine(m_exchange, speed)
        , m_program([this, program = std::move(program)] { run_program_thread(program, m_machine, m_exchange); })
    {
    }
    ~TwoThreadRun()
    {
        m_exchange.request_close();
        m_program.join();
    }

    FrameExchange& exchange() { return m_exchange; }
    FakeWindow& window() { return m_window; }

private:
    Watchdog m_watchdog;
    FrameExchange m_exchange{kEndless};
    WindowMachine m_machine;
    FakeWindow m_window{m_exchange};
    std::thread m_program;  // last: it starts once the rest is ready
};

constexpr Key kKeyA{'a', 0};
constexpr Key kKeyF2{0, kScanF2};

// Holds until the other thread sets the flag.
void wait_for(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}

const auto any_frame = [](const Framebuffer&) { return true; };

TEST(FrameExchange, TheWindowSeesEachWaitingScreen)
{
    for (const bool requesting : {true, false}) {
        SCOPED_TRACE(requesting ? "a window asking for frames" : "a window that only sleeps until woken");
        TwoThreadRun run([](Machine& machine) {
            attach_machine(machine);
            set_pixel(10, 20, 4);
            wait_key();
            set_pixel(11, 20, 5);
            wait_key();
        });
        FakeWindow& window = run.window();
        ASSERT_TRUE(window.show_until_waiting(
            [](const Framebuffer& frame) { return frame.at(10, 20) == 4 && frame.at(11, 20) == 0; }, requesting));
        run.exchange().press(kKeyA);
        ASSERT_TRUE(window.show_until_waiting(
            [](const Framebuffer& frame) { return frame.at(10, 20) == 4 && frame.at(11, 20) == 5; }, requesting));
        run.exchange().press(kKeyA);
        window.wait_done();
        EXPECT_EQ(report_outcome(run.exchange().outcome()), 0);
    }
}

TEST(FrameExchange, FrameRequestsWhileTheProgramWaitsAreAnsweredByTheWaitsCopy)
{
    std::atomic<bool> took_key{false};
    TwoThreadRun run([&took_key](Machine& machine) {
        attach_machine(machine);
        set_pixel(0, 0, 9);
        wait_key();
        took_key = true;
    });
    FrameExchange& exchange = run.exchange();
    ASSERT_TRUE(run.window().show_until_waiting(any_frame));
    for (int request = 0; request < 5; ++request) {
        SCOPED_TRACE(request);
        exchange.request_frame();  // returns at once: the program is not asked
        EXPECT_FALSE(exchange.take_frame().is_new) << "a waiting program copied its unchanged screen again";
        EXPECT_TRUE(exchange.may_sleep_idle());
    }
    EXPECT_EQ(run.window().frame().at(0, 0), 9);
    EXPECT_FALSE(took_key);
    exchange.press(kKeyA);
    run.window().wait_done();
    EXPECT_TRUE(took_key);
}

TEST(FrameExchange, TheFrameTakenStaysAsItWasWhileTheProgramDrawsOn)
{
    std::atomic<bool> stop{false};
    TwoThreadRun run([&stop](Machine& machine) {
        attach_machine(machine);
        for (int step = 0; !stop; ++step)
            set_pixel(0, 0, step % 16);  // each step checks events, so it serves each request
    });
    FrameExchange& exchange = run.exchange();
    ASSERT_TRUE(exchange.wait_started());
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        exchange.request_frame();
        const TakenFrame taken = exchange.take_frame();
        ASSERT_TRUE(taken.is_new);
        const Colour shown = taken.frame.at(0, 0);
        exchange.request_frame();
        exchange.request_frame();
        EXPECT_EQ(taken.frame.at(0, 0), shown) << "the program copied into the frame the window shows";
    }
    stop = true;
    run.window().wait_done();
}

// What the handlers below have done, for the window's side to wait on.
std::atomic<int> pauses_over{0};
std::atomic<bool> farewell_over{false};
std::atomic<bool> past_the_title{false};
std::atomic<bool> drawing_the_title{false};
std::atomic<bool> title_drawn{false};

TEST(FrameExchange, TheWindowKnowsWhenTheProgramWaitsInItsPauseAndWhenItRuns)
{
    pauses_over = 0;
    farewell_over = past_the_title = drawing_the_title = title_drawn = false;
    TwoThreadRun run([](Machine& machine) {
        attach_machine(machine);
        enable_key_trap(TrapKey::F2);
        enable_key_trap(TrapKey::F1);
        set_key_handler(TrapKey::F2, [] {
            set_pixel(1, 0, 2 + pauses_over);
            wait_key();
            ++pauses_over;
        });
        set_key_handler(TrapKey::F1, [] {
            set_pixel(2, 0, 4);
            wait_key();
            farewell_over = true;
        });
        drawing_the_title = true;
        while (!title_drawn)
            check_events();
        set_pixel(0, 0, 1);
        wait_key();
        past_the_title = true;
        while (!farewell_over)
            check_events();
    });
    FrameExchange& exchange = run.exchange();
    FakeWindow& window = run.window();
    const auto shows = [](int x, Colour colour) {
        return [=](const Framebuffer& frame) { return frame.at(x, 0) == colour; };
    };

    // Running past the first wait is what holds a full-screen window's display
    // awake: not while the title is drawn, nor in any wait.
    wait_for(drawing_the_title);
    EXPECT_FALSE(exchange.program_running_past_first_wait()) << "drawing the title";
    title_drawn = true;
    ASSERT_TRUE(window.show_until_waiting(shows(0, 1)));
    EXPECT_FALSE(exchange.program_paused()) << "the title's wait";
    EXPECT_FALSE(exchange.program_running_past_first_wait()) << "the title's wait";
    exchange.press(kKeyA);
    wait_for(past_the_title);
    EXPECT_TRUE(exchange.program_running_past_first_wait()) << "past the title";
    for (int pause = 1; pause <= 2; ++pause) {
        SCOPED_TRACE(pause);
        exchange.press(kKeyF2);
        ASSERT_TRUE(window.show_until_waiting(shows(1, static_cast<Colour>(1 + pause))));
        EXPECT_TRUE(exchange.program_paused()) << "F2's wait";
        EXPECT_FALSE(exchange.program_running_past_first_wait()) << "F2's wait";
        exchange.press(kKeyA);
        while (pauses_over != pause)
            std::this_thread::yield();
    }
    exchange.press({0, kScanF1});
    ASSERT_TRUE(window.show_until_waiting(shows(2, 4)));
    EXPECT_FALSE(exchange.program_paused()) << "F1's wait";
    EXPECT_FALSE(exchange.program_running_past_first_wait()) << "F1's wait";
    exchange.press(kKeyA);
    window.wait_done();
    EXPECT_FALSE(exchange.program_paused());
    EXPECT_FALSE(exchange.program_running_past_first_wait()) << "over";
}

TEST(FrameExchange, ACloseEndsEverySleep)
{
    enum class Sleep { Title, Pause, Pace };
    struct Case {
        const char* name;
        Sleep sleep;
    };
    const Case cases[] = {
        {"waiting for a key", Sleep::Title},
        {"waiting in the pause", Sleep::Pause},
        {"in a paced sleep of an hour", Sleep::Pace},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::atomic<bool> pacing{false};
        std::atomic<bool> woke{false};
        TwoThreadRun run([&](Machine& machine) {
            attach_machine(machine);
            FrameExchange& exchange = run.exchange();
            try {
                if (test.sleep == Sleep::Pace) {
                    pacing = true;
                    exchange.pace_until(Clock::now() + kEndless);
                    return;
                }
                // A wait that only a close ends: it may return at a frame request.
                for (;;) {
                    check_events();
                    exchange.wait_for_input(test.sleep == Sleep::Pause);
                }
            } catch (const ProgramEnd&) {
                woke = true;
                throw;
            }
        });
        FrameExchange& exchange = run.exchange();
        if (test.sleep == Sleep::Pace) {
            wait_for(pacing);
            exchange.request_frame();  // answered only once the sleep has begun
        } else {
            ASSERT_TRUE(run.window().show_until_waiting(any_frame));
            EXPECT_EQ(exchange.program_paused(), test.sleep == Sleep::Pause);
        }
        exchange.request_close();
        run.window().wait_done();
        EXPECT_TRUE(woke) << "the sleep ended without the close";
        EXPECT_FALSE(exchange.program_paused());
        EXPECT_EQ(report_outcome(exchange.outcome()), 0);
    }
}

TEST(FrameExchange, ACloseBeforeTheStartEndsTheFirstStep)
{
    std::atomic<bool> closed{false};
    std::atomic<int> steps{0};
    TwoThreadRun run([&](Machine& machine) {
        wait_for(closed);
        attach_machine(machine);
        for (;;) {
            check_events();
            ++steps;
        }
    });
    run.exchange().request_close();
    closed = true;
    run.window().wait_done();
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(report_outcome(run.exchange().outcome()), 0);
}

TEST(FrameExchange, APacedSleepLastsUntilItsDeadlineOrAKey)
{
    enum class Disturbance { None, FrameRequests, KeyBefore, KeyDuring, TrapPressBefore };
    struct Case {
        const char* name;
        Disturbance disturbance;
        Clock::duration sleep;
        bool ends_early;
    };
    const Case cases[] = {
        {"undisturbed", Disturbance::None, 100ms, false},
        {"frame requests are served and the sleep goes on", Disturbance::FrameRequests, 300ms, false},
        // Keys typed while the globes run wait in the buffer for the next pause.
        {"a key already in the buffer", Disturbance::KeyBefore, 100ms, false},
        {"a key pressed during the sleep", Disturbance::KeyDuring, kEndless, true},
        {"an F2 press not yet taken by check_events", Disturbance::TrapPressBefore, kEndless, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::atomic<bool> ready_for_keys{false};
        std::atomic<bool> pacing{false};
        std::atomic<bool> ended_early{false};
        TwoThreadRun run([&](Machine& machine) {
            attach_machine(machine);
            enable_key_trap(TrapKey::F2);
            set_pixel(3, 4, 14);
            ready_for_keys = true;
            if (test.disturbance == Disturbance::KeyBefore)
                while (!input_waiting())
                    std::this_thread::yield();
            if (test.disturbance == Disturbance::TrapPressBefore)
                while (!trap_press_waiting())
                    std::this_thread::yield();
            const Clock::time_point deadline = Clock::now() + test.sleep;
            pacing = true;
            run.exchange().pace_until(deadline);
            ended_early = Clock::now() < deadline;
        });
        FrameExchange& exchange = run.exchange();
        wait_for(ready_for_keys);
        switch (test.disturbance) {
        case Disturbance::None: break;
        case Disturbance::FrameRequests:
            wait_for(pacing);
            for (int request = 0; request < 3; ++request) {
                exchange.request_frame();
                const TakenFrame taken = exchange.take_frame();
                EXPECT_EQ(taken.is_new, request == 0) << "the screen was copied once, unchanged since";
                EXPECT_EQ(taken.frame.at(3, 4), 14);
            }
            break;
        case Disturbance::KeyBefore: exchange.press(kKeyA); break;
        case Disturbance::KeyDuring:
            wait_for(pacing);
            exchange.request_frame();  // answered only once the sleep has begun
            exchange.press(kKeyA);
            break;
        case Disturbance::TrapPressBefore: exchange.press(kKeyF2); break;
        }
        run.window().wait_done();
        EXPECT_EQ(ended_early, test.ends_early);
        EXPECT_EQ(report_outcome(exchange.outcome()), 0);
    }
}

// A paced machine rests after each drawing operation, at the next check, and
// F1 or F2 cuts even a rest of a minute: its handler runs at once and the rest is not taken up
// again after it. Its wait for a key still sleeps until a key comes, though the
// pace keeps an attention bit of its own raised. A rest left to run would hang
// the test (and the watchdog ends it).
TEST(FrameExchange, APacedMachineRestsAndATrapPressCutsTheRest)
{
    std::atomic<int> progress{0};
    // At 0.001 globes a second a stroke pixel costs 8 / 64.8 s: a circle of
    // radius 90, 512 pixels, rests a minute.
    TwoThreadRun run(
        [&progress](Machine& machine) {
            attach_machine(machine);
            enable_key_trap(TrapKey::F2);
            enable_key_trap(TrapKey::F1);
            set_key_handler(TrapKey::F2, [] {
                set_pixel(1, 0, 2);
                wait_key();
            });
            set_key_handler(TrapKey::F1, [] {
                set_pixel(2, 0, 4);
                wait_key();
                end_program();
            });
            set_pixel(0, 0, 1);
            wait_key();
            progress = 1;
            draw_circle(320, 240, 90, 7);
            check_events();  // a minute's rest, cut by F2
            progress = 2;
            draw_circle(320, 240, 90, 9);
            check_events();  // and another, cut by F1
            progress = 3;
        },
        0.001);
    FrameExchange& exchange = run.exchange();
    FakeWindow& window = run.window();
    const auto shows = [](int x, Colour colour) {
        return [=](const Framebuffer& frame) { return frame.at(x, 0) == colour; };
    };
    // The program is in a circle's rest once a frame shows that circle: the
    // copy is made at the check that rests, or in the rest itself.
    const auto wait_for_circle = [&exchange](Colour colour) {
        for (;;) {
            exchange.request_frame();
            if (exchange.take_frame().frame.at(410, 240) == colour)
                return;
        }
    };
    ASSERT_TRUE(window.show_until_waiting(shows(0, 1)));
    exchange.press(kKeyA);
    wait_for_circle(7);
    exchange.press(kKeyF2);
    ASSERT_TRUE(window.show_until_waiting(shows(1, 2)));
    EXPECT_TRUE(exchange.program_paused());
    EXPECT_EQ(progress, 1) << "the pause came in the first circle's rest";
    exchange.press(kKeyA);
    wait_for_circle(9);
    exchange.press({0, kScanF1});
    ASSERT_TRUE(window.show_until_waiting(shows(2, 4)));
    EXPECT_EQ(progress, 2) << "the farewell came in the second circle's rest";
    exchange.press(kKeyA);
    window.wait_done();
    EXPECT_EQ(report_outcome(exchange.outcome()), 0);
}

// A paced program hands the window each changed screen from its rests, and
// the window asks for none: the first at once, and one drawn too soon after
// it later in the same rest. A screen the window never got would hang the
// test (and the watchdog ends it).
TEST(FrameExchange, ARestingProgramHandsTheWindowItsFramesUnasked)
{
    std::atomic<bool> second_rest_over{false};
    TwoThreadRun run(
        [&](Machine& machine) {
            attach_machine(machine);
            set_pixel(0, 0, 1);
            run.exchange().pace_until(Clock::now() + 1ms);
            set_pixel(1, 0, 2);  // within a frame period of the first: held back
            run.exchange().pace_until(Clock::now() + kEndless);
            second_rest_over = true;
        },
        2);
    FrameExchange& exchange = run.exchange();
    FakeWindow& window = run.window();
    ASSERT_TRUE(exchange.wait_started());
    EXPECT_TRUE(exchange.program_serves_frames());
    ASSERT_TRUE(window.sleep_until_frame([](const Framebuffer& frame) { return frame.at(0, 0) == 1; }));
    ASSERT_TRUE(window.sleep_until_frame([](const Framebuffer& frame) { return frame.at(1, 0) == 2; }));
    EXPECT_FALSE(second_rest_over) << "the second screen came within its rest, not after it";
    exchange.press(kKeyA);  // ends the endless rest
    window.wait_done();
    EXPECT_TRUE(second_rest_over);
    EXPECT_FALSE(exchange.program_serves_frames());
}

// At full speed the program never rests, and the window asks for its frames.
TEST(FrameExchange, AFullSpeedProgramLeavesTheFramesToTheWindow)
{
    TwoThreadRun run([](Machine& machine) {
        attach_machine(machine);
        set_pixel(0, 0, 1);
        wait_key();
    });
    FrameExchange& exchange = run.exchange();
    ASSERT_TRUE(exchange.wait_started());
    EXPECT_FALSE(exchange.program_serves_frames());
    ASSERT_TRUE(run.window().show_until_waiting([](const Framebuffer& frame) { return frame.at(0, 0) == 1; }));
    exchange.press(kKeyA);
    run.window().wait_done();
}

TEST(FrameExchange, AProgramThatEndsWhileAFrameIsRequestedEndsTheRequest)
{
    std::atomic<bool> drawn{false};
    TwoThreadRun run([&drawn](Machine& machine) {
        attach_machine(machine);
        set_pixel(1, 1, 2);
        drawn = true;
        // Once the window's request is raised, end without another step.
        while (!input_waiting())
            std::this_thread::yield();
    });
    FrameExchange& exchange = run.exchange();
    wait_for(drawn);
    exchange.request_frame();  // an endless patience: only the end can end it
    run.window().wait_done();
    EXPECT_EQ(report_outcome(exchange.outcome()), 0);
    exchange.request_frame();  // nothing to ask once it is over
}

TEST(FrameExchange, TheWindowStartsAfterTheServicesAreAttached)
{
    // A key pressed the moment the start is known reaches the program: starting
    // the services, which clears the keyboard, is over by then.
    std::atomic<char> key{0};
    {
        TwoThreadRun run([&key](Machine& machine) {
            attach_machine(machine);
            std::this_thread::sleep_for(20ms);
            key = wait_key().view()[0];
        });
        ASSERT_TRUE(run.exchange().wait_started());
        run.exchange().press(kKeyA);
        run.window().wait_done();
        EXPECT_EQ(key, 'a');
    }
    // A program that fails before it starts does not leave the window waiting.
    TwoThreadRun run([](Machine&) { throw std::runtime_error("no start"); });
    EXPECT_FALSE(run.exchange().wait_started());
    EXPECT_TRUE(run.exchange().program_done());
    testing::internal::CaptureStderr();
    EXPECT_EQ(report_outcome(run.exchange().outcome()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantoli: no start\n");
}

TEST(FrameExchange, HowTheProgramEndsGivesTheExitStatus)
{
    struct Case {
        const char* name;
        std::function<void()> ending;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"it returns", [] {}, 0, ""},
        {"it ends the program", [] { end_program(); }, 0, ""},
        {"a display operation stops it", [] { throw ProgramStop{"Out of memory in border_fill"}; }, 1,
         "Out of memory in border_fill\n"},
        {"it fails", [] { throw std::runtime_error("no room"); }, 1, "vantoli: no room\n"},
        {"it throws something else", [] { throw 7; }, 1, "vantoli: the program failed\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TwoThreadRun run([&test](Machine& machine) {
            attach_machine(machine);
            set_pixel(5, 5, 1);
            test.ending();
        });
        run.window().wait_done();
        testing::internal::CaptureStderr();
        EXPECT_EQ(report_outcome(run.exchange().outcome()), test.status);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), test.message);
    }
}

}  // namespace
}  // namespace vantoli::window
