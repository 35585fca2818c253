/*
 * Draws the benchmark's globes pixel by pixel into a byte array, with simple routines for the
 * circle, the fill and the lines. For each globe a ring and the fill it bounds are painted in grey
 * and again in blue, which wipes the disc, and then the segments are drawn over it. Calling start
 * comes first, as it sizes the array and reserves the fill's stack; draw_globes continues from
 * that state.
 */
#include "bench/workload.h"

#include <utility>

namespace vantoli::bench {

namespace {

// The way a textbook draws it: every pixel bounds tested, the midpoint circle,
// and a four-way flood fill that pushes each neighbour of each pixel on a stack.
class TextbookFill final : public Contender {
public:
    const char* name() const override { return "textbook flood fill"; }
    const char* key() const override { return "textbook"; }

    void start() override
    {
        m_source = GlobeSource();
        m_pixels.assign(static_cast<std::size_t>(kWidth * kHeight), 1);
        // Each painted pixel takes one entry off and puts four on, and is painted once per fill,
        // so the stack cannot outgrow this and never reallocates while drawing.
        m_stack.reserve(static_cast<std::size_t>(4 * kWidth * kHeight));
        for (int star = 0; star < 250; ++star) {
            const Vertex at = m_source.next_star();
            put(at.x, at.y, 11);
        }
        draw_globe(m_source.next_globe());
    }

    void draw_globes(int count) override
    {
        for (int i = 0; i < count; ++i)
            draw_globe(m_source.next_globe());
    }

    std::vector<std::uint8_t> picture() const override { return m_pixels; }

private:
    void put(int x, int y, std::uint8_t colour)
    {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
            m_pixels[static_cast<std::size_t>(y * kWidth + x)] = colour;
    }

    void draw_globe(const Globe& globe)
    {
        const int cx = to_pixel(globe.center_x);
        const int cy = to_pixel(globe.center_y);
        const int r = to_pixel(globe.radius);
        // The ring and its fill share a colour, and the second pass works because the first left
        // the inside in another one.
        for (const std::uint8_t colour : {std::uint8_t{8}, std::uint8_t{1}}) {
            circle(cx, cy, r, colour);
            flood(cx, cy, colour);
        }
        const auto colour = static_cast<std::uint8_t>(globe.colour);
        Vertex at = globe.first_start;
        put(at.x, at.y, colour);
        for (int n = 0; n < kSegmentsPerGlobe; ++n) {
            if (n == kSegmentsPerGlobe / 2) {
                at = globe.second_start;
                put(at.x, at.y, colour);
            }
            const Vertex to = globe.vertices[static_cast<std::size_t>(n)];
            line(at, to, colour);
            at = to;
        }
    }

    void circle(int cx, int cy, int r, std::uint8_t colour)
    {
        // Radius 2 gives (u, v) = (0, 2), (1, 2), (2, 1), each mirrored into eight points.
        int u = 0;
        int v = r;
        int d = 1 - r;
        for (;;) {
            put(cx + u, cy + v, colour);
            put(cx - u, cy + v, colour);
            put(cx + u, cy - v, colour);
            put(cx - u, cy - v, colour);
            put(cx + v, cy + u, colour);
            put(cx - v, cy + u, colour);
            put(cx + v, cy - u, colour);
            put(cx - v, cy - u, colour);
            // Tested after plotting, so radius 0 still paints its centre.
            if (u >= v)
                break;
            if (d >= 0) {
                d += 2 - 2 * v;
                v -= 1;
            }
            d += 2 * u + 3;
            u += 1;
        }
    }

    // Paints every pixel 4-connected to the seed that is not of the border colour.
    void flood(int x, int y, std::uint8_t border)
    {
        m_stack.clear();
        m_stack.push_back({x, y});
        while (!m_stack.empty()) {
            const Vertex at = m_stack.back();
            m_stack.pop_back();
            // Neighbours are pushed unchecked, so those off the screen are dropped here, before
            // they are used as an index.
            if (at.x < 0 || at.x >= kWidth || at.y < 0 || at.y >= kHeight)
                continue;
            std::uint8_t& pixel = m_pixels[static_cast<std::size_t>(at.y * kWidth + at.x)];
            // One test stops at the ring and at pixels already filled, as both have this colour. A
            // seed of this colour ends the fill at once.
            if (pixel == border)
                continue;
            pixel = border;
            m_stack.push_back({at.x + 1, at.y});
            m_stack.push_back({at.x - 1, at.y});
            m_stack.push_back({at.x, at.y + 1});
            m_stack.push_back({at.x, at.y - 1});
        }
    }

    // Bresenham with the program's rounding rule, every pixel bounds tested.
    void line(Vertex from, Vertex to, std::uint8_t colour)
    {
        // Going left to right makes a segment paint the same pixels whichever end it is given
        // from.
        if (to.x < from.x)
            std::swap(from, to);
        const int dx = to.x - from.x;
        const int dy = to.y - from.y;
        const int abs_dy = dy < 0 ? -dy : dy;
        const int step_y = dy < 0 ? -1 : 1;
        const bool x_major = dx >= abs_dy;
        const int a = x_major ? dx : abs_dy;
        const int b = x_major ? abs_dy : dx;
        // Starting at three quarters of 4 * a makes minor equal floor(j * b / a + 3/4). For a = 9
        // and b = 4 it runs 0, 1, 1, 2, 2, 2, 3, 3, 4, 4.
        int numerator = 3 * a;
        int minor = 0;
        for (int j = 0; j <= a; ++j) {
            if (x_major)
                put(from.x + j, from.y + step_y * minor, colour);
            else
                put(from.x + minor, from.y + step_y * j, colour);
            numerator += 4 * b;
            // One subtraction is enough, because b is at most a. For a single point, a = 0, the
            // loop has already painted its only pixel.
            if (numerator >= 4 * a) {
                numerator -= 4 * a;
                ++minor;
            }
        }
    }

    GlobeSource m_source;
    std::vector<std::uint8_t> m_pixels;
    std::vector<Vertex> m_stack;
};

}  // namespace

std::unique_ptr<Contender> make_textbook_fill()
{
    return std::make_unique<TextbookFill>();
}

}  // namespace vantoli::bench
