#pragma once

// The pace of a machine that takes its time over the drawing, as a slower
// computer would: the program's steps stay the same, only the machine between
// them is slower. A pace clock charges each drawing operation a time from what
// it painted, calibrated so that the globe loop draws a chosen number of globes a
// second over a long run; a machine holds the next step until that time has
// passed. At full speed there is no clock at all.

#include "services/machine.h"

namespace vantoli::pace {

// The cost model. A fill writes a run of pixels at a time and a line or a
// circle one pixel at a time, so a stroke pixel counts as kStrokeWeight area
// pixels. A character cell goes on screen whole, as hardware text did, at a
// small cost of its own, and a clear of the whole screen (a clear or a mode
// set) at once, as the hardware cleared it: so the title's first row is on
// screen a few milliseconds after the start, and the whole title within a
// fifth of a second, at every pace. An operation larger than anything the globe loop
// paints (the fills of the sky, the title and the first globe) costs
// at most kLargeOperationSeconds, so that nothing before the globes keeps a
// person waiting, while the loop's own operations are never capped.
inline constexpr double kStrokeWeight = 8;
// A loop globe paints on average this much, in area pixels: two disc fills of
// about 10,600 pixels, and two circles and 496 segments of 5,400 stroke pixels
// (two million globes from each of four clocks averaged 64,800 to 64,840).
inline constexpr double kWorkPerGlobe = 64'800;
// More than any one operation of the globe loop: its largest, the fill of a
// disc of radius 90, paints about 25,400 pixels.
inline constexpr double kLargestLoopWork = 32'768;
inline constexpr double kLargeOperationSeconds = 0.2;
inline constexpr double kCharacterSeconds = 0.000'25;
inline constexpr double kCellPixels = 8 * 16;
inline constexpr double kClearSeconds = 0.005;
inline constexpr double kScreenPixels = 640 * 480;

// Charges painted work with time.
class PaceClock {
public:
    explicit PaceClock(double globes_per_second);

    // The seconds that operations which painted `work` take.
    double cost(const PaintedWork& work) const;

    // Charges what was painted since the last call, given the display's running
    // totals, and returns the paced time after it.
    double charge(const PaintedWork& totals);

    // Seconds of paced time charged so far.
    double now() const { return m_now; }

    // Takes the totals as seen without charging them: what was painted before
    // the pace began costs nothing.
    void skip_to(const PaintedWork& totals) { m_seen = totals; }

private:
    double m_seconds_per_area_pixel;
    PaintedWork m_seen;
    double m_now = 0;
};

// The pace clock held against a real, monotonic clock (seconds on it).
class RealTimePace {
public:
    // A machine that falls further behind than this forgets the rest rather
    // than racing to make it up.
    static constexpr double kMostBehind = 0.25;
    explicit RealTimePace(double globes_per_second);

    // From `now` on the paced time counts afresh: after a wait for a key or a
    // handler nothing is made up.
    void anchor(double now);

    // The pace begins at these totals of the display: nothing before is charged.
    void skip_to(const PaintedWork& totals) { m_clock.skip_to(totals); }

    // Seconds of paced time charged so far.
    double paced() const { return m_clock.now(); }

    // Charges the newest work (the display's running totals). Returns the real
    // moment the next step may run, which may have passed.
    double rest_until(const PaintedWork& totals, double now);

private:
    PaceClock m_clock;
    double m_origin = 0;  // the real moment of paced time 0
};

}  // namespace vantoli::pace
