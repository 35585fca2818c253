#pragma once

// The window's picture on an SDL surface: lays the picture out for the
// surface the window has now, in pixels of that surface's format (through a
// 32-bit shadow surface where it has another depth), and hands the display
// only the rectangles painted. A screen whose pixels no window surface can
// hold goes through SDL's renderer instead.

#include "platform/sdl/x11_desktop.h"
#include "platform/window/picture_painter.h"

#include <SDL.h>

#include <array>
#include <optional>
#include <string>

namespace vantoli::sdl {

class SurfacePainter {
public:
    SurfacePainter(window::Scaling scaling, window::Filter filter)
        : m_scaling(scaling)
        , m_filter(filter)
    {
    }
    ~SurfacePainter() { forget_surface(); }
    SurfacePainter(const SurfacePainter&) = delete;
    SurfacePainter& operator=(const SurfacePainter&) = delete;

    // Scales `frame` into the window's surface, all of it (`whole`) or what
    // changed since the last paint. `desktop` tells the window's size on the
    // server, where SDL's may be wrong, and allocates colours in its colour
    // map. False when the window has no surface to paint.
    bool paint(SDL_Window* window, const X11Desktop& desktop, const Framebuffer& frame, bool whole);

    // The picture as the window shows it.
    const Framebuffer& painted() const { return m_painter.painted(); }

    // Why the picture cannot be shown on this screen at all, once a paint
    // found out; empty otherwise.
    const std::string& failure() const { return m_failure; }

    // Lets go of the surfaces and the renderer, before the window goes.
    void forget_surface();

private:
    bool no_surface(SDL_Window* window, const Framebuffer& frame);
    void copy_colour_map_places(const SDL_Rect& area, SDL_Surface* surface);
    bool follow_surface(SDL_Surface* surface);
    bool paint_through_renderer(SDL_Window* window, const Framebuffer& frame, bool whole);
    bool give_up(const char* what);

    window::Scaling m_scaling;
    window::Filter m_filter;
    window::PicturePainter m_painter;
    SDL_Surface* m_surface = nullptr;  // the window's surface the painter last laid out for, of this size and format
    int m_surface_width = 0;
    int m_surface_height = 0;
    Uint32 m_surface_format = 0;
    SDL_Surface* m_shadow = nullptr;        // 32-bit pixels for a window surface of another depth
    window::TargetPalette m_colours{};      // the 16 colours in the canvas's format
    std::optional<WindowSize> m_real_size;  // the window's size on the X server at the last repaint
    std::array<SDL_Rect, window::PicturePainter::kMaxRectangles> m_shown_rectangles{};
    bool m_surface_refused = false;      // the window has no surface for its visual: the renderer's way
    SDL_Renderer* m_renderer = nullptr;  // ... which draws m_shadow through m_texture
    SDL_Texture* m_texture = nullptr;
    std::optional<window::TargetPalette> m_mapped_colours;  // the colours' places in a colour map
    std::string m_failure;                                  // no way to the screen: why
};

}  // namespace vantoli::sdl
