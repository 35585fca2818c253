#pragma once

#include "platform/sdl/given_window.h"
#include "platform/window/layout.h"

#include <cstdint>
#include <optional>

namespace vantoli::sdl {

using window::Filter;
using window::Scaling;

// What the command line asks of the window.
struct WindowOptions {
    Scaling scaling = Scaling::fit;
    Filter filter = Filter::sharp;
    bool windowed = false;  // start in a window rather than full screen
    int scale = 0;          // the window's multiple of 640 x 480; 0: the largest that fits
    double speed = 2;       // globes a second, calm enough to watch; 0: full speed
    // The time of day the program reads at start, in hundredths since midnight; the real one if unset.
    std::optional<std::int32_t> clock;
    // A screensaver's window to draw in, with no keyboard, instead of a window of its own.
    std::optional<GivenWindowChoice> given_window;
};

// Opens the window, runs the program in it on a thread of its own until it
// ends, closes the window and returns the process's exit status: 0 when the
// program ended or was closed; 1 when the window could not be opened (after
// the two messages and, on a terminal, a key; a given window: after one line)
// or the program stopped with an error.
int run_in_window(const WindowOptions& options);

}  // namespace vantoli::sdl
