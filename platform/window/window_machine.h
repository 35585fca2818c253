#pragma once

// The program's side of the window: the machine the program runs on, and the
// thread it runs in.

#include "platform/pace/pacer.h"
#include "platform/window/frame_exchange.h"
#include "services/machine.h"

#include <functional>
#include <optional>

namespace vantoli::window {

// The clock, and the exchange for frames, waits and the close. At a speed
// (globes a second; 0: full speed) the machine rests after each drawing
// operation for the time the pace clock charges it, in a sleep that a key, a
// frame request or a close ends at once. With a `clock` (hundredths since
// midnight) the program reads that time of day instead of the real one.
class WindowMachine final : public Machine {
public:
    explicit WindowMachine(FrameExchange& exchange, double speed = 0, std::optional<std::int32_t> clock = std::nullopt)
        : m_exchange(exchange)
        , m_speed(speed)
        , m_clock(clock)
    {
    }

    void start() override;
    std::int32_t hundredths_since_midnight() override;
    void wait_for_input() override;
    void attend(std::uint32_t bits) override;

private:
    FrameExchange& m_exchange;
    const double m_speed;
    const std::optional<std::int32_t> m_clock;
    std::optional<pace::Pacer> m_pace;
};

// The body of the program's thread: runs `program` on `machine` and tells the
// exchange how it ended.
void run_program_thread(const std::function<void(Machine&)>& program, Machine& machine, FrameExchange& exchange);

// The process's exit status for a run that ended so, after its message on
// stderr: 0 when it ended or was closed, 1 when it stopped or failed.
int report_outcome(const ProgramOutcome& outcome);

}  // namespace vantoli::window
