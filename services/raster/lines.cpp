// The raster layer's lines: one at a time, and the batches the display draws.

#include "services/raster.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

namespace vantoli::raster {

namespace {

// The rounded-up reciprocals of 4a in 24.40 fixed point, for the on-screen
// lines below: a table, since a 64-bit division per line costs more than a
// short line's pixels.
constexpr int kLineFractionBits = 40;
constexpr auto kLineReciprocals = [] {
    std::array<std::uint64_t, kScreenWidth> reciprocals{};
    for (std::size_t a = 1; a < reciprocals.size(); ++a) {
        const std::uint64_t denominator = 4 * a;
        reciprocals[a] = ((std::uint64_t{1} << kLineFractionBits) + denominator - 1) / denominator;
    }
    return reciprocals;
}();

// A line as the rule traces it: from the end with the smaller x (either if
// equal), with extents a >= b along its longer and its other axis.
struct LineSteps {
    std::int64_t x0, y0;  // the end it is traced from
    std::int64_t x1, y1;  // the other
    std::int64_t a, b;
    std::int64_t step_y;  // -1 or 1: the way y goes from (x0, y0)
    bool x_major;
};

LineSteps line_steps(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
{
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    const std::int64_t abs_dy = dy < 0 ? -dy : dy;
    const bool x_major = dx >= abs_dy;
    return {x0, y0, x1, y1, x_major ? dx : abs_dy, x_major ? abs_dy : dx, dy < 0 ? -1 : 1, x_major};
}

bool wholly_on_screen(const LineSteps& line)
{
    return Framebuffer::on_screen(line.x0, line.y0) && Framebuffer::on_screen(line.x1, line.y1);
}

// A line whose two ends are on screen, so every pixel between is: no bounds
// tests, and no branch per pixel. minor(j) = floor((4jb + 3a) / 4a) comes from
// a 24.40 fixed-point product with the rounded-up reciprocal of 4a, which gives
// exactly the quotient for every a up to the screen's width (checked for every
// a, b and j there), and the product only ever adds 4b times that reciprocal,
// so each pixel costs a shift and a multiply beside its store.
struct Trace {
    std::int32_t start;     // the first pixel's index in the screen
    std::int32_t row_step;  // +-kScreenWidth: the minor or major step's rows
    std::int32_t pixels;    // a + 1
    bool x_major;
    std::uint64_t position;  // minor(j) in 24.40 fixed point, for j = 0
    std::uint64_t increment;
};

Trace on_screen_trace(const LineSteps& line)
{
    assert(line.a >= 0 && line.a < kScreenWidth && line.b >= 0 && line.b <= line.a);
    const std::uint64_t reciprocal = kLineReciprocals[static_cast<std::size_t>(line.a)];
    return {static_cast<std::int32_t>(line.y0 * kScreenWidth + line.x0),
            static_cast<std::int32_t>(line.step_y * kScreenWidth),
            static_cast<std::int32_t>(line.a + 1),
            line.x_major,
            static_cast<std::uint64_t>(3 * line.a) * reciprocal,
            static_cast<std::uint64_t>(4 * line.b) * reciprocal};
}

#if defined(__wasm__)
// WebAssembly's compiler keeps it out of line (it has two callers), and the
// browser then pays a call for each of a globe's short lines.
[[gnu::always_inline]] inline void draw_trace(Framebuffer& screen, const Trace& trace, Colour colour);
#endif

void draw_trace(Framebuffer& screen, const Trace& trace, Colour colour)
{
    Colour* const start = screen.pixels.data() + trace.start;
    const std::ptrdiff_t row_step = trace.row_step;
    const std::ptrdiff_t pixels = trace.pixels;
    std::uint64_t position = trace.position;
    // One loop per major axis, so neither multiplies by a step it does not need.
    if (trace.x_major) {
#pragma GCC unroll 4
        for (std::ptrdiff_t j = 0; j != pixels; ++j) {
            start[j + static_cast<std::ptrdiff_t>(position >> kLineFractionBits) * row_step] = colour;
            position += trace.increment;
        }
    } else {
        std::ptrdiff_t row_offset = 0;
#pragma GCC unroll 4
        for (std::ptrdiff_t j = 0; j != pixels; ++j) {
            start[row_offset + static_cast<std::ptrdiff_t>(position >> kLineFractionBits)] = colour;
            position += trace.increment;
            row_offset += row_step;
        }
    }
}

// The most lines that one sort takes.
constexpr std::size_t kSortedLines = 512;

// Traces longer than this share the last group of their axis.
constexpr std::size_t kLongest = 64;
constexpr std::size_t kGroups = 2 * kLongest;

std::size_t group_of(const LineSteps& steps)
{
    return 2 * std::min<std::size_t>(static_cast<std::size_t>(steps.a), kLongest - 1) + (steps.x_major ? 1 : 0);
}

// The groups' sizes, counted one place up (group g's in first[g + 1]), made
// into each group's first place in the order.
void counts_to_starts(std::array<std::uint16_t, kGroups + 1>& first)
{
    for (std::size_t group = 1; group <= kGroups; ++group)
        first[group] = static_cast<std::uint16_t>(first[group] + first[group - 1]);
}

// Draws `count` traces grouped by pixel count and major axis (a counting sort
// of up to kSortedLines), so that each trace's loop ends where the one before
// it ended and its last branch is predicted; in drawing order, a globe's
// segments of 2 to 30 pixels each ended in a mispredicted branch.
void draw_sorted(Framebuffer& screen, const std::array<Trace, kSortedLines>& traces,
                 const std::array<std::uint8_t, kSortedLines>& groups, std::array<std::uint16_t, kGroups + 1>& first,
                 std::size_t count, Colour colour)
{
    std::array<std::uint16_t, kSortedLines> order;
    counts_to_starts(first);
    for (std::size_t i = 0; i < count; ++i)
        order[first[groups[i]]++] = static_cast<std::uint16_t>(i);
    for (std::size_t i = 0; i < count; ++i)
        draw_trace(screen, traces[order[i]], colour);
}

// The lines at the batch's start that share the first one's colour, at most
// kSortedLines of them: their pixels are the same whatever order they are drawn
// in. The traces wholly on screen are drawn sorted; the rest are clipped and
// drawn at once, in order. Adds the traced steps to `traced`; returns how many
// lines it drew.
std::size_t same_colour_lines(Framebuffer& screen, std::span<const Line> batch, std::int64_t& traced)
{
    std::array<Trace, kSortedLines> traces;
    std::array<std::uint8_t, kSortedLines> groups;
    std::array<std::uint16_t, kGroups + 1> first{};
    const Colour colour = batch.front().colour;
    const std::size_t most = std::min(batch.size(), kSortedLines);
    std::size_t used = 0;
    std::size_t count = 0;
    for (; used < most && batch[used].colour == colour; ++used) {
        const Line& line = batch[used];
        const LineSteps steps = line_steps(line.x0, line.y0, line.x1, line.y1);
        if (steps.a == 0 || !wholly_on_screen(steps)) [[unlikely]] {
            traced += raster::line(screen, line.x0, line.y0, line.x1, line.y1, colour);
            continue;
        }
        traces[count] = on_screen_trace(steps);
        traced += steps.a + 1;
        const std::size_t group = group_of(steps);
        groups[count] = static_cast<std::uint8_t>(group);
        ++first[group + 1];
        ++count;
    }
    draw_sorted(screen, traces, groups, first, count, colour);
    return used;
}

}  // namespace

std::int64_t line(Framebuffer& screen, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                  Colour colour)
{
    const LineSteps steps = line_steps(x0, y0, x1, y1);
    if (steps.a == 0) {
        plot(screen, steps.x0, steps.y0, colour);
        return 1;
    }
    if (wholly_on_screen(steps)) {
        draw_trace(screen, on_screen_trace(steps), colour);
        return steps.a + 1;
    }
    const auto [from_x, from_y, to_x, to_y, a, b, step_y, x_major] = steps;

    // The j for which the major coordinate is on screen.
    std::int64_t first = 0;
    std::int64_t last = a;
    if (x_major) {
        first = std::max(first, -from_x);
        last = std::min(last, kScreenWidth - 1 - from_x);
    } else if (step_y > 0) {
        first = std::max(first, -from_y);
        last = std::min(last, kScreenHeight - 1 - from_y);
    } else {
        first = std::max(first, from_y - (kScreenHeight - 1));
        last = std::min(last, from_y);
    }
    if (first > last)
        return 0;

    // minor(j) = floor((4jb + 3a) / 4a), kept as a quotient and a remainder: not
    // the on-screen trace's fixed-point product, which is exact only for the
    // a < 640 its table covers, while a clipped line may be 2^29 pixels long.
    const std::int64_t denominator = 4 * a;
    std::int64_t numerator = 4 * first * b + 3 * a;
    std::int64_t minor = numerator / denominator;
    numerator -= minor * denominator;
    for (std::int64_t j = first; j <= last; ++j) {
        if (x_major)
            plot(screen, from_x + j, from_y + step_y * minor, colour);
        else
            plot(screen, from_x + minor, from_y + step_y * j, colour);
        numerator += 4 * b;
        if (numerator >= denominator) {
            numerator -= denominator;
            ++minor;
        }
    }
    return last - first + 1;
}

// The batch grouped as draw_sorted groups it, but each trace is written
// straight to its place in the order once the groups' sizes are counted, so
// that the drawing reads the traces one after another, with no index to load
// first, and from a local array that no pixel's store can alias.
std::int64_t unclipped_lines(Framebuffer& screen, std::span<const Line> batch)
{
    assert(batch.size() <= kSortedLines);
    std::array<std::uint8_t, kSortedLines> groups;
    std::array<std::uint16_t, kGroups + 1> first{};
    const Colour colour = batch.empty() ? 0 : batch.front().colour;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const Line& line = batch[i];
        assert(line.colour == colour && Framebuffer::on_screen(line.x0, line.y0) &&
               Framebuffer::on_screen(line.x1, line.y1));
        const std::size_t group = group_of(line_steps(line.x0, line.y0, line.x1, line.y1));
        groups[i] = static_cast<std::uint8_t>(group);
        ++first[group + 1];
    }
    counts_to_starts(first);
    std::array<Trace, kSortedLines> traces;
    std::int64_t traced = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const Line& line = batch[i];
        const LineSteps steps = line_steps(line.x0, line.y0, line.x1, line.y1);
        traces[first[groups[i]]++] = on_screen_trace(steps);
        traced += steps.a + 1;
    }
    for (std::size_t i = 0; i < batch.size(); ++i)
        draw_trace(screen, traces[i], colour);
    return traced;
}

std::int64_t lines(Framebuffer& screen, std::span<const Line> batch)
{
    std::int64_t traced = 0;
    while (!batch.empty())
        batch = batch.subspan(same_colour_lines(screen, batch, traced));
    return traced;
}

}  // namespace vantoli::raster
