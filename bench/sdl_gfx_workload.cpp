/*
 * Draws the benchmark's globes with SDL2_gfx primitives into a surface in memory. The first start
 * creates the surface and its renderer, and later ones reuse them while the globe source and the
 * picture begin anew. If there is no renderer, start reports it and both drawing calls return
 * without touching anything. Colours are kept as indices and converted at each use.
 */
#include "bench/workload.h"

#include <SDL.h>
#include <SDL2_gfxPrimitives.h>

#include <cstdio>

namespace vantoli::bench {

namespace {

// Indexed by colour number, 0 to 15, without a range check; every entry is opaque.
constexpr std::uint32_t kArgb[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

// The globe workload with SDL2_gfx's filled circles and lines, through SDL's
// software renderer on a 32-bit surface: no window.
class SdlGfx final : public Contender {
public:
    ~SdlGfx() override
    {
        // The renderer goes first, since it draws into the surface.
        if (m_renderer != nullptr)
            SDL_DestroyRenderer(m_renderer);
        if (m_surface != nullptr)
            SDL_FreeSurface(m_surface);
    }

    const char* name() const override { return "SDL2_gfx filled circles + lines"; }
    const char* key() const override { return "sdl-gfx"; }

    void start() override
    {
        m_source = GlobeSource();
        // Tests the surface, not the renderer: if only the renderer failed, a later start does not
        // try again and returns below.
        if (m_surface == nullptr) {
            m_surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
            m_renderer = m_surface != nullptr ? SDL_CreateSoftwareRenderer(m_surface) : nullptr;
            if (m_renderer == nullptr)
                std::fprintf(stderr, "SDL2_gfx peer: %s\n", SDL_GetError());
        }
        if (m_renderer == nullptr)
            return;
        // Writes to the surface itself, whose format is ARGB, so the table's value goes in
        // unconverted.
        SDL_FillRect(m_surface, nullptr, kArgb[1]);
        for (int star = 0; star < 250; ++star) {
            const Vertex at = m_source.next_star();
            pixelColor(m_renderer, static_cast<Sint16>(at.x), static_cast<Sint16>(at.y), abgr(11));
        }
        draw_globe(m_source.next_globe());
    }

    void draw_globes(int count) override
    {
        if (m_renderer == nullptr)
            return;
        for (int i = 0; i < count; ++i)
            draw_globe(m_source.next_globe());
    }

private:
    // SDL2_gfx takes colours as 0xAABBGGRR.
    static Uint32 abgr(int colour)
    {
        const std::uint32_t argb = kArgb[colour];
        // Alpha and green stay, red and blue change places: colour 1, 0xFF0000AA, becomes
        // 0xFFAA0000.
        return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
    }

    void draw_globe(const Globe& globe)
    {
        const auto cx = static_cast<Sint16>(to_pixel(globe.center_x));
        const auto cy = static_cast<Sint16>(to_pixel(globe.center_y));
        const auto r = static_cast<Sint16>(to_pixel(globe.radius));
        filledCircleColor(m_renderer, cx, cy, r, abgr(8));
        // The same circle again, so no grey is left; both are drawn because the workload paints
        // the disc twice.
        filledCircleColor(m_renderer, cx, cy, r, abgr(1));
        const Uint32 colour = abgr(globe.colour);
        Vertex at = globe.first_start;
        pixelColor(m_renderer, static_cast<Sint16>(at.x), static_cast<Sint16>(at.y), colour);
        for (int n = 0; n < kSegmentsPerGlobe; ++n) {
            // Halfway the chain of points restarts; otherwise a stray line would join the last
            // vertex of the first half to the second half.
            if (n == kSegmentsPerGlobe / 2) {
                at = globe.second_start;
                pixelColor(m_renderer, static_cast<Sint16>(at.x), static_cast<Sint16>(at.y), colour);
            }
            const Vertex to = globe.vertices[static_cast<std::size_t>(n)];
            lineColor(m_renderer, static_cast<Sint16>(at.x), static_cast<Sint16>(at.y), static_cast<Sint16>(to.x),
                      static_cast<Sint16>(to.y), colour);
            at = to;
        }
    }

    GlobeSource m_source;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
};

}  // namespace

std::unique_ptr<Contender> make_sdl_gfx()
{
    return std::make_unique<SdlGfx>();
}

}  // namespace vantoli::bench
