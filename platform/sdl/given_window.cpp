#include "platform/sdl/given_window.h"

#include "platform/command_line.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace vantoli::sdl {

namespace {

// The adopted window's id and its fate, shared with the X error handler, which
// Xlib calls on whichever thread reads the error.
std::atomic<unsigned long> watched_window{0};
std::atomic<bool> window_lost{false};
XErrorHandler next_error_handler = nullptr;  // SDL's, which ends the process

// An X error that names the adopted window ends the drawing, and so does a
// window or drawable that does not exist, whatever id the error gives: the
// only window drawn in is the adopted one, and SDL's requests about it (where
// it is on the screen, say) can name another or none. Once the window is
// lost, every error is an echo of its loss (a graphics context made for it in
// vain and then freed, say) and is taken too. Any other error goes on to the
// handler before, as it would have without this one.
int take_x_error(Display* display, XErrorEvent* error)
{
    const unsigned long watched = watched_window.load();
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (watched != 0 && (window_lost || error->resourceid == watched || gone)) {
        window_lost = true;
        return 0;
    }
    return next_error_handler != nullptr ? next_error_handler(display, error) : 0;
}

std::string hexadecimal(unsigned long id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// SDL's own X connection and the window's id on it.
bool x11_handles(SDL_Window* window, Display*& display, Window& id)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    id = info.info.x11.window;
    return true;
}

}  // namespace

std::optional<std::uint32_t> parse_window_id(std::string_view text)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // Digits only: from_chars would take a sign, and 0x only once.
    if (text.empty() || std::isxdigit(static_cast<unsigned char>(text.front())) == 0)
        return std::nullopt;
    std::uint32_t id = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    if (failure != std::errc{} || end != text.data() + text.size() || id == 0)
        return std::nullopt;
    return id;
}

std::optional<std::uint32_t> root_choice(const char* environment, std::string& error)
{
    if (environment == nullptr || *environment == '\0')
        return 0;
    // xscreensaver writes it in hexadecimal, other daemons in decimal; some add a space.
    std::string_view text = environment;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.remove_suffix(1);
    const auto id = parse_window_id(text);
    if (!id)
        error = "XSCREENSAVER_WINDOW is " + command_line::quoted(environment) + ", which names no window";
    return id;
}

SDL_Window* GivenWindow::adopt(std::uint32_t id, std::string& error)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        error = std::string("drawing into a given window needs X11, not the video driver '") +
            (driver != nullptr ? driver : "none") + "'";
        return nullptr;
    }
    // A connection of its own to learn the root window's id and to ask whether
    // the window is there, before SDL takes its attributes on trust.
    Display* probe = XOpenDisplay(nullptr);
    if (probe == nullptr) {
        error = "cannot reach the X display";
        return nullptr;
    }
    const unsigned long window = id != 0 ? id : DefaultRootWindow(probe);
    window_lost = false;
    watched_window = window;
    if (const XErrorHandler before = XSetErrorHandler(take_x_error); before != take_x_error)
        next_error_handler = before;
    XWindowAttributes attributes{};
    const bool there = XGetWindowAttributes(probe, window, &attributes) != 0 && !window_lost;
    XCloseDisplay(probe);
    if (!there) {
        error = "there is no window " + hexadecimal(window) + " on the display";
        return nullptr;
    }
    if (attributes.c_class == InputOnly) {
        error = "window " + hexadecimal(window) + " takes input only: nothing can be drawn in it";
        return nullptr;
    }

    SDL_Window* adopted = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(window)));
    Display* display = nullptr;
    Window adopted_id = 0;
    if (adopted == nullptr || !x11_handles(adopted, display, adopted_id)) {
        error = std::string("cannot draw in window ") + hexadecimal(window) + ": " + SDL_GetError();
        if (adopted != nullptr)
            SDL_DestroyWindow(adopted);
        return nullptr;
    }
    // SDL asks nothing of a window it did not make: without these it would
    // never hear that the window changed size, needs painting or is gone. Its
    // owner's own choice of events on it is the owner's, and stays.
    XSelectInput(display, adopted_id, StructureNotifyMask | ExposureMask);
    XSync(display, False);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return adopted;
}

void GivenWindow::note(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x_event = event.syswm.msg->msg.x11.event;
    if (x_event.type == DestroyNotify && x_event.xdestroywindow.window == watched_window.load())
        window_lost = true;
}

bool GivenWindow::lost() const
{
    return window_lost;
}

void GivenWindow::release(SDL_Window* window)
{
    if (window == nullptr)
        return;
    Display* display = nullptr;
    Window id = 0;
    const bool on_x11 = x11_handles(window, display, id);
    SDL_DestroyWindow(window);
    // The errors of a window that is already gone arrive now, while they are
    // still taken here, rather than at SDL_Quit's last round trip.
    if (on_x11)
        XSync(display, False);
}

}  // namespace vantoli::sdl
