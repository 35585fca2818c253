#pragma once

// Xlib's errors at the window's end. Xlib's default handler prints an error
// and exits with status 1, and SDL hands every error on to the handler that
// was there before it. At the end a wake-up that SDL sent to the window from
// another thread, over a connection of its own, can reach the server after the
// window is gone, and its error is read only when SDL closes that connection:
// a clean end would turn into status 1.

namespace vantoli::sdl {

// Before SDL opens its connections: X errors go to the handler that was there
// (Xlib's default: the message and exit status 1) until the run is over.
void watch_x_errors();

// The run is over and its window is going away: X errors from now on are
// ignored. Any thread.
void ignore_x_errors();

}  // namespace vantoli::sdl
