#include "platform/web/web_machine.h"

#include "platform/web/page.h"
#include "services/display.h"
#include "services/keyboard_events.h"

#include <algorithm>

namespace vantoli::web {

namespace {

constexpr std::uint64_t kLinesPerGlobe = 496;
// A globe takes well under a millisecond, so looking at the clock every 64 lines
// keeps a frame within a fraction of a millisecond of being due.
constexpr std::uint64_t kLinesPerLook = 64;
constexpr double kFrameMs = 16;

} // namespace

WebMachine::WebMachine(std::uint64_t hold_after_globes) : m_hold_lines(hold_after_globes * kLinesPerGlobe) {}

void WebMachine::start()
{
    m_presented = false;
    m_last_yield_ms = web_now_ms();
    arm_line_alarm();
}

std::int32_t WebMachine::hundredths_since_midnight()
{
    return web_clock_hundredths();
}

void WebMachine::arm_line_alarm()
{
    std::uint64_t alarm = line_count() + kLinesPerLook;
    if (m_hold_lines > line_count())
        alarm = std::min(alarm, m_hold_lines);
    set_line_alarm(alarm);
}

void WebMachine::present()
{
    if (m_presented && screen_version() == m_presented_version)
        return;
    web_present(screen().pixels.data());
    m_presented_version = screen_version();
    m_presented = true;
}

void WebMachine::attend(std::uint32_t bits)
{
    if ((bits & kLineAlarmAttention) != 0) {
        if (m_hold_lines != 0 && line_count() >= m_hold_lines) {
            m_hold_lines = 0;
            present();
            while (!input_waiting())
                web_wait_for_key();
        }
        arm_line_alarm();
    }
    if (web_now_ms() - m_last_yield_ms >= kFrameMs) {
        present();
        web_yield();
        m_last_yield_ms = web_now_ms();
    }
}

void WebMachine::wait_for_input()
{
    present();
    if (!input_waiting())
        web_wait_for_key();
    m_last_yield_ms = web_now_ms();
}

} // namespace vantoli::web
