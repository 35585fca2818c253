#include "platform/window/window_machine.h"

#include "platform/window/clock.h"

#include <cstdio>

namespace vantoli::window {

void WindowMachine::start()
{
    m_pace.reset();
    if (m_speed > 0)
        m_pace.emplace(m_speed, PaintedWork{});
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
    if (m_pace)
        m_pace->wait([&] { m_exchange.wait_for_input(paused); });
    else
        m_exchange.wait_for_input(paused);
}

// Paced, every check rests until the pace allows the next step, in a sleep
// that serves the window's frame requests; a key ends it at once.
void WindowMachine::attend(std::uint32_t bits)
{
    if ((bits & (kFrameAttention | kCloseAttention)) != 0 || !m_pace)
        m_exchange.attend(bits);
    if (m_pace)
        m_pace->rest([this](pace::Clock::time_point until) { return m_exchange.pace_until(until); });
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
