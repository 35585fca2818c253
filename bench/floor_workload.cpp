#include "bench/workload.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vantoli::bench {

namespace {

// The least work that can give the program's picture: each disc row is one
// memset in grey and one in blue, the ring included, with no circle drawn and no
// fill searched, and every segment traced by the program's line rule without a
// bounds test, since every globe lies on the screen.
class Floor final : public Contender {
public:
    const char* name() const override { return "floor"; }
    const char* key() const override { return "floor"; }

    void start() override
    {
        m_source = GlobeSource();
        m_pixels.assign(static_cast<std::size_t>(kWidth * kHeight), 1);
        for (int star = 0; star < 250; ++star) {
            const Vertex at = m_source.next_star();
            m_pixels[static_cast<std::size_t>(at.y * kWidth + at.x)] = 11;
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
    void draw_globe(const Globe& globe)
    {
        const int cx = to_pixel(globe.center_x);
        const int cy = to_pixel(globe.center_y);
        const int r = to_pixel(globe.radius);
        // The midpoint circle's half-width at each row offset: its widest pixel there.
        std::fill_n(m_half_width.begin(), r + 1, 0);
        const auto reach = [this](int row, int half) {
            int& width = m_half_width[static_cast<std::size_t>(row)];
            width = std::max(width, half);
        };
        int u = 0;
        int v = r;
        int d = 1 - r;
        reach(v, u);
        reach(u, v);
        while (u < v) {
            if (d >= 0) {
                d += 2 - 2 * v;
                v -= 1;
            }
            d += 2 * u + 3;
            u += 1;
            reach(v, u);
            reach(u, v);
        }
        for (const int colour : {8, 1}) {
            for (int dy = -r; dy <= r; ++dy) {
                const int half = m_half_width[static_cast<std::size_t>(dy < 0 ? -dy : dy)];
                std::memset(&m_pixels[static_cast<std::size_t>((cy + dy) * kWidth + cx - half)], colour,
                            static_cast<std::size_t>(2 * half + 1));
            }
        }
        const auto colour = static_cast<std::uint8_t>(globe.colour);
        Vertex at = globe.first_start;
        plot(at, colour);
        for (int n = 0; n < kSegmentsPerGlobe; ++n) {
            if (n == kSegmentsPerGlobe / 2) {
                at = globe.second_start;
                plot(at, colour);
            }
            const Vertex to = globe.vertices[static_cast<std::size_t>(n)];
            line(at, to, colour);
            at = to;
        }
    }

    void plot(Vertex at, std::uint8_t colour) { m_pixels[static_cast<std::size_t>(at.y * kWidth + at.x)] = colour; }

    // From the end with the smaller x; minor(j) = floor(j*b/a + 3/4), from the
    // cheapest exact loop known here: a fixed-point product, no branch per pixel.
    void line(Vertex from, Vertex to, std::uint8_t colour)
    {
        if (to.x < from.x)
            std::swap(from, to);
        const int dx = to.x - from.x;
        const int dy = to.y - from.y;
        const int abs_dy = dy < 0 ? -dy : dy;
        const std::ptrdiff_t row_step = dy < 0 ? -kWidth : kWidth;
        std::uint8_t* const start = &m_pixels[static_cast<std::size_t>(from.y * kWidth + from.x)];
        const bool x_major = dx >= abs_dy;
        const int a = x_major ? dx : abs_dy;
        const int b = x_major ? abs_dy : dx;
        if (a == 0) {
            *start = colour;
            return;
        }
        const std::uint64_t reciprocal = m_reciprocals[static_cast<std::size_t>(a)];
        const std::uint64_t increment = static_cast<std::uint64_t>(4 * b) * reciprocal;
        std::uint64_t position = static_cast<std::uint64_t>(3 * a) * reciprocal;
        const std::ptrdiff_t pixels = a + 1;
        if (x_major) {
            for (std::ptrdiff_t j = 0; j != pixels; ++j) {
                start[j + static_cast<std::ptrdiff_t>(position >> 40) * row_step] = colour;
                position += increment;
            }
        } else {
            std::ptrdiff_t row_offset = 0;
            for (std::ptrdiff_t j = 0; j != pixels; ++j) {
                start[row_offset + static_cast<std::ptrdiff_t>(position >> 40)] = colour;
                position += increment;
                row_offset += row_step;
            }
        }
    }

    static std::array<std::uint64_t, kWidth> reciprocals()
    {
        std::array<std::uint64_t, kWidth> table{};
        for (std::size_t a = 1; a < table.size(); ++a)
            table[a] = ((std::uint64_t{1} << 40) + 4 * a - 1) / (4 * a);
        return table;
    }

    GlobeSource m_source;
    std::vector<std::uint8_t> m_pixels;
    std::array<int, 256> m_half_width{};
    std::array<std::uint64_t, kWidth> m_reciprocals = reciprocals();
};

}  // namespace

std::unique_ptr<Contender> make_floor()
{
    return std::make_unique<Floor>();
}

}  // namespace vantoli::bench
