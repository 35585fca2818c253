#pragma once

// Plain drawings of the shapes straight from their rules, pixel by pixel, for
// the tests and the fuzzer to hold the raster layer's faster ones against. They
// favour being obviously right over speed. In the fuzzer they stay out of the
// coverage that steers it, which should follow the code under test alone.

#include "services/framebuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#if defined(__clang__)
#define VANTOLI_REFERENCE_CODE [[gnu::noinline, clang::no_sanitize("coverage")]]
#define VANTOLI_REFERENCE_LAMBDA __attribute__((no_sanitize("coverage")))
#else
#define VANTOLI_REFERENCE_CODE
#define VANTOLI_REFERENCE_LAMBDA
#endif

namespace vantoli::reference {

// Sets a pixel if it is on the screen.
inline void put(Framebuffer& screen, std::int64_t x, std::int64_t y, Colour colour)
{
    if (Framebuffer::on_screen(x, y))
        screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = colour;
}

// The line from its end with the smaller x: with extents a >= b, pixel j = 0..a
// steps j along the longer axis and floor(j*b/a + 3/4) along the other. Only the
// j that put the longer axis on the screen are visited.
VANTOLI_REFERENCE_CODE inline void line(Framebuffer& screen, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                        std::int64_t y1, Colour colour)
{
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = std::llabs(y1 - y0);
    const std::int64_t sign = y1 < y0 ? -1 : 1;
    const bool x_major = dx >= dy;
    const std::int64_t a = x_major ? dx : dy;
    const std::int64_t b = x_major ? dy : dx;
    if (a == 0) {
        put(screen, x0, y0, colour);
        return;
    }
    for (std::int64_t major = 0; major < (x_major ? kScreenWidth : kScreenHeight); ++major) {
        // The j whose longer-axis coordinate is `major`.
        const std::int64_t j = x_major ? major - x0 : (major - y0) * sign;
        if (j < 0 || j > a)
            continue;
        const std::int64_t minor = (4 * j * b + 3 * a) / (4 * a);
        if (x_major)
            put(screen, major, y0 + sign * minor, colour);
        else
            put(screen, x0 + minor, major, colour);
    }
}

// The midpoint circle as its rule says: (u, v) from (0, r), d = 1 - r; while
// u < v: if d >= 0, d += 2 - 2v and v -= 1; then d += 2u + 3, u += 1. `reach`
// gets each (u, v) reached, in order.
template <typename Reach> VANTOLI_REFERENCE_CODE inline void midpoint_circle(std::int64_t r, Reach reach)
{
    std::int64_t u = 0;
    std::int64_t v = r;
    std::int64_t d = 1 - r;
    reach(u, v);
    while (u < v) {
        if (d >= 0) {
            d += 2 - 2 * v;
            v -= 1;
        }
        d += 2 * u + 3;
        u += 1;
        reach(u, v);
    }
}

// The eight reflections of a reached (u, v) around (cx, cy): (+-u, +-v) and (+-v, +-u).
template <typename Light>
VANTOLI_REFERENCE_CODE inline void reflections(std::int64_t cx, std::int64_t cy, std::int64_t u, std::int64_t v,
                                               Light light)
{
    for (const auto& [p, q] : {std::pair{u, v}, {v, u}})
        for (const std::int64_t sx : {-1, 1})
            for (const std::int64_t sy : {-1, 1})
                light(cx + sx * p, cy + sy * q);
}

// The circle: each reflection of each point reached, where it is on screen.
// False, with nothing drawn, for a radius beyond `most_radius`, which would take too long.
VANTOLI_REFERENCE_CODE inline bool circle(Framebuffer& screen, std::int64_t cx, std::int64_t cy, std::int64_t r,
                                          Colour colour, std::int64_t most_radius = INT64_MAX)
{
    if (r > most_radius)
        return false;
    midpoint_circle(r, [&](std::int64_t u, std::int64_t v) VANTOLI_REFERENCE_LAMBDA {
        reflections(cx, cy, u, v,
                    [&](std::int64_t x, std::int64_t y) VANTOLI_REFERENCE_LAMBDA { put(screen, x, y, colour); });
    });
    return true;
}

// For each row of a circle of radius r >= 0, from cy - r to cy + r, its leftmost
// and rightmost pixel: what a fill seeded inside its ring paints, the ring included.
inline std::vector<std::pair<std::int64_t, std::int64_t>> circle_rows(std::int64_t cx, std::int64_t cy, std::int64_t r)
{
    if (r < 0)
        return {};
    std::vector<std::pair<std::int64_t, std::int64_t>> rows(static_cast<std::size_t>(2 * r + 1),
                                                            {INT64_MAX, INT64_MIN});
    midpoint_circle(r, [&](std::int64_t u, std::int64_t v) {
        reflections(cx, cy, u, v, [&](std::int64_t x, std::int64_t y) {
            auto& [left, right] = rows[static_cast<std::size_t>(y - (cy - r))];
            left = std::min(left, x);
            right = std::max(right, x);
        });
    });
    return rows;
}

// The fill by runs: a run is a stretch of a row between border pixels. A run
// touching a run that passes the fill on, from the row above or below, is
// painted; the seed's run is painted first. Every run of the seed's row passes
// the fill on whatever it holds; any other run does unless it is already wholly
// of the fill colour.
VANTOLI_REFERENCE_CODE inline void fill(Framebuffer& screen, std::int64_t seed_x, std::int64_t seed_y, Colour fill,
                                        Colour border)
{
    // Plain indexing throughout: a call to an instrumented helper would neither
    // be inlined here nor stay out of the coverage.
    Colour* const pixels = screen.pixels.data();
    const auto at = [pixels](int x, int y)
                        VANTOLI_REFERENCE_LAMBDA { return pixels[static_cast<std::size_t>(y * kScreenWidth + x)]; };
    if (seed_x < 0 || seed_x >= kScreenWidth || seed_y < 0 || seed_y >= kScreenHeight ||
        at(static_cast<int>(seed_x), static_cast<int>(seed_y)) == border)
        return;
    // The pixels of the runs reached, marked with this fill's number, so the
    // marks need no clearing between fills.
    static std::uint32_t reached[kScreenWidth * kScreenHeight] = {};
    static std::uint32_t fill_number = 0;
    if (++fill_number == 0) {
        std::fill(std::begin(reached), std::end(reached), 0);
        fill_number = 1;
    }
    struct Run {
        int y, left, right;
    };
    const auto run_at = [&](int x, int y) VANTOLI_REFERENCE_LAMBDA {
        Run run{y, x, x};
        while (run.left > 0 && at(run.left - 1, y) != border)
            --run.left;
        while (run.right < kScreenWidth - 1 && at(run.right + 1, y) != border)
            ++run.right;
        return run;
    };
    const auto mark = [&](const Run& run) VANTOLI_REFERENCE_LAMBDA {
        for (int x = run.left; x <= run.right; ++x)
            reached[run.y * kScreenWidth + x] = fill_number;
    };
    const auto paint = [&](const Run& run) VANTOLI_REFERENCE_LAMBDA {
        for (int x = run.left; x <= run.right; ++x)
            pixels[static_cast<std::size_t>(run.y * kScreenWidth + x)] = fill;
    };
    std::vector<Run> passing;
    const Run seed = run_at(static_cast<int>(seed_x), static_cast<int>(seed_y));
    mark(seed);
    paint(seed);
    passing.push_back(seed);
    while (!passing.empty()) {
        const Run from = passing.back();
        passing.pop_back();
        for (const int y : {from.y - 1, from.y + 1}) {
            if (y < 0 || y >= kScreenHeight)
                continue;
            for (int x = from.left; x <= from.right; ++x) {
                if (reached[y * kScreenWidth + x] == fill_number || at(x, y) == border)
                    continue;
                const Run run = run_at(x, y);
                mark(run);
                bool wholly_fill = true;
                for (int column = run.left; column <= run.right; ++column)
                    wholly_fill = wholly_fill && at(column, y) == fill;
                if (wholly_fill && y != seed_y)
                    continue;
                paint(run);
                passing.push_back(run);
            }
        }
    }
}

// One character cell: glyph bits in the foreground, the rest colour 0.
VANTOLI_REFERENCE_CODE inline void glyph(Framebuffer& screen, int row, int column,
                                         const std::uint8_t (&bits)[kCellHeight], Colour foreground)
{
    for (int line = 0; line < kCellHeight; ++line)
        for (int bit = 0; bit < kCellWidth; ++bit)
            screen.pixels[static_cast<std::size_t>((row * kCellHeight + line) * kScreenWidth + column * kCellWidth +
                                                   bit)] = (bits[line] & (0x80 >> bit)) != 0 ? foreground : Colour{0};
}

// Text rows 2 to `rows` (from 1) move up one row, pixel row by pixel row; row
// `rows` turns colour 0.
VANTOLI_REFERENCE_CODE inline void scroll(Framebuffer& screen, int rows)
{
    for (int y = 0; y < rows * kCellHeight; ++y) {
        const auto row = screen.row(y);
        if (y < (rows - 1) * kCellHeight)
            std::copy_n(screen.row(y + kCellHeight).begin(), kScreenWidth, row.begin());
        else
            std::fill(row.begin(), row.end(), Colour{0});
    }
}

}  // namespace vantoli::reference
