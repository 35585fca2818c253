#include "platform/window/window_machine.h"

#include "platform/window/clock.h"

#include <chrono>
#include <cstdio>

namespace vantoli::window {

namespace {

double seconds_since_epoch(FrameExchange::Clock::time_point moment)
{
    return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

FrameExchange::Clock::time_point moment_at(double seconds)
{
    return FrameExchange::Clock::time_point(
        std::chrono::duration_cast<FrameExchange::Clock::duration>(std::chrono::duration<double>(seconds)));
}

// The shortest rest the window's machine sleeps for: each sleep and wake
// costs more than the drawing between two, and the window shows a new frame
// at most every 33 ms anyway.
constexpr double kShortestWindowRest = 0.010;

}  // namespace

void WindowMachine::start()
{
    m_pace.reset();
    if (m_speed > 0) {
        m_pace.emplace(m_speed, PaintedWork{}, seconds_since_epoch(FrameExchange::Clock::now()));
        raise_attention(kPaceAttention);
    }
    m_exchange.start(m_pace.has_value());
}

std::int32_t WindowMachine::hundredths_since_midnight()
{
    return m_clock ? *m_clock : local_hundredths_since_midnight();
}

// A wait inside F2's handler is the pause, which the window names in its title.
void WindowMachine::wait_for_input()
{
    const bool paused = running_handler() == TrapKey::F2;
    if (!m_pace) {
        m_exchange.wait_for_input(paused);
        return;
    }
    // The pace's own bit would end the wait at once.
    lower_attention(kPaceAttention);
    m_exchange.wait_for_input(paused);
    raise_attention(kPaceAttention);
    // The time spent waiting for a person is not made up afterwards.
    m_pace->restart(seconds_since_epoch(FrameExchange::Clock::now()));
}

void WindowMachine::attend(std::uint32_t bits)
{
    if ((bits & (kFrameAttention | kCloseAttention)) != 0 || !m_pace)
        m_exchange.attend(bits);
    if (m_pace) {
        raise_attention(kPaceAttention);
        rest();
    }
}

// Charges what was drawn since the last look and sleeps until the pace allows
// the next step. A key ends the sleep at once; after an ordinary key the next
// check sleeps again for what is left.
void WindowMachine::rest()
{
    const PaintedWork work = painted_work();
    if (m_pace->idle(work))
        return;  // a step that drew nothing, with no rest left to take
    const double now = seconds_since_epoch(FrameExchange::Clock::now());
    const auto until = m_pace->rest_until(work, now);
    // A short rest waits for more: the next steps run at once, and a later
    // check sleeps for all of it together.
    if (!until || *until - now < kShortestWindowRest)
        return;
    m_exchange.pace_until(moment_at(*until));
    // F1 or F2 cuts the rest short: its handler runs at once.
    if (trap_press_waiting())
        m_pace->restart(seconds_since_epoch(FrameExchange::Clock::now()));
}

void run_program_thread(const std::function<void(Machine&)>& program, Machine& machine, FrameExchange& exchange)
{
    ProgramOutcome outcome;
    try {
        program(machine);
    } catch (const ProgramStop& stop) {
        outcome.stop_message = stop.message;
    } catch (const ProgramEnd&) {
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    exchange.finish(outcome);
}

int report_outcome(const ProgramOutcome& outcome)
{
    if (outcome.stop_message != nullptr) {
        std::fprintf(stderr, "%s\n", outcome.stop_message);
        return 1;
    }
    if (outcome.failure) {
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "vantoli: %s\n", failure.what());
        } catch (...) {
            std::fputs("vantoli: the program failed\n", stderr);
        }
        return 1;
    }
    return 0;
}

}  // namespace vantoli::window
