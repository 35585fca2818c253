/*
 * Turns painted work into rest deadlines on the steady clock. The header's rest loop asks
 * next_rest for a deadline, sleeps and asks again until none is left. The last charged totals and
 * the pending deadline carry over between checks.
 */
#include "platform/pace/pacer.h"

namespace vantoli::pace {

namespace {

double seconds_of(Clock::time_point moment)
{
    return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

Clock::time_point moment_at(double seconds)
{
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace

Pacer::Pacer(double globes_per_second, const PaintedWork& painted, Clock::time_point now)
    : m_pace(globes_per_second)
    , m_charged(painted)
{
    m_pace.skip_to(painted);
    m_pace.anchor(seconds_of(now));
    raise_attention(kPaceAttention);
}

Pacer::~Pacer()
{
    lower_attention(kPaceAttention);
}

std::optional<Clock::time_point> Pacer::next_rest(const PaintedWork& totals, Clock::time_point now)
{
    // Unchanged totals keep the old deadline, so asking again after an early wake charges nothing
    // twice.
    if (totals != m_charged) {
        m_charged = totals;
        m_until = moment_at(m_pace.rest_until(totals, seconds_of(now)));
    }
    if (m_until && *m_until <= now)
        m_until.reset();
    // A deadline 4 ms away gives no sleep but stays in m_until, so idle_step stays false and later
    // checks look again.
    if (!m_until || *m_until - now < kShortestSleep)
        return std::nullopt;
    return m_until;
}

void Pacer::cut_short(Clock::time_point now)
{
    if (trap_press_waiting())
        restart(now);
}

void Pacer::restart(Clock::time_point now)
{
    m_pace.anchor(seconds_of(now));
    // A deadline kept from before the new anchor would still make the next check sleep.
    m_until.reset();
}

SimulatedPace::SimulatedPace(double globes_per_second)
    : m_clock(globes_per_second)
{
}

double SimulatedPace::charge()
{
    raise_attention(kPaceAttention);
    return m_clock.charge(painted_work());
}

}  // namespace vantoli::pace
