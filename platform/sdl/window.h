#pragma once

namespace vantoli::sdl {

// Opens the window, runs the program in it on a thread of its own until it
// ends, closes the window and returns the process's exit status: 0 when the
// program ended or was closed; 1 when the window could not be opened (after
// the two messages and, on a terminal, a key) or the program stopped with an error.
// At a speed (globes a second; 0: full speed) the program is paced.
int run_in_window(double speed = 0);

}  // namespace vantoli::sdl
