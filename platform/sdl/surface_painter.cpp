#include "platform/sdl/surface_painter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vantoli::sdl {

using window::PixelTarget;

void SurfacePainter::forget_surface()
{
    if (m_texture != nullptr)
        SDL_DestroyTexture(m_texture);
    m_texture = nullptr;
    if (m_renderer != nullptr)
        SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
    if (m_shadow != nullptr)
        SDL_FreeSurface(m_shadow);
    m_shadow = nullptr;
    m_surface = nullptr;
}

// A new surface of the window: a shadow where its depth is not 32 bits, and
// the colours in the format painted. False when no shadow could be had.
bool SurfacePainter::follow_surface(SDL_Surface* surface)
{
    forget_surface();
    if (surface->format->BytesPerPixel != 4) {
        m_shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
        if (m_shadow == nullptr)
            return false;
    }
    m_surface = surface;
    m_surface_width = surface->w;
    m_surface_height = surface->h;
    m_surface_format = surface->format->format;
    const SDL_PixelFormat* format = (m_shadow != nullptr ? m_shadow : surface)->format;
    for (std::size_t i = 0; i < m_colours.size(); ++i)
        m_colours[i] = SDL_MapRGB(format, static_cast<Uint8>(kPalette[i] >> 16), static_cast<Uint8>(kPalette[i] >> 8),
                                  static_cast<Uint8>(kPalette[i]));
    return true;
}

// A window with no surface: a visual whose pixels SDL cannot lay out (depth
// 30 or 8, say) has none at all, and goes the renderer's way, which converts
// on its own. SDL gives no code, only its words, for that refusal (an adopted
// window's format is the display's, known or not). Any other lack is for now.
bool SurfacePainter::no_surface(SDL_Window* window, const Framebuffer& frame)
{
    if (SDL_GetWindowPixelFormat(window) != SDL_PIXELFORMAT_UNKNOWN &&
        std::strstr(SDL_GetError(), "pixel format") == nullptr)
        return false;
    forget_surface();
    m_surface_refused = true;
    return paint_through_renderer(window, frame, true);
}

bool SurfacePainter::give_up(const char* what)
{
    m_failure = std::string(what) + ": " + SDL_GetError();
    return false;
}

bool SurfacePainter::paint(SDL_Window* window, const X11Desktop& desktop, const Framebuffer& frame, bool whole)
{
    if (m_surface_refused)
        return paint_through_renderer(window, frame, whole);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr)
        return no_surface(window, frame);
    // A colour-mapped visual's pixels are whatever its colour map holds, which
    // SDL leaves alone: the sixteen colours are allocated in the window's map,
    // and its pixels are their places there, one byte each.
    const bool colour_mapped = surface->format->palette != nullptr;
    if (colour_mapped && !m_mapped_colours) {
        if (surface->format->BytesPerPixel == 1)
            m_mapped_colours = desktop.allocate_colours(kPalette);
        if (!m_mapped_colours) {
            m_failure = "the screen's " + std::to_string(surface->format->BitsPerPixel) +
                "-bit colour map has no room for the sixteen colours";
            return false;
        }
    }
    // A freed surface's address can come back for the next size.
    const bool same_surface = surface == m_surface && surface->w == m_surface_width && surface->h == m_surface_height &&
        surface->format->format == m_surface_format;
    // Laid out for the pixels the window really has: SDL's own figure can be a
    // size it asked for and never got. Asked of the server (a round trip) only
    // when the window may have changed: a change of size comes with a repaint.
    if (whole || !same_surface)
        m_real_size = desktop.window_size();
    if (!same_surface && !follow_surface(surface))
        return false;
    int width = surface->w;
    int height = surface->h;
    if (m_real_size) {
        width = std::min(width, m_real_size->width);
        height = std::min(height, m_real_size->height);
    }
    // Places in a colour map cannot be blended: those pixels scale nearest-neighbour.
    if (m_painter.fit(width, height, m_scaling, colour_mapped ? window::Filter::nearest : m_filter,
                      colour_mapped ? *m_mapped_colours : m_colours))
        whole = true;
    SDL_Surface* canvas = m_shadow != nullptr ? m_shadow : surface;
    const PixelTarget target{static_cast<std::uint32_t*>(canvas->pixels), canvas->pitch / 4, canvas->w, canvas->h};
    const auto painted = whole ? m_painter.paint_all(frame, target) : m_painter.paint_changes(frame, target);
    if (painted.empty())
        return true;
    for (std::size_t i = 0; i < painted.size(); ++i) {
        m_shown_rectangles[i] = {painted[i].x, painted[i].y, painted[i].width, painted[i].height};
        if (colour_mapped)
            copy_colour_map_places(m_shown_rectangles[i], surface);
        else if (m_shadow != nullptr)
            SDL_BlitSurface(m_shadow, &m_shown_rectangles[i], surface, &m_shown_rectangles[i]);
    }
    SDL_UpdateWindowSurfaceRects(window, m_shown_rectangles.data(), static_cast<int>(painted.size()));
    return true;
}

// A rectangle of the shadow's colour-map places, one in each 32-bit pixel,
// into the one-byte pixels of the window's surface.
void SurfacePainter::copy_colour_map_places(const SDL_Rect& area, SDL_Surface* surface)
{
    for (int y = area.y; y < area.y + area.h; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(m_shadow->pixels) +
                                                                  y * m_shadow->pitch) +
            area.x;
        auto* to = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + area.x;
        for (int x = 0; x < area.w; ++x)
            to[x] = static_cast<std::uint8_t>(from[x]);
    }
}

// The renderer's way to the screen: the painter paints 32-bit pixels into a
// surface of the output's size, the rectangles painted go to a streaming
// texture of that size, and the texture is drawn whole. Where even this is
// refused, the picture cannot be shown: the run ends with why.
bool SurfacePainter::paint_through_renderer(SDL_Window* window, const Framebuffer& frame, bool whole)
{
    if (m_renderer == nullptr) {
        m_renderer = SDL_CreateRenderer(window, -1, 0);
        if (m_renderer == nullptr)
            return give_up("the window has no surface and no renderer");
    }
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &width, &height) != 0)
        return give_up("the renderer has no size");
    if (width <= 0 || height <= 0)
        return false;
    if (m_shadow == nullptr || m_shadow->w != width || m_shadow->h != height) {
        if (m_texture != nullptr)
            SDL_DestroyTexture(m_texture);
        if (m_shadow != nullptr)
            SDL_FreeSurface(m_shadow);
        m_shadow = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (m_shadow == nullptr || m_texture == nullptr)
            return give_up("no texture for the picture");
        for (std::size_t i = 0; i < m_colours.size(); ++i)
            m_colours[i] = SDL_MapRGB(m_shadow->format, static_cast<Uint8>(kPalette[i] >> 16),
                                      static_cast<Uint8>(kPalette[i] >> 8), static_cast<Uint8>(kPalette[i]));
    }
    if (m_painter.fit(width, height, m_scaling, m_filter, m_colours))
        whole = true;
    const PixelTarget target{static_cast<std::uint32_t*>(m_shadow->pixels), m_shadow->pitch / 4, width, height};
    const auto painted = whole ? m_painter.paint_all(frame, target) : m_painter.paint_changes(frame, target);
    if (painted.empty() && !whole)
        return true;
    for (const auto& rectangle : painted) {
        const SDL_Rect area{rectangle.x, rectangle.y, rectangle.width, rectangle.height};
        const auto* pixels = static_cast<const std::uint8_t*>(m_shadow->pixels) + area.y * m_shadow->pitch + area.x * 4;
        SDL_UpdateTexture(m_texture, &area, pixels, m_shadow->pitch);
    }
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
    return true;
}

}  // namespace vantoli::sdl
