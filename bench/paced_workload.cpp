// The pace measured: the real program on a machine that rests as the window's
// does, sleeping on a real clock, for a number of seconds after the first globe.

#include "bench/paced_workload.h"

#include "demo/program.h"
#include "platform/pace/pacer.h"
#include "services/machine.h"

#include <sys/resource.h>

#include <chrono>
#include <optional>
#include <thread>

namespace vantoli::bench {

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Stop {};

// A machine with a real clock and no window: it rests after each drawing
// operation for what the pace clock charges, types one key at the title, and
// stops `seconds` after the first globe is complete.
class PacedMachine final : public Machine {
public:
    PacedMachine(double speed, double seconds)
        : m_speed(speed)
        , m_seconds(seconds)
    {
    }

    void start() override { m_pace.emplace(m_speed, PaintedWork{}); }

    std::int32_t hundredths_since_midnight() override { return 12 * 3600 * 100; }

    void wait_for_input() override
    {
        m_pace->wait([] { press_key(Key{'a', 30}); });
    }

    void attend(std::uint32_t) override
    {
        if (!m_pace->idle_step())
            measure(Clock::now());
        m_pace->rest([](Clock::time_point until) {
            std::this_thread::sleep_until(until);
            return true;
        });
    }

    PacedRun result() const { return m_result; }

private:
    // Takes the figures at the first globe, and stops the run `seconds` later.
    void measure(Clock::time_point now)
    {
        if (!m_first_globe && line_count() >= demo::kLinesPerGlobe) {
            m_first_globe = now;
            m_lines_at_first = line_count();
            m_result.paced_seconds = m_pace->paced();
            m_result.cpu_seconds = cpu_seconds();
        }
        if (m_first_globe && now - *m_first_globe >= std::chrono::duration<double>(m_seconds)) {
            m_result.seconds = std::chrono::duration<double>(now - *m_first_globe).count();
            m_result.globes =
                static_cast<double>(line_count() - m_lines_at_first) / static_cast<double>(demo::kLinesPerGlobe);
            m_result.paced_seconds = m_pace->paced() - m_result.paced_seconds;
            m_result.cpu_seconds = cpu_seconds() - m_result.cpu_seconds;
            throw Stop{};
        }
    }

    const double m_speed;
    const double m_seconds;
    std::optional<pace::Pacer> m_pace;
    std::optional<Clock::time_point> m_first_globe;
    std::uint64_t m_lines_at_first = 0;
    PacedRun m_result;
};

}  // namespace

PacedRun run_paced(double speed, double seconds)
{
    PacedMachine machine(speed, seconds);
    try {
        run_program(machine, demo::start_program);
    } catch (const Stop&) {
    }
    return machine.result();
}

}  // namespace vantoli::bench
