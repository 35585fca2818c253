/*
 * Passes the program's waits and start to the exchange, takes the time from the local clock, and
 * carries the way a run ended, by return or by exception, from the program's thread to an exit
 * status.
 */
#include "platform/sdl/window_machine.h"

#include "platform/sdl/clock.h"

#include <cstdio>

namespace vantoli::sdl {

void WindowMachine::start()
{
    m_exchange.start();
}

std::int32_t WindowMachine::hundredths_since_midnight()
{
    return local_hundredths_since_midnight();
}

// A wait inside F2's handler is the pause, which the window names in its title.
void WindowMachine::wait_for_input()
{
    m_exchange.wait_for_input(running_handler() == TrapKey::F2);
}

void WindowMachine::attend(std::uint32_t bits)
{
    m_exchange.attend(bits);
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
        // An exception leaving a thread's function would terminate the process, so it is kept here
        // for report_outcome to rethrow and print.
        outcome.failure = std::current_exception();
    }
    // Reached after a plain return and after each catch; a return and ProgramEnd both leave the
    // outcome as it was constructed.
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

}  // namespace vantoli::sdl
