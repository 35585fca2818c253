#include "platform/pace/pace_clock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace vantoli::pace {

namespace {

constexpr double kSlowest = 0.001;
// Far beyond any machine: this fast, the machine would never rest.
constexpr double kFullSpeedFrom = 1e6;

PaintedWork since(const PaintedWork& totals, const PaintedWork& seen)
{
    return {totals.area_pixels - seen.area_pixels, totals.stroke_pixels - seen.stroke_pixels,
            totals.characters - seen.characters};
}

}  // namespace

std::optional<double> parse_speed(std::string_view text, std::string& error)
{
    if (text == "max")
        return 0.0;
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (!text.empty() && stop == end && problem == std::errc::result_out_of_range) {
        // Beyond a double one way or the other: huge is full speed, tiny is too slow.
        value = std::strtod(std::string(text).c_str(), nullptr);
        if (value == HUGE_VAL)
            return 0.0;
    } else if (text.empty() || stop != end || problem != std::errc{}) {
        value = std::nan("");
    }
    if (!std::isfinite(value) || value < kSlowest) {
        error = "bad speed '" + std::string(text) + "' (globes a second, a number from 0.001 up, or max)";
        return std::nullopt;
    }
    return value >= kFullSpeedFrom ? 0.0 : value;
}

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
    const double per_character = std::min(kCellPixels * m_seconds_per_area_pixel, kCharacterSeconds);
    return seconds + static_cast<double>(work.characters) * per_character;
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

std::optional<double> RealTimePace::rest_until(const PaintedWork& totals, double now)
{
    const double next_step = m_origin + m_clock.charge(totals);
    if (now - next_step > kMostBehind)
        m_origin += now - next_step - kMostBehind;
    const double moment = m_origin + m_clock.now();
    if (moment - now < kShortestRest)
        return std::nullopt;
    return moment;
}

}  // namespace vantoli::pace
