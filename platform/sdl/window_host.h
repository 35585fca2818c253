#pragma once

// Where the window's pictures go: one small host for each way of having a
// window. A window of its own under a window manager, one that covers the
// display itself on an X server with none, and a window a screensaver hands
// over. The event loop and the frames are the window's (window.cpp); a host
// makes or adopts the SDL window, takes the events that are its own (keys, a
// handed-over window's end), names the window and lets go of it.

#include "platform/sdl/window.h"
#include "platform/sdl/x11_desktop.h"
#include "platform/window/frame_exchange.h"

#include <SDL.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vantoli::sdl {

class SurfacePainter;

class WindowHost {
public:
    virtual ~WindowHost() = default;

    // The SDL window the pictures go to.
    SDL_Window* window() const { return m_window; }
    // What the X server says of the window, where SDL's idea may be wrong.
    const X11Desktop& desktop() const { return m_desktop; }

    // Once a pass of the event loop, before it waits: the title, a
    // screensaver's title key, a lost window's end.
    virtual void tend() = 0;
    // A key, a text or a system message; true when the window must be painted
    // anew.
    virtual bool handle(const SDL_Event& event) = 0;
    // When the host next changes something of its own accord (a notice in
    // the title that ends): the loop wakes for it.
    virtual std::optional<std::chrono::steady_clock::time_point> next_change() const { return std::nullopt; }
    // Whether the program's frames must be looked for on the window's beat
    // even while it hands them over from its rests: its wake-up reaches only a
    // window SDL made.
    virtual bool looks_on_the_beat() const { return false; }
    // Whether the window shows black rather than the program's screen for now.
    virtual bool shows_black() const { return false; }
    // The window went away: drawing is over.
    virtual bool lost() const { return false; }
    // Lets go of the window, before SDL_Quit.
    virtual void close() = 0;

protected:
    SDL_Window* m_window = nullptr;
    X11Desktop m_desktop;
};

// After SDL_Init: a window of the program's own, full screen or at its
// windowed size, whose full screen is the window manager's or, on an X server
// with none, a borderless window over the display. Null, and why, on failure.
std::unique_ptr<WindowHost> open_own_window(const WindowOptions& options, window::FrameExchange& exchange,
                                            const SurfacePainter& painter, std::string& error);

// After SDL_Init: the window a screensaver hands over (--root, --window-id).
// Null, and why, on failure.
std::unique_ptr<WindowHost> open_given_window(const GivenWindowChoice& choice, window::FrameExchange& exchange,
                                              std::string& error);

}  // namespace vantoli::sdl
