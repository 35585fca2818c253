// The pace measured: the real program on a machine that rests as the window's
// does, sleeping on a real clock, for a number of seconds after the first globe.

#include "bench/paced_workload.h"

#include "demo/program.h"
#include "platform/pace/pace_clock.h"
#include "services/machine.h"

#include <sys/resource.h>

#include <chrono>
#include <optional>
#include <thread>

namespace vantoli::bench {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_of(Clock::time_point moment)
{
    return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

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
    static constexpr std::uint32_t kPaceAttention = 1u << 8;

    PacedMachine(double speed, double seconds)
        : m_speed(speed)
        , m_seconds(seconds)
    {
    }

    void start() override
    {
        m_pace.emplace(m_speed, PaintedWork{}, seconds_of(Clock::now()));
        raise_attention(kPaceAttention);
    }

    std::int32_t hundredths_since_midnight() override { return 12 * 3600 * 100; }

    void wait_for_input() override
    {
        press_key(Key{'a', 30});
        m_pace->restart(seconds_of(Clock::now()));
    }

    void attend(std::uint32_t) override
    {
        raise_attention(kPaceAttention);
        const PaintedWork work = painted_work();
        if (m_pace->idle(work))
            return;
        const Clock::time_point now = Clock::now();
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
        if (const auto until = m_pace->rest_until(work, seconds_of(now)))
            std::this_thread::sleep_until(
                Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*until))));
    }

    PacedRun result() const { return m_result; }

private:
    const double m_speed;
    const double m_seconds;
    std::optional<pace::PacedRest> m_pace;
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
