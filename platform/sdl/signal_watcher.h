#pragma once

// SIGINT and SIGTERM close the window like its close button: they are blocked
// in every thread and taken by a thread of their own, so no handler ever runs
// inside SDL or the program.

#include <csignal>
#include <functional>

namespace vantoli::sdl {

// Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it
// starts afterwards; call it before any thread starts. Returns the mask before.
sigset_t block_closing_signals();
// Puts back the mask block_closing_signals returned.
void restore_signal_mask(const sigset_t& mask);
// Starts the thread that takes the blocked signals and calls `on_signal` for
// each, for the rest of the process's life.
void start_signal_watcher(std::function<void()> on_signal);

}  // namespace vantoli::sdl
