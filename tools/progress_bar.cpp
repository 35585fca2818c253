#include "tools/progress_bar.h"

#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace vantoli::render {

namespace {

constexpr int kBarWidth = 30;
constexpr int kNarrowestBar = 10;
constexpr int kDefaultColumns = 80;
constexpr long kRedrawNanoseconds = 200'000'000;
// The rate is a guess until it has been seen this long.
constexpr double kRateSeconds = 3;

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

// The terminal's width in columns, or a common one where it says none.
int columns_of(std::FILE* stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return kDefaultColumns;
}

// SIGWINCH alone, as a set.
sigset_t resize_signal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGWINCH);
    return set;
}

}  // namespace

std::string progress_line(std::uint64_t done, std::uint64_t total, const std::string& unit, double elapsed,
                          std::optional<double> seconds_left, int columns)
{
    total = std::max(total, done);  // an estimate the run went beyond
    const double fraction = total == 0 ? 1 : static_cast<double>(done) / static_cast<double>(total);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%llu/%llu %s %3d%%", static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total), unit.c_str(), static_cast<int>(fraction * 100));
    std::string tail = numbers;
    if (done == total)
        tail += ", took " + clock_text(elapsed);
    else if (seconds_left)
        tail += ", " + clock_text(*seconds_left) + " left";
    // One column short of the width: a line that fills it wraps on some terminals.
    const auto room = static_cast<std::size_t>(std::max(columns, 2) - 1);
    if (tail.size() + 3 + kNarrowestBar <= room) {
        const int cells = std::min<int>(kBarWidth, static_cast<int>(room - tail.size() - 3));
        const int filled = static_cast<int>(fraction * cells);
        return "[" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(cells - filled), '.') + "] " + tail;
    }
    if (tail.size() <= room)
        return tail;
    std::string line = numbers;
    line.resize(std::min(line.size(), room));
    return line;
}

ProgressBar::ProgressBar(std::uint64_t total, std::string unit, std::FILE* stream)
    : m_total(total)
    , m_unit(std::move(unit))
    , m_stream(stream)
    , m_start(std::chrono::steady_clock::now())
{
    if (total == 0 || ::isatty(::fileno(stream)) != 1)
        return;
    // The redrawing thread takes no signal: it waits for a resize with
    // sigtimedwait, and the main thread holds the resize off too, so that the
    // terminal's SIGWINCH waits for the redrawing thread.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    m_shown = true;
    m_redrawing = std::thread([this] { redraw_until_stopped(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    const sigset_t resize = resize_signal();
    pthread_sigmask(SIG_BLOCK, &resize, nullptr);
}

ProgressBar::~ProgressBar()
{
    stop();
    if (m_drawn) {
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
    }
}

void ProgressBar::complete(std::uint64_t done)
{
    if (!m_shown)
        return;
    stop();
    m_total = done;
    draw(done, true);
}

void ProgressBar::stop()
{
    if (!m_redrawing.joinable())
        return;
    m_stopping.store(true);
    // Wakes the thread's wait at once; a signal sent before the wait stays pending for it.
    pthread_kill(m_redrawing.native_handle(), SIGWINCH);
    m_redrawing.join();
    const sigset_t resize = resize_signal();
    pthread_sigmask(SIG_UNBLOCK, &resize, nullptr);
}

void ProgressBar::redraw_until_stopped()
{
    const sigset_t resize = resize_signal();
    draw(m_done.load(std::memory_order_relaxed), false);
    while (!m_stopping.load()) {
        const timespec tick{0, kRedrawNanoseconds};
        ::sigtimedwait(&resize, nullptr, &tick);  // a resize, a stop, or the tick
        if (!m_stopping.load())
            draw(m_done.load(std::memory_order_relaxed), false);
    }
}

void ProgressBar::draw(std::uint64_t done, bool complete)
{
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    std::optional<double> left;
    if (!complete && done > 0) {
        if (!m_rate_from)
            m_rate_from.emplace(now, done);
        const double measured = std::chrono::duration<double>(now - m_rate_from->first).count();
        const std::uint64_t since = done - m_rate_from->second;
        if (measured >= kRateSeconds && since > 0 && m_total > done)
            left = measured * static_cast<double>(m_total - done) / static_cast<double>(since);
    }
    // Back to the line's start, the bar, and the rest of the line cleared.
    const std::string line = progress_line(done, m_total, m_unit, elapsed, left, columns_of(m_stream));
    std::fprintf(m_stream, "\r%s\033[K", line.c_str());
    std::fflush(m_stream);
    m_drawn = true;
}

}  // namespace vantoli::render
