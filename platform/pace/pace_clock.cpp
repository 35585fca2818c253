#include "platform/pace/pace_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

std::optional<double> parse_decimal(std::string_view text)
{
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at - from;
    };
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (digits() == 0)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    // The text is plain decimal digits now, which strtod reads the same in any
    // locale the program runs in (it never sets one).
    return std::strtod(std::string(text).c_str(), nullptr);
}

std::optional<double> parse_speed(std::string_view text, std::string& error)
{
    if (text == "max")
        return 0.0;
    const std::optional<double> value = parse_decimal(text);
    if (value && *value == HUGE_VAL)
        return 0.0;  // beyond a double: full speed
    if (!value || !(*value >= kSlowest)) {
        error = "bad speed '" + std::string(text) + "' (globes a second, a number from 0.001 up, or max)";
        return std::nullopt;
    }
    return *value >= kFullSpeedFrom ? 0.0 : *value;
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
