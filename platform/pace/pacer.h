#pragma once

// The protocol every paced machine keeps with the services, in one place. A
// paced machine sees each drawing operation as it is done, through an
// attention bit of its own that it raises again at every check; it rests after
// each operation until the pace clock's time for it has passed, in a sleep a
// key ends; it lowers that bit while it waits for a person, so that the bit
// does not end the wait at once; and after a wait, or when F1 or F2 cuts a rest
// short, the pace counts afresh, so that the time not rested is never made up.
// Each machine supplies only its way to sleep.

#include "platform/pace/pace_clock.h"
#include "services/machine.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace vantoli::pace {

using Clock = std::chrono::steady_clock;

// The attention bit of the pace, kept raised while a machine is paced. The
// machine's other bits are its own.
inline constexpr std::uint32_t kPaceAttention = 1u << 15;
static_assert((kPaceAttention & ~kMachineAttention) == 0);

// Rests shorter than this are not slept: the next steps run at once and the
// pace keeps the account, so that a later check sleeps for all of it together.
// Each sleep and wake costs more than the drawing between two, and a window
// shows a new frame at most every 33 ms anyway.
inline constexpr Clock::duration kShortestSleep = std::chrono::milliseconds(10);

// The pace of a machine on real time.
class Pacer {
public:
    // A pace of `globes_per_second` from `now`; the work the display has
    // painted so far (`painted`) is not charged. Raises the pace's bit.
    Pacer(double globes_per_second, const PaintedWork& painted, Clock::time_point now = Clock::now());
    // Lowers the pace's bit: the machine goes on unpaced.
    ~Pacer();
    Pacer(const Pacer&) = delete;
    Pacer& operator=(const Pacer&) = delete;

    // At every check: raises the bit again, charges what the display painted
    // since the last look and sleeps by `sleep(until)` until the next step may
    // run. `sleep` returns true when it slept as long as it meant to (it may
    // wake early on purpose, say for a frame: the rest then goes on), false
    // when something ended the sleep early. Returns false in that case only,
    // after restarting the pace if F1 or F2 is waiting.
    template <typename Sleep> bool rest(Sleep&& sleep)
    {
        for (;;) {
            if (idle_step())
                return true;  // no need to look at the time
            const std::optional<Clock::time_point> until = next_rest(painted_work(), Clock::now());
            if (!until)
                return true;
            if (!sleep(*until)) {
                cut_short(Clock::now());
                return false;
            }
        }
    }

    // The bracket around a wait for a person: the bit is lowered during
    // `wait()`, and the pace counts afresh after it.
    template <typename Wait> void wait(Wait&& wait)
    {
        lower_attention(kPaceAttention);
        wait();
        raise_attention(kPaceAttention);
        restart(Clock::now());
    }

    // At a check: raises the bit again, and tells whether the check has
    // nothing to do: nothing drawn since the last charge, and no rest left.
    bool idle_step()
    {
        raise_attention(kPaceAttention);
        return painted_work() == m_charged && !m_until;
    }

    // Charges the newest work (the display's totals) and returns the moment
    // the next step may run, if a sleep until then is worth it.
    std::optional<Clock::time_point> next_rest(const PaintedWork& totals, Clock::time_point now);

    // A sleep ended early at `now`: F1 or F2 runs its handler at once, and the
    // pace then counts afresh; after any other key the next check rests again
    // for what is left.
    void cut_short(Clock::time_point now);

    // The pace counts afresh from `now`, with no rest left.
    void restart(Clock::time_point now);

    // Seconds of paced time charged so far.
    double paced() const { return m_pace.paced(); }

private:
    RealTimePace m_pace;
    PaintedWork m_charged;                     // the totals the pace last charged
    std::optional<Clock::time_point> m_until;  // when the next step may run
};

// The pace of a machine on simulated time, which never sleeps: it only sees
// each operation, through the same bit, and charges it.
class SimulatedPace {
public:
    explicit SimulatedPace(double globes_per_second);

    // At the start and at every check: raises the bit again and returns the
    // paced time after what the display has painted so far.
    double charge();

    // Seconds of paced time charged so far.
    double now() const { return m_clock.now(); }

private:
    PaceClock m_clock;
};

}  // namespace vantoli::pace
