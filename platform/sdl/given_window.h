#pragma once

// A window that someone else made and hands over to be drawn in: a
// screensaver's (`--root`, `--window-id`). SDL adopts it on X11; this side
// finds it, watches for its end and lets go of it. The window's owner resizes
// and destroys it, and takes every key: nothing here ever changes it.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantoli::sdl {

// Which window to draw in, as the command line names it.
struct GivenWindowChoice {
    bool root = false;     // --root: XSCREENSAVER_WINDOW's window, else the root window
    std::uint32_t id = 0;  // --window-id: this window
};

// An X window id in decimal or 0x hexadecimal, above 0 and within 32 bits;
// nothing for anything else.
std::optional<std::uint32_t> parse_window_id(std::string_view text);

// The window --root draws in: the one XSCREENSAVER_WINDOW names (`environment`
// is its value, or null when unset or empty), else 0 for the root window.
// Nothing, and why, for a value that names no window.
std::optional<std::uint32_t> root_choice(const char* environment, std::string& error);

// Holds SDL's hold on an adopted window. One at a time: an X error handler of
// the process's own watches the window's id.
class GivenWindow {
public:
    // After SDL_Init: makes an SDL window of the X window `id` (0: the root
    // window), told of its size changes, exposures and destruction. Null, and
    // why, where the video driver is not X11 or there is no such window.
    SDL_Window* adopt(std::uint32_t id, std::string& error);
    // An event SDL passed on as a system message: notes the window's destruction.
    void note(const SDL_Event& event);
    // The window was destroyed, or an X error named it: drawing is over.
    bool lost() const;
    // Lets go of the window (it stays, it is not ours) before SDL_Quit, with
    // every error its last requests raise still taken here.
    void release(SDL_Window* window);
};

}  // namespace vantoli::sdl
