#pragma once

// A progress bar for long renderer work, on stderr when stderr is a terminal:
// what is done of the total, the percentage and the time left, redrawn in place
// a few times a second. Where stderr is not a terminal it prints nothing.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vantoli::render {

class ProgressBar {
public:
    // `unit` names what is counted ("frames", "globes"); a total of 0 shows nothing.
    ProgressBar(std::uint64_t total, std::string unit, std::FILE* stream = stderr);
    // Ends the bar's line, so whatever follows starts on a line of its own.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // `done` of the total are complete; the bar is redrawn when it is due.
    void show(std::uint64_t done);
    // The work is complete: the bar shows all of it at once.
    void complete(std::uint64_t done);

private:
    void draw(std::uint64_t done);

    std::uint64_t m_total;
    std::string m_unit;
    std::FILE* m_stream;
    bool m_shown;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_next_draw;
};

// The bar's text for `done` of `total` after `elapsed` seconds, as it is drawn.
std::string progress_line(std::uint64_t done, std::uint64_t total, const std::string& unit, double elapsed);

}  // namespace vantoli::render
