// vantoli-xprobe: small X client jobs for the window's end-to-end tests.
//   vantoli-xprobe close WINDOW          ask WINDOW to close (WM_DELETE_WINDOW), as a close button does
//   vantoli-xprobe wait-drawn MS         wait until the screen shows anything but black
//   vantoli-xprobe key-latency KEY MS    type KEY with xdotool; print the time until the screen changes

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int fail(const std::string& message)
{
    std::fprintf(stderr, "vantoli-xprobe: %s\n", message.c_str());
    return 2;
}

// The root window's pixels, row by row, 32 bits each.
bool grab(Display* display, std::vector<unsigned long>& pixels)
{
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    pixels.resize(static_cast<std::size_t>(attributes.width) * static_cast<std::size_t>(attributes.height));
    std::size_t at = 0;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            pixels[at++] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
}

// Elapsed time in milliseconds.
double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sends WM_DELETE_WINDOW, the message a window manager's close button sends.
int close_window(Display* display, const char* window_text)
{
    const Window window = std::strtoul(window_text, nullptr, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0)
        return fail("cannot send to that window");
    XSync(display, False);
    return 0;
}

// Polls the screen every millisecond until some pixel is not black.
int wait_drawn(Display* display, double timeout)
{
    const Clock::time_point start = Clock::now();
    std::vector<unsigned long> pixels;
    while (milliseconds_since(start) < timeout) {
        if (grab(display, pixels))
            for (unsigned long pixel : pixels)
                if (pixel != 0)
                    return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fail("the screen stayed black");
}

// Types KEY and polls the screen until it differs from its state before.
int key_latency(Display* display, const char* key, double timeout)
{
    std::vector<unsigned long> before, now;
    if (!grab(display, before))
        return fail("cannot read the screen");
    const Clock::time_point start = Clock::now();
    const pid_t typist = fork();
    if (typist == 0) {
        execlp("xdotool", "xdotool", "key", key, static_cast<char*>(nullptr));
        _exit(127);
    }
    while (milliseconds_since(start) < timeout) {
        if (grab(display, now) && now != before) {
            std::printf("latency_ms=%.1f\n", milliseconds_since(start));
            waitpid(typist, nullptr, 0);
            return 0;
        }
    }
    waitpid(typist, nullptr, 0);
    return fail("the screen did not change");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return fail("usage: vantoli-xprobe close WINDOW | wait-drawn MS | key-latency KEY MS");
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return fail("cannot open the display");
    const std::string job = argv[1];
    if (job == "close")
        return close_window(display, argv[2]);
    if (job == "wait-drawn")
        return wait_drawn(display, std::atof(argv[2]));
    if (job == "key-latency" && argc >= 4)
        return key_latency(display, argv[2], std::atof(argv[3]));
    return fail("unknown job '" + job + "'");
}
