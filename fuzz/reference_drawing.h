#pragma once

// Plain drawings of the shapes straight from their rules, pixel by pixel, for
// the fuzzer to hold the raster layer's faster ones against. They favour being
// obviously right over speed; each returns false where it would take too long.
// They stay out of the coverage that steers the fuzzer.

#include "services/framebuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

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
[[gnu::noinline, clang::no_sanitize("coverage")]] inline void
line(Framebuffer& screen, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Colour colour)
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
// u < v: if d >= 0, d += 2 - 2v and v -= 1; then d += 2u + 3, u += 1. Each (u, v)
// reached lights (+-u, +-v) and (+-v, +-u) around the centre.
[[gnu::noinline, clang::no_sanitize("coverage")]] inline bool circle(Framebuffer& screen, std::int64_t cx,
                                                                     std::int64_t cy, std::int64_t r, Colour colour)
{
    if (r > 200000)
        return false;
    std::int64_t u = 0;
    std::int64_t v = r;
    std::int64_t d = 1 - r;
    const auto light = [&] {
        for (const auto& [p, q] : {std::pair{u, v}, {v, u}})
            for (const std::int64_t sx : {-1, 1})
                for (const std::int64_t sy : {-1, 1})
                    put(screen, cx + sx * p, cy + sy * q, colour);
    };
    light();
    while (u < v) {
        if (d >= 0) {
            d += 2 - 2 * v;
            v -= 1;
        }
        d += 2 * u + 3;
        u += 1;
        light();
    }
    return true;
}

// The fill by runs: a run is a stretch of a row between border pixels. A run
// touching a run that passes the fill on, from the row above or below, is
// painted; the seed's run is painted first. Every run of the seed's row passes
// the fill on whatever it holds; any other run does unless it is already wholly
// of the fill colour.
[[gnu::noinline, clang::no_sanitize("coverage")]] inline void fill(Framebuffer& screen, std::int64_t seed_x,
                                                                   std::int64_t seed_y, Colour fill, Colour border)
{
    // Plain indexing throughout: a call to an instrumented helper would neither
    // be inlined here nor stay out of the coverage.
    Colour* const pixels = screen.pixels.data();
    const auto at = [pixels](int x, int y) __attribute__((no_sanitize("coverage")))
    {
        return pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
    };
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
    const auto run_at = [&](int x, int y) __attribute__((no_sanitize("coverage")))
    {
        Run run{y, x, x};
        while (run.left > 0 && at(run.left - 1, y) != border)
            --run.left;
        while (run.right < kScreenWidth - 1 && at(run.right + 1, y) != border)
            ++run.right;
        return run;
    };
    const auto mark = [&](const Run& run) __attribute__((no_sanitize("coverage")))
    {
        for (int x = run.left; x <= run.right; ++x)
            reached[run.y * kScreenWidth + x] = fill_number;
    };
    const auto paint = [&](const Run& run) __attribute__((no_sanitize("coverage")))
    {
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
[[gnu::noinline, clang::no_sanitize("coverage")]] inline void
glyph(Framebuffer& screen, int row, int column, const std::uint8_t (&bits)[kCellHeight], Colour foreground)
{
    for (int line = 0; line < kCellHeight; ++line)
        for (int bit = 0; bit < kCellWidth; ++bit)
            screen.pixels[static_cast<std::size_t>((row * kCellHeight + line) * kScreenWidth + column * kCellWidth +
                                                   bit)] = (bits[line] & (0x80 >> bit)) != 0 ? foreground : Colour{0};
}

// Text rows 2 to `rows` (from 1) move up one row, pixel row by pixel row; row
// `rows` turns colour 0.
[[gnu::noinline, clang::no_sanitize("coverage")]] inline void scroll(Framebuffer& screen, int rows)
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
