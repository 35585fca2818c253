/*
 * Passes X errors on to the earlier handler until an atomic flag tells it to drop them.
 */
#include "platform/sdl/x11_errors.h"

#include <X11/Xlib.h>

#include <atomic>

namespace vantoli::sdl {

namespace {

std::atomic<bool> g_run_over{false};
XErrorHandler g_previous = nullptr;

int handle_x_error(Display* display, XErrorEvent* error)
{
    if (g_run_over.load() || g_previous == nullptr)
        return 0;
    return g_previous(display, error);
}

}  // namespace

void watch_x_errors()
{
    g_run_over = false;
    const XErrorHandler previous = XSetErrorHandler(handle_x_error);
    // On a second call the previous handler is this one; storing it would recurse without end.
    if (previous != handle_x_error)
        g_previous = previous;
}

void ignore_x_errors()
{
    g_run_over = true;
}

}  // namespace vantoli::sdl
