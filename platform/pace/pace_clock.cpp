/*
 * Turns running totals of painted work into seconds. PaceClock charges the difference from the
 * totals it saw last and adds it to its paced time; RealTimePace places that time on a real clock
 * through m_origin, which moves on when the machine falls too far behind.
 */
#include "platform/pace/pace_clock.h"

#include <algorithm>

namespace vantoli::pace {

namespace {

PaintedWork since(const PaintedWork& totals, const PaintedWork& seen)
{
    return {totals.area_pixels - seen.area_pixels, totals.stroke_pixels - seen.stroke_pixels,
            totals.characters - seen.characters, totals.clears - seen.clears};
}

}  // namespace

PaceClock::PaceClock(double globes_per_second)
    : m_seconds_per_area_pixel(1 / (globes_per_second * kWorkPerGlobe))
{
}

double PaceClock::cost(const PaintedWork& work) const
{
    const double pixels =
        static_cast<double>(work.area_pixels) + kStrokeWeight * static_cast<double>(work.stroke_pixels);
    double seconds = pixels * m_seconds_per_area_pixel;
    if (pixels > kLargestLoopWork)
        seconds = std::min(seconds, kLargeOperationSeconds);
    // At 2 globes a second a cell's 128 pixels would take about 0.99 ms, so the cap of 0.25 ms
    // applies; above about 8 the pixel rate gives less.
    const double per_character = std::min(kCellPixels * m_seconds_per_area_pixel, kCharacterSeconds);
    const double per_clear = std::min(kScreenPixels * m_seconds_per_area_pixel, kClearSeconds);
    return seconds + static_cast<double>(work.characters) * per_character +
        static_cast<double>(work.clears) * per_clear;
}

double PaceClock::charge(const PaintedWork& totals)
{
    if (totals != m_seen) {
        m_now += cost(since(totals, m_seen));
        m_seen = totals;
    }
    return m_now;
}

RealTimePace::RealTimePace(double globes_per_second)
    : m_clock(globes_per_second)
{
}

void RealTimePace::anchor(double now)
{
    m_origin = now - m_clock.now();
}

double RealTimePace::rest_until(const PaintedWork& totals, double now)
{
    const double next_step = m_origin + m_clock.charge(totals);
    // Leaves a lag of exactly kMostBehind: with now at 10 and the step due at 9, the origin moves
    // on by 0.75 and 9.75 is returned.
    if (now - next_step > kMostBehind)
        m_origin += now - next_step - kMostBehind;
    return m_origin + m_clock.now();
}

}  // namespace vantoli::pace
