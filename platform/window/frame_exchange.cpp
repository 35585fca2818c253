#include "platform/window/frame_exchange.h"

#include <algorithm>
#include <utility>

namespace vantoli::window {

void FrameExchange::start(bool rests)
{
    std::lock_guard lock(m_mutex);
    m_program_started = true;
    m_program_rests = rests;
    m_frame_held = false;
    m_next_offer = Clock::now();
    // Starting cleared the attention word: a close that came before ends the first step.
    if (m_close_requested)
        raise_attention(kCloseAttention);
    m_start_wait.notify_all();
}

void FrameExchange::attend(std::uint32_t bits)
{
    std::lock_guard lock(m_mutex);
    if (m_close_requested)
        throw ProgramEnd{};
    if ((bits & kFrameAttention) != 0) {
        copy_screen();
        answer_requests();
    }
}

void FrameExchange::wait_for_input(bool paused)
{
    std::unique_lock lock(m_mutex);
    if (m_close_requested)
        throw ProgramEnd{};
    // The screen is whole between two steps: show it at once, since no frame
    // is asked for while the program waits. A window that is asking for no
    // frames learns of the wait (and the pause) here too.
    m_frame_held = false;
    if (copy_screen() || m_program_rests)
        wake_window();
    answer_requests();
    m_program_waiting = true;
    m_program_paused = paused;
    m_program_sleep.wait(lock, [this] { return m_close_requested || input_waiting(); });
    m_program_waiting = false;
    m_program_waited = true;
    m_program_paused = false;
    if (m_window_idle) {
        m_window_idle = false;
        wake_window();
    }
    if (m_close_requested)
        throw ProgramEnd{};
}

bool FrameExchange::pace_until(Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t presses = m_presses;
    const auto disturbed = [this, presses] {
        return m_close_requested || m_requests != m_answers || m_presses != presses || trap_press_waiting();
    };
    for (;;) {
        if (m_close_requested)
            throw ProgramEnd{};
        // The program is between two steps: its screen is whole.
        if (m_requests != m_answers) {
            copy_screen();
            answer_requests();
        }
        const Clock::time_point now = Clock::now();
        if (m_program_rests)
            offer_frame(now);
        if (m_presses != presses || trap_press_waiting())
            return false;
        if (now >= deadline)
            return true;
        // A screen held back goes out when its frame period is over.
        const Clock::time_point wake = m_frame_held ? std::min(deadline, m_next_offer) : deadline;
        m_program_sleep.wait_until(lock, wake, disturbed);
    }
}

void FrameExchange::finish(ProgramOutcome outcome)
{
    std::lock_guard lock(m_mutex);
    m_outcome = std::move(outcome);
    m_program_done = true;
    m_start_wait.notify_all();
    m_frame_wait.notify_all();
    wake_window();
}

void FrameExchange::connect_window(std::function<void()> wake)
{
    std::lock_guard lock(m_mutex);
    m_wake_window = std::move(wake);
}

void FrameExchange::disconnect_window()
{
    std::lock_guard lock(m_mutex);
    m_wake_window = nullptr;
}

bool FrameExchange::wait_started()
{
    std::unique_lock lock(m_mutex);
    m_start_wait.wait(lock, [this] { return m_program_started || m_program_done; });
    return m_program_started;
}

void FrameExchange::request_frame()
{
    std::unique_lock lock(m_mutex);
    if (!m_program_started || m_program_waiting || m_program_done)
        return;
    const std::uint64_t request = ++m_requests;
    raise_attention(kFrameAttention);
    m_program_sleep.notify_one();  // a paced sleep serves it at once
    m_frame_wait.wait_for(lock, m_copy_patience,
                          [this, request] { return m_answers >= request || m_program_waiting || m_program_done; });
}

TakenFrame FrameExchange::take_frame()
{
    std::lock_guard lock(m_mutex);
    const bool is_new = m_taken_frame != m_frame_number;
    if (is_new) {
        std::swap(m_copy, m_shown);
        m_taken_frame = m_frame_number;
    }
    return {*m_shown, is_new};
}

bool FrameExchange::may_sleep_idle()
{
    std::lock_guard lock(m_mutex);
    m_window_idle = m_program_waiting && m_taken_frame == m_frame_number;
    return m_window_idle;
}

bool FrameExchange::program_paused()
{
    std::lock_guard lock(m_mutex);
    return m_program_paused;
}

bool FrameExchange::program_running_past_first_wait()
{
    std::lock_guard lock(m_mutex);
    return m_program_waited && !m_program_waiting && !m_program_done;
}

void FrameExchange::press(Key key)
{
    std::lock_guard lock(m_mutex);
    if (!m_program_started)
        return;
    press_key(key);
    ++m_presses;
    m_program_sleep.notify_one();
}

void FrameExchange::request_close()
{
    std::lock_guard lock(m_mutex);
    m_close_requested = true;
    raise_attention(kCloseAttention);
    m_program_sleep.notify_one();
    wake_window();
}

bool FrameExchange::program_serves_frames()
{
    std::lock_guard lock(m_mutex);
    return m_program_started && m_program_rests && !m_program_done;
}

bool FrameExchange::program_done()
{
    std::lock_guard lock(m_mutex);
    return m_program_done;
}

ProgramOutcome FrameExchange::outcome()
{
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

// Copies the screen if it changed since the last copy. On the program's
// thread between two steps, with the lock held.
bool FrameExchange::copy_screen()
{
    const std::uint64_t version = screen_version();
    if (version == m_copied_version)
        return false;
    *m_copy = screen();
    m_copied_version = version;
    ++m_frame_number;
    return true;
}

// Hands the window the screen if it changed since the last copy and the
// resting frame period since the last one is over; otherwise holds it back
// until then. With the lock held.
void FrameExchange::offer_frame(Clock::time_point now)
{
    if (screen_version() == m_copied_version) {
        m_frame_held = false;
        return;
    }
    if (now < m_next_offer) {
        m_frame_held = true;
        return;
    }
    copy_screen();
    m_frame_held = false;
    m_next_offer += kRestingFramePeriod;
    if (m_next_offer <= now)
        m_next_offer = now + kRestingFramePeriod;
    wake_window();
}

// Every request so far is answered by the current copy. With the lock held.
void FrameExchange::answer_requests()
{
    m_answers = m_requests;
    m_frame_wait.notify_all();
}

// With the lock held, so that no call outlives disconnect_window.
void FrameExchange::wake_window()
{
    if (m_wake_window)
        m_wake_window();
}

}  // namespace vantoli::window
