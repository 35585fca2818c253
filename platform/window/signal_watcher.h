#pragma once

// SIGINT, SIGTERM and SIGHUP close the window like its close button: they are
// blocked in every thread and taken by a thread of their own, so no handler
// ever runs inside SDL or the program.

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

namespace vantoli::window {

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread, and so in every
// thread it starts afterwards; call it before any thread starts. Returns the
// mask before.
sigset_t block_closing_signals();
// Puts back the mask block_closing_signals returned.
void restore_signal_mask(const sigset_t& mask);
// Starts the thread that takes the blocked signals and calls `on_signal` for
// each, for the rest of the process's life. With a `last_resort`, the first
// signal also starts a countdown that ends the process with status 0 once it
// runs out, whatever `on_signal` and the rest of the process are stuck in (an
// X server that no longer answers, say).
void start_signal_watcher(std::function<void()> on_signal,
                          std::optional<std::chrono::milliseconds> last_resort = std::nullopt);

}  // namespace vantoli::window
