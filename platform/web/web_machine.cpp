#include "platform/web/web_machine.h"

#include "demo/program.h"
#include "platform/web/page.h"
#include "services/machine.h"

#include <algorithm>

namespace vantoli::web {

namespace {

// A globe takes well under a millisecond, so looking at the clock every 64 lines
// keeps a frame within a fraction of a millisecond of being due.
constexpr std::uint64_t kLinesPerLook = 64;
constexpr double kFrameMs = 16;

}  // namespace

// The hold of the tests counts lines: every globe has the same number.
WebMachine::WebMachine(std::uint64_t hold_after_globes)
    : m_hold_lines(hold_after_globes * demo::kLinesPerGlobe)
{
}

// A fresh start: the first frame is drawn whatever the screen's version.
void WebMachine::start()
{
    m_presented = false;
    m_last_yield_ms = web_now_ms();
    arm_line_alarm();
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

// Draws the screen into the canvas unless the canvas already shows it.
void WebMachine::present()
{
    if (m_presented && screen_version() == m_presented_version)
        return;
    web_present(screen().pixels.data());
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

// The program waits for a key: show the screen, then sleep until a key comes.
void WebMachine::wait_for_input()
{
    present();
    if (!input_waiting())
        web_wait_for_key();
    m_last_yield_ms = web_now_ms();
}

}  // namespace vantoli::web
