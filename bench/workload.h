#pragma once

// The globe workload that every contender draws: the generator seeded from the
// clock at 12:00:00.00, the sky's 500 values drawn, then globes: radius and
// centre from the generator, the four-step disc wipe, 496 segments. The
// contenders other than vantoli itself share the geometry below, so they differ
// only in how they put the pixels on the screen.

#include "demo/program.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantoli::bench {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;
inline constexpr int kSegmentsPerGlobe = static_cast<int>(demo::kLinesPerGlobe);
inline constexpr std::int32_t kNoonHundredths = 12 * 3600 * 100;

struct Vertex {
    int x;
    int y;
};

// One globe as the program draws it: its disc and its two families of curves,
// with every coordinate already rounded to its pixel.
struct Globe {
    float radius;
    float center_x;
    float center_y;
    int colour;
    Vertex first_start;                              // the set_pixel before the first family
    Vertex second_start;                             // the set_pixel before the second family
    std::array<Vertex, kSegmentsPerGlobe> vertices;  // 248 per family, in drawing order
};

// The program's generator, its placement and its vertex arithmetic, with the 31
// angle and 8 inclination sines computed once.
class GlobeSource {
public:
    GlobeSource();
    // Star n's pixel, for the sky (n = 0..249); call before the first globe.
    Vertex next_star();
    // The fixed first globe, then random ones.
    const Globe& next_globe();

private:
    double next_random();
    void fill_vertices();

    std::uint32_t m_state;
    int m_globes = 0;
    int m_colour = 15;
    Globe m_globe{};
    std::array<double, 31> m_cos{};
    std::array<double, 31> m_sin{};
    std::array<double, 8> m_sin_inclination{};
};

// Integer pixel rounding as the display does it: nearest, ties to even.
int to_pixel(double value);

// A contender: draws the sky once, then globes on its own canvas.
class Contender {
public:
    virtual ~Contender() = default;
    virtual const char* name() const = 0;
    // The short name that --only selects it by.
    virtual const char* key() const = 0;
    // Starts afresh: the sky and the first globe, untimed.
    virtual void start() = 0;
    // Draws `count` more globes, the timed part.
    virtual void draw_globes(int count) = 0;
    // The screen as colour indices, when the contender keeps them (for the
    // floor's picture check); empty otherwise.
    virtual std::vector<std::uint8_t> picture() const { return {}; }
};

std::unique_ptr<Contender> make_floor();
std::unique_ptr<Contender> make_textbook_fill();
#ifdef VANTOLI_HAVE_OPENCV
std::unique_ptr<Contender> make_opencv_filled();
std::unique_ptr<Contender> make_opencv_flood_fill();
#endif
#ifdef VANTOLI_HAVE_SDL2_GFX
std::unique_ptr<Contender> make_sdl_gfx();
#endif

// vantoli itself through the headless machine, check_events and all. Returns the
// seconds from the first globe's completion to the end of globe count + 1.
struct ProgramRun {
    double seconds;
    std::uint64_t allocations;  // operator new calls between those two moments
    long rss_start_kib;
    long rss_end_kib;
    long anonymous_start_kib;  // of which anonymous memory: the heap, the stack and the like
    long anonymous_end_kib;
};
ProgramRun run_program_globes(std::uint64_t count, std::vector<std::uint8_t>* picture);

// Resident memory of this process in KiB, from /proc/self/status: all of it
// (VmRSS), or the line named, such as "RssAnon".
long resident_kib(const char* field = "VmRSS");
// Operator new calls so far (the workload program counts them).
std::uint64_t allocation_count();

}  // namespace vantoli::bench
