#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>

namespace vantoli::sdl {

struct WindowSize {
    int width = 0;
    int height = 0;
};

// What the X server itself says about the window and the desktop, where SDL's
// idea can be wrong: without a window manager SDL takes a full-screen request
// as done while the window keeps its size. Under other video drivers it knows
// nothing and says so.
class X11Desktop {
public:
    X11Desktop() = default;
    explicit X11Desktop(SDL_Window* window);

    bool on_x11() const { return m_display != nullptr; }
    // A window manager runs and takes _NET_WM_STATE_FULLSCREEN requests.
    bool honours_fullscreen() const;
    // The window's own size on the server.
    std::optional<WindowSize> window_size() const;
    // The pixel values of the window's colour map closest to these 0xRRGGBB
    // colours, allocated for the connection's lifetime; nothing where the map
    // has no room for one of them.
    std::optional<std::array<std::uint32_t, 16>> allocate_colours(const std::array<std::uint32_t, 16>& colours) const;
    // `event` is the X server's release of Enter (either of them): SDL
    // passes it on as a system message when those are enabled.
    static bool is_enter_release(const SDL_Event& event);
    // Names the window in UTF-8 whatever the locale: in the C locale SDL can
    // convert no character beyond ASCII and leaves the old name or a garbled one.
    void set_title(const char* title) const;

private:
    void* m_display = nullptr;  // the X connection SDL opened
    unsigned long m_window = 0;
};

}  // namespace vantoli::sdl
