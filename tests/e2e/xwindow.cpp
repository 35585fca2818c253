// vantoli-xwindow: a plain X window for the screensaver's end-to-end tests, as
// a screensaver's daemon or its preview makes one to hand to a hack.
//   vantoli-xwindow WIDTHxHEIGHT+X+Y [input-only]
// Prints the window's id (0x...) once it is mapped, then keeps it until
// killed; the window goes with the connection. Resize it with xdotool.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    unsigned width = 0;
    unsigned height = 0;
    int x = 0;
    int y = 0;
    const bool input_only = argc == 3 && std::strcmp(argv[2], "input-only") == 0;
    if ((argc != 2 && !input_only) || std::sscanf(argv[1], "%ux%u+%d+%d", &width, &height, &x, &y) != 4 || width == 0 ||
        height == 0) {
        std::fputs("usage: vantoli-xwindow WIDTHxHEIGHT+X+Y [input-only]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("vantoli-xwindow: cannot open the display\n", stderr);
        return 1;
    }
    // Grey, so that what the hack leaves unpainted shows.
    const unsigned long grey = 0x808080;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = grey;
    attributes.override_redirect = True;  // where it was asked to be, with or without a window manager
    // An input-only window has no pixels, and so no background either.
    const Window window = input_only
        ? XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, InputOnly, CopyFromParent,
                        CWOverrideRedirect, &attributes)
        : XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0, CopyFromParent, InputOutput,
                        CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
