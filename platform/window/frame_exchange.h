#pragma once

// The handshake between the program's thread and the window's thread: frame
// requests and copies, the program's start, its sleeps and its end, and the
// close. It knows nothing of SDL: the window hands in how it is woken.

#include "services/framebuffer.h"
#include "services/machine.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

namespace vantoli::window {

// The attention bits of the machine's own that the exchange raises.
inline constexpr std::uint32_t kFrameAttention = 1u << 8;  // the window wants a copy of the screen
inline constexpr std::uint32_t kCloseAttention = 1u << 9;  // the window is closing: end the program
static_assert(((kFrameAttention | kCloseAttention) & ~kMachineAttention) == 0);

// The frame take_frame hands the window.
struct TakenFrame {
    const Framebuffer& frame;  // unchanged until the next take_frame; black before the first copy
    bool is_new;               // a copy the window has not taken before
};

// How a run ended: neither set when the program ended or was closed.
struct ProgramOutcome {
    const char* stop_message = nullptr;  // a display operation could not go on
    std::exception_ptr failure;          // anything else the program threw
};

// One per process, allocated once and never destroyed: Xlib ends the process
// with exit() when the X connection breaks, and destroying a condition
// variable that the program's thread waits on would hang that exit.
class FrameExchange {
public:
    using Clock = std::chrono::steady_clock;

    // How long request_frame waits for the program's copy: a program in a long
    // step leaves the last frame showing rather than stall the window.
    static constexpr Clock::duration kCopyPatience = std::chrono::milliseconds(5);
    // The window's frame period: a display's 60 Hz.
    static constexpr Clock::duration kFramePeriod = std::chrono::microseconds(16'667);
    // How often a resting program hands the window a changed screen: 30 times
    // a second shows each line grow, at half the cost of every refresh.
    static constexpr Clock::duration kRestingFramePeriod = 2 * kFramePeriod;

    explicit FrameExchange(Clock::duration copy_patience = kCopyPatience)
        : m_copy_patience(copy_patience)
    {
    }

    // The program's side, on the program's thread.

    // The services are attached: keys go to this run from now on. A program
    // that `rests` (a paced one) hands the window its frames from its rests,
    // and the window asks for none.
    void start(bool rests = false);
    // Serves the attention bits of the window (kFrameAttention: copies the screen
    // when it changed). Throws ProgramEnd once the window is closing.
    void attend(std::uint32_t bits);
    // Shows the whole screen at once, then sleeps until a key, a trap press or a
    // close arrives (spurious returns are possible). `paused`: the wait is the
    // pause's, which the window may say in its title. Throws ProgramEnd on a close.
    void wait_for_input(bool paused = false);
    // The paced sleep between two steps: sleeps until `deadline`, serving frame
    // requests meanwhile, and returns early, with false, once a key is pressed or
    // a trap press waits for check_events. A program that rests also hands the window each
    // changed screen here, at most once a resting frame period, and wakes it. Throws
    // ProgramEnd on a close.
    bool pace_until(Clock::time_point deadline);
    // The program is over; the window stops once it sees this.
    void finish(ProgramOutcome outcome);

    // The window's side, on the window's thread.

    // From now until disconnect_window, `wake` is called (with the exchange's
    // lock held, from either thread) whenever the window should look again: a
    // new frame while the program waits, the program resuming while the window
    // sleeps idle, the end of the program, a close.
    void connect_window(std::function<void()> wake);
    void disconnect_window();
    // Sleeps until the program has started or is already over; true if it started.
    bool wait_started();
    // Asks the running program for a copy of its screen and waits up to the
    // copy patience for it; returns at once while the program waits for input,
    // since its screen was copied when the wait began.
    void request_frame();
    // The latest copy of the screen, and whether it is new since the last call.
    TakenFrame take_frame();
    // True when the window may sleep until woken: the program waits for input
    // and the window has taken the latest frame. The program wakes the window
    // when it resumes.
    bool may_sleep_idle();
    // True while the program waits for input inside its pause.
    bool program_paused();
    // True while the program goes on past its first wait for input (the
    // title's), neither waiting again nor over: the globes run.
    bool program_running_past_first_wait();
    // True while a resting program hands the window its frames unasked.
    bool program_serves_frames();
    // Hands a key to the services, once the program has started, and wakes a
    // sleeping program. Keys before the start are dropped: starting clears them.
    void press(Key key);
    // Ends the program at its next step or sleep. Any thread, any time.
    void request_close();
    bool program_done();
    // How the run ended; valid once program_done().
    ProgramOutcome outcome();

private:
    bool copy_screen();
    void answer_requests();
    void offer_frame(Clock::time_point now);
    void wake_window();

    const Clock::duration m_copy_patience;
    std::mutex m_mutex;                       // guards everything below
    std::condition_variable m_program_sleep;  // wakes the program in wait_for_input and pace_until
    std::condition_variable m_frame_wait;     // wakes the window's wait in request_frame
    std::condition_variable m_start_wait;     // wakes the window's wait in wait_started
    std::function<void()> m_wake_window;      // empty while no window is connected

    // Two frames, swapped when the window takes a new one, so neither side
    // copies a frame the other reads.
    Framebuffer m_frames[2];
    Framebuffer* m_copy = &m_frames[0];                  // the program's latest copy, once it is new
    Framebuffer* m_shown = &m_frames[1];                 // the window's, read outside the lock
    std::uint64_t m_frame_number = 0;                    // counts the copies that changed the screen's picture
    std::uint64_t m_taken_frame = 0;                     // m_frame_number of *m_shown
    std::uint64_t m_copied_version = ~std::uint64_t{0};  // screen_version() of the latest copy; none at first
    std::uint64_t m_requests = 0;                        // frame requests the window has made
    std::uint64_t m_answers = 0;                         // m_requests when the program last served them
    std::uint64_t m_presses = 0;                         // keys handed to the services, for pace_until's early return

    bool m_program_rests = false;    // it hands the window its frames from its rests
    bool m_frame_held = false;       // ... and holds back a changed screen until m_next_offer
    Clock::time_point m_next_offer;  // when it may hand the window the next one
    bool m_program_started = false;  // the services are attached: keys go to this run
    bool m_program_waiting = false;  // in wait_for_input: the latest copy is the whole screen
    bool m_program_waited = false;   // ... and has come out of a wait at least once
    bool m_program_paused = false;   // ... and the wait is the pause's
    bool m_program_done = false;
    bool m_window_idle = false;  // the window sleeps until woken
    bool m_close_requested = false;
    ProgramOutcome m_outcome;
};

}  // namespace vantoli::window
