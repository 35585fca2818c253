/*
 * Works out the pixels of each globe in advance, so that drawing code needs no arithmetic of its
 * own, and reads the process's memory figures. One 24-bit state feeds stars and globes alike, so
 * the order of the calls decides the picture: the stars come first, then the globes. The
 * constructor tabulates the sines and cosines, and each new globe scales and shifts them into one
 * buffer, which the next call overwrites.
 */
#include "bench/workload.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantoli::bench {

namespace {

constexpr float kDegreeFactor = 0.0174532f;

// The program's seeding of its 24-bit generator from a double.
std::uint32_t seeded_state(double value)
{
    // Only the upper four bytes of the double count: its two upper 16-bit halves are XORed and
    // shifted up by 8. Noon, 43200.0, starts with the bytes 40 E5 18 00, so x is 0x1800 ^ 0x40E5 =
    // 0x58E5 and the state is 0x58E500.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto byte = [bits](int n) { return static_cast<std::uint32_t>((bits >> (8 * n)) & 0xFF); };
    const std::uint32_t x = (256 * byte(5) + byte(4)) ^ (256 * byte(7) + byte(6));
    return 256 * x + (327680u % 256);
}

}  // namespace

int to_pixel(double value)
{
    // Nearest, ties to even, without a library call (every value here is far below 2^51).
    constexpr double kRounder = 6755399441055744.0;
    // At 1.5 * 2^52 a double has no bits left for a fraction, so the addition does the rounding:
    // 2.5 gives 2 and 3.5 gives 4. Compiler options that let the two steps cancel out would break
    // it.
    return static_cast<int>((value + kRounder) - kRounder);
}

GlobeSource::GlobeSource()
    : m_state(seeded_state(static_cast<double>(static_cast<float>(kNoonHundredths / 100.0))))
{
    for (int step = 0; step <= 30; ++step) {
        const float radians = static_cast<float>(static_cast<double>(step * 12) * static_cast<double>(kDegreeFactor));
        m_cos[static_cast<std::size_t>(step)] = std::cos(static_cast<double>(radians));
        m_sin[static_cast<std::size_t>(step)] = std::sin(static_cast<double>(radians));
    }
    for (int step = 0; step < 8; ++step) {
        const float radians =
            static_cast<float>(static_cast<double>(90 - step * 12) * static_cast<double>(kDegreeFactor));
        m_sin_inclination[static_cast<std::size_t>(step)] = std::sin(static_cast<double>(radians));
    }
}

double GlobeSource::next_random()
{
    // Unsigned wrap-around at 2^32 does no harm, as the mask keeps just the low 24 bits. The
    // result is at least 0 and below 1.
    m_state = (m_state * 16598013u + 12820163u) & 0xFFFFFFu;
    return static_cast<double>(m_state) / 16777216.0;
}

Vertex GlobeSource::next_star()
{
    const int x = static_cast<int>(std::floor(next_random() * 639));
    const int y = static_cast<int>(std::floor(next_random() * 479));
    return {x, y};
}

const Globe& GlobeSource::next_globe()
{
    Globe& globe = m_globe;
    if (m_globes == 0) {
        globe.radius = 150;
        globe.center_x = 320;
        globe.center_y = 240;
    } else {
        globe.radius = static_cast<float>(next_random() * 70 + 20);
        const double radius = globe.radius;
        // The margins depend on the radius already rounded to single. For a radius of 50 the
        // centre lies between 51 and 549 across, and between 50 and 410 down.
        globe.center_x = static_cast<float>((radius + 1) + next_random() * (598 - radius * 2));
        globe.center_y = static_cast<float>(next_random() * (460 - radius * 2) + radius);
        // The first globe has colour 15, so the next steps to 16 and wraps to 2; after that come 3
        // to 7, then 9 to 15, and 2 again.
        m_colour += 1;
        if (m_colour == 8)
            m_colour = 9;
        if (m_colour > 15)
            m_colour = 2;
    }
    globe.colour = m_colour;
    ++m_globes;
    fill_vertices();
    return globe;
}

// The program's vertex expressions, each rounded to single once, then to its pixel.
void GlobeSource::fill_vertices()
{
    Globe& globe = m_globe;
    const double radius = globe.radius;
    const double center_x = globe.center_x;
    const double center_y = globe.center_y;
    globe.first_start = {to_pixel(center_x + radius), to_pixel(center_y)};
    globe.second_start = {to_pixel(center_x), to_pixel(center_y + radius)};
    std::size_t n = 0;
    for (int family = 1; family <= 2; ++family) {
        for (std::size_t curve = 0; curve < 8; ++curve) {
            const double sin_inclination = m_sin_inclination[curve];
            for (std::size_t step = 0; step <= 30; ++step) {
                float px;
                float py;
                if (family == 1) {
                    px = static_cast<float>(m_cos[step] * radius + center_x);
                    py = static_cast<float>(center_y - m_sin[step] * sin_inclination * radius);
                } else {
                    px = static_cast<float>(center_x - m_sin[step] * sin_inclination * radius);
                    py = static_cast<float>(m_cos[step] * radius + center_y);
                }
                globe.vertices[n++] = {to_pixel(px), to_pixel(py)};
            }
        }
    }
}

long resident_kib(const char* field)
{
    const std::size_t length = std::strlen(field);
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        // The colon must follow at once, or a longer field name with the same beginning would
        // match.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kib = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

}  // namespace vantoli::bench
