#pragma once

// The program's side of the window: the machine the program runs on, and the
// thread it runs in.

#include "platform/sdl/frame_exchange.h"
#include "services/machine.h"

#include <functional>

namespace vantoli::sdl {

// The clock, and the exchange for frames, waits and the close.
class WindowMachine final : public Machine {
public:
    explicit WindowMachine(FrameExchange& exchange)
        : m_exchange(exchange)
    {
    }

    void start() override;
    std::int32_t hundredths_since_midnight() override;
    void wait_for_input() override;
    void attend(std::uint32_t bits) override;

private:
    FrameExchange& m_exchange;
};

// The body of the program's thread: runs `program` on `machine` and tells the
// exchange how it ended.
void run_program_thread(const std::function<void(Machine&)>& program, Machine& machine, FrameExchange& exchange);

// The process's exit status for a run that ended so, after its message on
// stderr: 0 when it ended or was closed, 1 when it stopped or failed.
int report_outcome(const ProgramOutcome& outcome);

}  // namespace vantoli::sdl
