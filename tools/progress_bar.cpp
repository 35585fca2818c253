/*
 * Builds the text of a one-line progress bar and draws it on a terminal. show and complete both
 * end in draw, which overwrites the line in place; show skips calls that come too soon, while
 * complete draws regardless. The constructor settles whether the bar appears at all, and the
 * destructor ends the line if one was drawn.
 */
#include "tools/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace vantoli::render {

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedraw = std::chrono::milliseconds(100);

// Seconds as M:SS, or H:MM:SS from an hour up.
std::string clock_text(double seconds)
{
    // Rounds up, so 59.2 seconds read 1:00 and a remainder above zero does not read 0:00.
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string progress_line(std::uint64_t done, std::uint64_t total, const std::string& unit, double elapsed)
{
    total = std::max(total, done);  // an estimate the run went beyond
    const double fraction = total == 0 ? 1 : static_cast<double>(done) / static_cast<double>(total);
    // Cut off rather than rounded, so the bar is not full early: 1 of 4 gives 7.5, drawn as 7
    // cells.
    const int filled = static_cast<int>(fraction * kBarWidth);
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
        std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%llu/%llu %s %3d%%", static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total), unit.c_str(), static_cast<int>(fraction * 100));
    line += numbers;
    // The time left assumes the average pace so far: 25 of 100 after 10 seconds leaves 10 * 75 /
    // 25 = 30, shown as 0:30.
    if (done == total)
        line += ", took " + clock_text(elapsed);
    else if (done > 0 && elapsed > 0)
        line += ", " + clock_text(elapsed * static_cast<double>(total - done) / static_cast<double>(done)) + " left";
    return line;
}

ProgressBar::ProgressBar(std::uint64_t total, std::string unit, std::FILE* stream)
    : m_total(total)
    , m_unit(std::move(unit))
    , m_stream(stream)
    , m_shown(total > 0 && ::isatty(::fileno(stream)) == 1)
    , m_start(std::chrono::steady_clock::now())
    , m_next_draw(m_start)
{
}

ProgressBar::~ProgressBar()
{
    if (m_drawn) {
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
    }
}

void ProgressBar::show(std::uint64_t done)
{
    if (!m_shown)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_next_draw)
        return;
    m_next_draw = now + kRedraw;
    draw(done);
}

void ProgressBar::complete(std::uint64_t done)
{
    if (!m_shown)
        return;
    // The real count replaces the estimate, so a run shorter than estimated still ends at 100%.
    m_total = done;
    draw(done);
}

void ProgressBar::draw(std::uint64_t done)
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    // Back to the line's start, the bar, and the rest of the line cleared.
    std::fprintf(m_stream, "\r%s\033[K", progress_line(done, m_total, m_unit, elapsed).c_str());
    std::fflush(m_stream);
    m_drawn = true;
}

}  // namespace vantoli::render
