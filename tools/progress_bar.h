#pragma once

// A progress bar for long renderer work, on stderr when stderr is a terminal:
// what is done of the total, the percentage and, once a few seconds have shown
// the rate, the time left. A thread of its own redraws it in place a few times
// a second, however long each step of the work takes, at the terminal's width,
// at once when the terminal is resized. Where stderr is not a terminal it
// prints nothing and starts no thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace vantoli::render {

class ProgressBar {
public:
    // `unit` names what is counted ("frames", "globes"); a total of 0 shows nothing.
    ProgressBar(std::uint64_t total, std::string unit, std::FILE* stream = stderr);
    // Stops the redrawing and ends the bar's line, so whatever follows starts
    // on a line of its own.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // `done` of the total are complete: cheap enough for every step.
    void show(std::uint64_t done) { m_done.store(done, std::memory_order_relaxed); }
    // The work is complete: the bar shows all of it at once.
    void complete(std::uint64_t done);
    // Whether the bar is drawn at all: a terminal and a total.
    bool shown() const { return m_shown; }

private:
    void redraw_until_stopped();
    void stop();
    void draw(std::uint64_t done, bool complete);

    std::uint64_t m_total;
    std::string m_unit;
    std::FILE* m_stream;
    bool m_shown = false;
    bool m_drawn = false;
    std::atomic<std::uint64_t> m_done{0};
    std::chrono::steady_clock::time_point m_start;
    // The first moment some work was seen done, from which the rate is measured.
    std::optional<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> m_rate_from;
    std::atomic<bool> m_stopping{false};
    std::thread m_redrawing;
};

// The bar's text for `done` of `total`, after `elapsed` seconds with
// `seconds_left` to go if known, as it is drawn in `columns` columns: the bar
// narrows, then goes, then the time, so that the line never wraps.
std::string progress_line(std::uint64_t done, std::uint64_t total, const std::string& unit, double elapsed,
                          std::optional<double> seconds_left, int columns = 80);

}  // namespace vantoli::render
