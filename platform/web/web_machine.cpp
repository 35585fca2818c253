#include "platform/web/web_machine.h"

#include "demo/program.h"
#include "platform/web/changed_area.h"
#include "platform/web/page.h"
#include "services/machine.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vantoli::web {

namespace {

// A globe takes well under a millisecond, so looking at the clock about once a
// globe keeps a frame within a fraction of a millisecond of being due, while
// the clock's reads cost next to nothing (every 64 lines they took 7 % of the
// time at full speed).
constexpr std::uint64_t kLinesPerLook = 512;
constexpr double kFrameMs = 16;
// At a pace the globes come a few lines a frame, and every frame costs the
// browser about as much whatever it holds: thirty a second still show the
// lines being drawn, at half the cost of sixty.
constexpr double kPacedFrameMs = 1000.0 / 30;

}  // namespace

// The hold of the tests counts lines: every globe has the same number.
WebMachine::WebMachine(std::uint64_t hold_after_globes)
    : m_hold_lines(hold_after_globes * demo::kLinesPerGlobe)
    , m_shown(std::make_unique<Framebuffer>())
{
}

// A fresh start: the first frame is drawn whatever the screen's version.
void WebMachine::start()
{
    m_presented = false;
    m_last_yield_ms = web_now_ms();
    m_speed = 0;
    m_pace.reset();
    arm_line_alarm();
    follow_speed();
}

// Takes up the speed the page gives now: a new pace from this moment, or none.
void WebMachine::follow_speed()
{
    const double speed = web_speed();
    if (speed == m_speed)
        return;
    m_speed = speed;
    m_pace.reset();
    if (speed > 0) {
        m_pace.emplace(speed, painted_work());  // what was drawn before is not charged
    }
}

// Charges what was drawn since the last look and rests until the pace allows
// the next step, showing each new screen as it comes, at most once a frame. A
// key or a new speed ends the rest at once; the next check rests again for
// what is left.
void WebMachine::rest()
{
    const bool rested = m_pace->rest([this](pace::Clock::time_point until) {
        const double now_ms = web_now_ms();
        const double until_ms = now_ms + std::chrono::duration<double, std::milli>(until - pace::Clock::now()).count();
        const bool changed = !m_presented || screen_version() != m_presented_version;
        if (changed && now_ms - m_presented_ms >= kPacedFrameMs) {
            present();
            m_presented_ms = now_ms;
        }
        // Nothing new shows before the next frame, so a step due sooner waits
        // for it and the steps due by then are drawn together: one wake a
        // frame, however many steps it holds.
        const double frame_ms = m_presented_ms + kPacedFrameMs;
        const double wake_ms = changed && now_ms < frame_ms ? frame_ms : std::max(until_ms, frame_ms);
        if (!web_pace_sleep(wake_ms - now_ms))
            return false;
        m_last_yield_ms = web_now_ms();
        return true;
    });
    // A key or a new speed ended the rest: a new speed applies at once.
    if (!rested)
        follow_speed();
}

// The page's local time of day, or the test hook's fixed one.
std::int32_t WebMachine::hundredths_since_midnight()
{
    return web_clock_hundredths();
}

// Asks for the next look at the clock, or for the hold, whichever comes first.
void WebMachine::arm_line_alarm()
{
    std::uint64_t alarm = line_count() + kLinesPerLook;
    if (m_hold_lines > line_count())
        alarm = std::min(alarm, m_hold_lines);
    set_line_alarm(alarm);
}

// Copies the rows and columns that changed since the canvas was last drawn,
// all of it the first time.
void WebMachine::present()
{
    if (m_presented && screen_version() == m_presented_version)
        return;
    const Framebuffer& now = screen();
    const std::optional<Area> area =
        m_presented ? changed_area(*m_shown, now) : Area{0, 0, kScreenWidth, kScreenHeight};
    if (area) {
        const std::size_t from = static_cast<std::size_t>(area->top) * kScreenWidth;
        const std::size_t size = static_cast<std::size_t>(area->bottom - area->top) * kScreenWidth;
        std::memcpy(m_shown->pixels.data() + from, now.pixels.data() + from, size);
        web_present(now.pixels.data(), area->left, area->top, area->right, area->bottom);
    }
    m_presented_version = screen_version();
    m_presented = true;
}

// Every few lines: the test hook's hold when due, and a frame and a turn for
// the browser once a frame is due.
void WebMachine::attend(std::uint32_t bits)
{
    if ((bits & kLineAlarmAttention) != 0) {
        if (m_hold_lines != 0 && line_count() >= m_hold_lines) {
            m_hold_lines = 0;
            present();
            const auto hold = [] {
                while (!input_waiting())
                    web_wait_for_key(0);
            };
            if (m_pace)
                m_pace->wait(hold);
            else
                hold();
        }
        arm_line_alarm();
    }
    if (m_pace && m_pace->idle_step())
        return;  // a step that drew nothing: nothing to charge, and no need to look at the time
    if (web_now_ms() - m_last_yield_ms >= kFrameMs) {
        present();
        m_presented_ms = web_now_ms();
        web_yield();
        m_last_yield_ms = web_now_ms();
        follow_speed();
    }
    if (m_pace)
        rest();
}

// The program waits for a key: show the screen (and F2's pause as one), then
// sleep until a key comes.
void WebMachine::wait_for_input()
{
    present();
    const auto wait = [] {
        if (!input_waiting())
            web_wait_for_key(running_handler() == TrapKey::F2 ? 1 : 0);
    };
    if (m_pace)
        m_pace->wait(wait);
    else
        wait();
    m_last_yield_ms = web_now_ms();
    follow_speed();
}

}  // namespace vantoli::web
