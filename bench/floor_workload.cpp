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
        std::size_t count = 0;
        for (int n = 0; n < kSegmentsPerGlobe; ++n) {
            if (n == kSegmentsPerGlobe / 2) {
                at = globe.second_start;
                plot(at, colour);
            }
            const Vertex to = globe.vertices[static_cast<std::size_t>(n)];
            m_traces[count++] = trace(at, to);
            at = to;
        }
        draw_by_length(count, colour);
    }

    void plot(Vertex at, std::uint8_t colour) { m_pixels[static_cast<std::size_t>(at.y * kWidth + at.x)] = colour; }

    struct Trace {
        std::uint8_t* start;
        std::ptrdiff_t row_step;
        std::ptrdiff_t pixels;
        bool x_major;
        std::uint64_t position;
        std::uint64_t increment;
    };

    // From the end with the smaller x; minor(j) = floor(j*b/a + 3/4), from the
    // cheapest exact loop known here: a fixed-point product, no branch per pixel.
    Trace trace(Vertex from, Vertex to)
    {
        if (to.x < from.x)
            std::swap(from, to);
        const int dx = to.x - from.x;
        const int dy = to.y - from.y;
        const int abs_dy = dy < 0 ? -dy : dy;
        const bool x_major = dx >= abs_dy;
        const int a = x_major ? dx : abs_dy;
        const int b = x_major ? abs_dy : dx;
        const std::uint64_t reciprocal = m_reciprocals[static_cast<std::size_t>(a)];  // 0 for a point
        return {&m_pixels[static_cast<std::size_t>(from.y * kWidth + from.x)],
                dy < 0 ? -kWidth : kWidth,
                a + 1,
                x_major,
                static_cast<std::uint64_t>(3 * a) * reciprocal,
                static_cast<std::uint64_t>(4 * b) * reciprocal};
    }

    // The segments in order of pixel count and major axis, as vantoli draws them
    // (one colour, so the order changes no pixel): each loop then ends where the
    // one before it ended, and its last branch is predicted. Each trace is
    // copied to its place in the order, in a local array that no pixel's store
    // can alias, and drawn from there in turn, as vantoli draws them too.
    void draw_by_length(std::size_t count, std::uint8_t colour)
    {
        constexpr std::size_t kGroups = 2 * 64;
        std::array<std::uint16_t, kGroups + 1> first{};
        const auto group = [](const Trace& trace) {
            return 2 * static_cast<std::size_t>(std::min<std::ptrdiff_t>(trace.pixels - 1, 63)) + trace.x_major;
        };
        for (std::size_t i = 0; i < count; ++i)
            ++first[group(m_traces[i]) + 1];
        for (std::size_t g = 1; g <= kGroups; ++g)
            first[g] = static_cast<std::uint16_t>(first[g] + first[g - 1]);
        std::array<Trace, kSegmentsPerGlobe> sorted;
        for (std::size_t i = 0; i < count; ++i)
            sorted[first[group(m_traces[i])]++] = m_traces[i];
        for (std::size_t i = 0; i < count; ++i)
            draw(sorted[i], colour);
    }

    static void draw(const Trace& trace, std::uint8_t colour)
    {
        std::uint64_t position = trace.position;
        if (trace.x_major) {
#pragma GCC unroll 4
            for (std::ptrdiff_t j = 0; j != trace.pixels; ++j) {
                trace.start[j + static_cast<std::ptrdiff_t>(position >> 40) * trace.row_step] = colour;
                position += trace.increment;
            }
        } else {
            std::ptrdiff_t row_offset = 0;
#pragma GCC unroll 4
            for (std::ptrdiff_t j = 0; j != trace.pixels; ++j) {
                trace.start[row_offset + static_cast<std::ptrdiff_t>(position >> 40)] = colour;
                position += trace.increment;
                row_offset += trace.row_step;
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
    std::array<Trace, kSegmentsPerGlobe> m_traces{};
};

}  // namespace

std::unique_ptr<Contender> make_floor()
{
    return std::make_unique<Floor>();
}

}  // namespace vantoli::bench
