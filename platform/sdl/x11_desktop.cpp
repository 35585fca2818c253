/*
 * Asks the X server directly about one SDL window and its desktop, and sets the window's titles
 * there. The constructor takes the connection and window id out of SDL. The other instance methods
 * borrow that pair and give up early when the connection is null, so an object made under another
 * video driver is harmless to call. The Enter test uses no instance and reads only the event it is
 * given.
 */
#include "platform/sdl/x11_desktop.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>

namespace vantoli::sdl {

namespace {

Display* x_display(void* display)
{
    return static_cast<Display*>(display);
}

}  // namespace

X11Desktop::X11Desktop(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL reads the caller's version from this struct before filling it in, so it must be set
    // ahead of the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    m_display = info.info.x11.display;
    m_window = info.info.x11.window;
}

// ICCCM: a running window manager owns the selection WM_Sn of its screen. EWMH:
// it lists the states it takes in the root window's _NET_SUPPORTED. Both are
// asked, since a window manager that has quit may leave the list behind.
bool X11Desktop::honours_fullscreen() const
{
    if (m_display == nullptr)
        return false;
    Display* display = x_display(m_display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, m_window, &attributes) == 0)
        return false;
    // The window's own screen, which need not be the display's default one, picks both the
    // selection and the root window: screen 0 gives WM_S0.
    const int screen = XScreenNumberOfScreen(attributes.screen);
    char selection_name[32];
    std::snprintf(selection_name, sizeof selection_name, "WM_S%d", screen);
    if (XGetSelectionOwner(display, XInternAtom(display, selection_name, False)) == None)
        return false;

    // With True an atom is looked up but not created. None means no client has ever named it on
    // this server, so no list can contain it.
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (supported == None || fullscreen == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, RootWindow(display, screen), supported, 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &remaining, &data) != Success ||
        data == nullptr)
        return false;
    bool found = false;
    // Xlib hands format 32 items over as an array of long, even where long has 64 bits. Atom is an
    // unsigned long, so count steps through whole atoms.
    if (type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = atoms[i] == fullscreen;
    }
    XFree(data);
    return found;
}

std::optional<WindowSize> X11Desktop::window_size() const
{
    if (m_display == nullptr)
        return std::nullopt;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x_display(m_display), m_window, &attributes) == 0)
        return std::nullopt;
    return WindowSize{attributes.width, attributes.height};
}

}  // namespace vantoli::sdl

namespace vantoli::sdl {

std::optional<std::array<std::uint32_t, 16>>
X11Desktop::allocate_colours(const std::array<std::uint32_t, 16>& colours) const
{
    if (m_display == nullptr)
        return std::nullopt;
    Display* display = x_display(m_display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, m_window, &attributes) == 0 || attributes.colormap == None)
        return std::nullopt;
    std::array<std::uint32_t, 16> pixels{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // 8-bit channels to X's 16-bit ones: 0xAA becomes 0xAAAA.
        XColor colour{};
        // Multiplying by 257 reaches the full range: 0xFF becomes 0xFFFF, where a shift by 8 would
        // stop at 0xFF00.
        colour.red = static_cast<unsigned short>(((colours[i] >> 16) & 0xFF) * 257);
        colour.green = static_cast<unsigned short>(((colours[i] >> 8) & 0xFF) * 257);
        colour.blue = static_cast<unsigned short>((colours[i] & 0xFF) * 257);
        colour.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(display, attributes.colormap, &colour) == 0)
            return std::nullopt;
        // XAllocColor has written the granted cell's pixel value back into the struct. Results
        // keep the order of the input, so entry i belongs to colour i.
        pixels[i] = static_cast<std::uint32_t>(colour.pixel);
    }
    return pixels;
}

bool X11Desktop::is_enter_release(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    XEvent x_event = event.syswm.msg->msg.x11.event;
    if (x_event.type != KeyRelease)
        return false;
    // Index 0 is the key's unshifted symbol, so Enter released with Shift held still counts.
    const KeySym symbol = XLookupKeysym(&x_event.xkey, 0);
    return symbol == XK_Return || symbol == XK_KP_Enter;
}

void X11Desktop::set_title(const char* title) const
{
    if (m_display == nullptr)
        return;
    Display* display = x_display(m_display);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(title);
    // Counts bytes, not characters, as format 8 below expects, and leaves out the final null. The
    // title must not be null.
    const int length = static_cast<int>(std::strlen(title));
    for (const char* property : {"_NET_WM_NAME", "WM_NAME", "_NET_WM_ICON_NAME", "WM_ICON_NAME"})
        XChangeProperty(display, m_window, XInternAtom(display, property, False), utf8, 8, PropModeReplace, bytes,
                        length);
    // Property changes wait in Xlib's output buffer; without the flush the new title could stay
    // unsent until later X traffic.
    XFlush(display);
}

}  // namespace vantoli::sdl
