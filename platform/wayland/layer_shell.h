#pragma once

// vantoli on a Wayland compositor's layer shell: a live wallpaper under the
// windows, or a screensaver over everything, on every output.

#include "platform/window/layout.h"

#include <cstdint>
#include <optional>

namespace vantoli::wayland {

enum class Role {
    wallpaper,  // the background layer: no keyboard, clicks go through to the desktop
    saver,      // the overlay layer: takes the keyboard and ends at the first key, click or movement
};

struct LayerOptions {
    Role role = Role::wallpaper;
    window::Scaling scaling = window::Scaling::fit;
    window::Filter filter = window::Filter::sharp;
    double speed = 2;  // globes a second; 0: full speed
    // The time of day the program reads at start, in hundredths since midnight; the real one if unset.
    std::optional<std::int32_t> clock;
};

// Runs the program on a layer surface of every output until it ends, a signal
// or (as a saver) the user's first input ends it, or the compositor goes away.
// Returns the exit status: 0 for an end, 1 where there is no compositor with
// the layer shell or the connection to it is lost (after one line on stderr).
int run_on_layer_shell(const LayerOptions& options);

}  // namespace vantoli::wayland
