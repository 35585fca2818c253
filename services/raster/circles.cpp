// The raster layer's midpoint circles, of any radius and anywhere.

#include "services/raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantoli::raster {

namespace {

// The largest s with s * s <= n.
std::int64_t integer_sqrt(std::int64_t n)
{
    auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (s * s > n)
        --s;
    while ((s + 1) * (s + 1) <= n)
        ++s;
    return s;
}

// The midpoint recurrence from the reached point (u, v): `light` gets each point
// reached, this one first, until the circle's loop ends or u reaches last_u.
// d = f(u + 1, v - 1/2) - 1/4 with f(x, y) = x^2 + y^2 - r^2, which is 1 - r at (0, r).
template <typename Light>
void midpoint_arc(std::int64_t r, std::int64_t u, std::int64_t v, std::int64_t last_u, Light light)
{
    std::int64_t d = (u + 1) * (u + 1) + v * v - v - r * r;
    light(u, v);
    while (u < v && u < last_u) {
        if (d >= 0) {
            d += 2 - 2 * v;
            v -= 1;
        }
        d += 2 * u + 3;
        u += 1;
        light(u, v);
    }
}

// Lights the eight reflections of (u, v) around (cx, cy), each where it is on screen.
auto checked_reflections(Framebuffer& screen, std::int64_t cx, std::int64_t cy, Colour colour)
{
    return [&screen, cx, cy, colour](std::int64_t u, std::int64_t v) {
        plot(screen, cx + u, cy + v, colour);
        plot(screen, cx - u, cy + v, colour);
        plot(screen, cx + u, cy - v, colour);
        plot(screen, cx - u, cy - v, colour);
        plot(screen, cx + v, cy + u, colour);
        plot(screen, cx - v, cy + u, colour);
        plot(screen, cx + v, cy - u, colour);
        plot(screen, cx - v, cy - u, colour);
    };
}

// The same, unchecked, for a circle whose bounding box is on screen.
auto unchecked_reflections(Framebuffer& screen, std::int64_t cx, std::int64_t cy, Colour colour)
{
    Colour* const center = screen.pixels.data() + cy * kScreenWidth + cx;
    return [center, colour](std::ptrdiff_t u, std::ptrdiff_t v) {
        const std::ptrdiff_t u_rows = u * kScreenWidth;
        const std::ptrdiff_t v_rows = v * kScreenWidth;
        center[v_rows + u] = colour;
        center[v_rows - u] = colour;
        center[-v_rows + u] = colour;
        center[-v_rows - u] = colour;
        center[u_rows + v] = colour;
        center[u_rows - v] = colour;
        center[-u_rows + v] = colour;
        center[-u_rows - v] = colour;
    };
}

// Radii up to this are traced whole; larger ones only where they can touch the screen.
constexpr std::int64_t kWholeCircleRadius = 4096;

// A circle too large to trace whole: the recurrence keeps v(u) equal to
// W(u) = max{w : (2w - 1)^2 <= 4(r^2 - u^2)} for as long as v >= u + 2 held at
// every earlier step, so the trace can start at any such u and run only over the
// u where a reflection can land on the screen.
void huge_circle(Framebuffer& screen, std::int64_t cx, std::int64_t cy, std::int64_t r, Colour colour)
{
    const auto w_of = [r](std::int64_t u) { return (integer_sqrt(4 * (r * r - u * u)) + 1) / 2; };
    // The last u with W(u) >= u + 2; W(u) - u only falls as u grows.
    std::int64_t low = 0;
    std::int64_t high = r;
    while (low < high) {
        const std::int64_t middle = (low + high + 1) / 2;
        if (w_of(middle) >= middle + 2)
            low = middle;
        else
            high = middle - 1;
    }
    const std::int64_t safe_u = low;

    // A reflection is on screen only if cx +- u lies in [0, 639] or cy +- u in [0, 479].
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {cx - (kScreenWidth - 1), cx},
        {-cx, kScreenWidth - 1 - cx},
        {cy - (kScreenHeight - 1), cy},
        {-cy, kScreenHeight - 1 - cy},
    };
    for (auto [first, last] : ranges) {
        first = std::max<std::int64_t>(first, 0);
        last = std::min(last, r);
        if (first > last)
            continue;
        const std::int64_t start = std::min(first, safe_u);
        midpoint_arc(r, start, w_of(start), last, checked_reflections(screen, cx, cy, colour));
    }
}

}  // namespace

void circle(Framebuffer& screen, std::int64_t cx, std::int64_t cy, std::int64_t r, Colour colour)
{
    if (r >= 0 && Framebuffer::on_screen(cx - r, cy - r) && Framebuffer::on_screen(cx + r, cy + r))
        midpoint_arc(r, 0, r, r, unchecked_reflections(screen, cx, cy, colour));
    else if (r > kWholeCircleRadius)
        huge_circle(screen, cx, cy, r, colour);
    else
        midpoint_arc(r, 0, r, r < 0 ? 0 : r, checked_reflections(screen, cx, cy, colour));
}

}  // namespace vantoli::raster
