#include "platform/sdl/window.h"

#include "demo/program.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/x11_desktop.h"
#include "platform/sdl/x11_errors.h"
#include "platform/window/console.h"
#include "platform/window/frame_exchange.h"
#include "platform/window/layout.h"
#include "platform/window/picture_painter.h"
#include "platform/window/screen_picture.h"
#include "platform/window/signal_watcher.h"
#include "platform/window/window_machine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace vantoli::sdl {

using namespace vantoli::window;

namespace {

using Clock = std::chrono::steady_clock;

constexpr Clock::duration kFramePeriod = FrameExchange::kFramePeriod;
constexpr int kIdleWaitMilliseconds = 500;  // a safety net: whatever needs the window wakes it

constexpr const char* kTitle = "vantoli";
constexpr const char* kPausedTitle = "vantoli \u2014 paused";
// What the desktop's list of screensaver inhibitors says while the full-screen globes hold the display awake.
constexpr const char* kAwakeReason = "Showing the globes full screen";
// How long the title says what became of Print Screen's picture.
constexpr Clock::duration kNoticeTime = std::chrono::seconds(2);

// The window's thread: the SDL window, its events and its frames.
class Window {
public:
    Window(FrameExchange& exchange, const WindowOptions& options)
        : m_exchange(exchange)
        , m_given_choice(options.given_window)
        , m_scaling(options.scaling)
        , m_filter(options.filter)
        , m_windowed_at_start(options.windowed)
        , m_scale(options.scale)
    {
    }

    bool open(std::string& error);
    void close();
    void run();
    // Why the picture could not be shown, once run() gave up on it; empty otherwise.
    const std::string& failure() const { return m_failure; }

private:
    bool open_own(std::string& error);
    bool open_given(std::string& error);
    void give_title_key();

    void handle(const SDL_Event& event);
    void toggle_fullscreen();
    void enter_fullscreen();
    void leave_fullscreen();
    void show_title(bool paused);
    void save_screen();
    void show_frame(bool tick);
    bool paint(const Framebuffer& frame, bool whole);
    bool paint_through_renderer(const Framebuffer& frame, bool whole);
    void copy_colour_map_places(const SDL_Rect& area, SDL_Surface* surface);
    void hold_display_awake(bool awake);
    SDL_Rect windowed_place();
    int milliseconds_until(Clock::time_point moment) const;

    FrameExchange& m_exchange;
    std::optional<GivenWindowChoice> m_given_choice;  // set: a screensaver's window, with no keyboard
    GivenWindow m_given;
    bool m_title_key_given = false;
    Scaling m_scaling;
    Filter m_filter;
    bool m_windowed_at_start;
    int m_scale;
    Uint32 m_wake_event = 0;
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_surface = nullptr;       // the window's surface the painter last laid out for
    std::optional<WindowSize> m_real_size;  // the window's size on the X server at the last repaint
    SDL_Surface* m_shadow = nullptr;        // 32-bit pixels for a window surface of another depth
    PicturePainter m_painter;
    std::array<SDL_Rect, PicturePainter::kMaxRectangles> m_shown_rectangles{};
    X11Desktop m_desktop;
    bool m_sdl_started = false;
    bool m_fullscreen = false;
    bool m_covering = false;             // full screen as a borderless window over the display
    bool m_enter_released = false;       // the X server released Enter since its last press
    SDL_Rect m_windowed{};               // where the window was before it covered the display
    std::string m_shown_title = kTitle;  // what the title bar says now
    std::string m_notice;                // a word about Print Screen's picture, in the title for a while
    Clock::time_point m_notice_until{};
    bool m_repaint = false;
    bool m_holding_awake = false;        // the screensaver and the display's sleep are held off
    bool m_surface_refused = false;      // the window has no surface for its visual: the renderer's way
    SDL_Renderer* m_renderer = nullptr;  // ... which draws m_shadow through m_texture
    SDL_Texture* m_texture = nullptr;
    std::optional<std::array<std::uint32_t, 16>> m_mapped_colours;  // the colours' places in a colour map
    std::string m_failure;                                          // no way to the screen: why
};

// With no session bus, libdbus would start one for SDL (dbus-launch and a
// dbus-daemon tied to the display), which outlives the program. Where the
// environment names no bus and the user's bus socket is absent, the address is
// set to "disabled:", which names no bus: libdbus cannot connect to it and
// starts nothing.
void keep_dbus_from_starting_a_bus()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        struct stat socket_status {};
        if (::stat((std::string(runtime) + "/bus").c_str(), &socket_status) == 0 && S_ISSOCK(socket_status.st_mode))
            return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// Opens the window, full screen or at its windowed size; on failure says why.
bool Window::open(std::string& error)
{
    // The real displays only: without them SDL would quietly run on an
    // invisible off-screen driver. SDL_VIDEODRIVER in the environment still wins.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland != nullptr && *wayland != '\0' ? "x11,wayland" : "x11");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL holds the screensaver off from SDL_Init on unless told otherwise. A
    // screensaver must never do so, and the window does it itself, only while
    // the globes run full screen, under its own name.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, kTitle);
    SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, kAwakeReason);
    keep_dbus_from_starting_a_bus();

    // A given window is an X11 window: no other driver is tried.
    if (m_given_choice)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");

    const auto fail = [&error] {
        error = SDL_GetError();
        return false;
    };
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return fail();
    m_sdl_started = true;
    // On X the window's surface goes to the server through shared memory, the
    // cheapest way, rather than through a GL texture of the whole window.
    // Other drivers have no surface of their own and get SDL's texture.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!(m_given_choice ? open_given(error) : open_own(error)))
        return false;
    m_wake_event = SDL_RegisterEvents(1);
    if (m_wake_event == static_cast<Uint32>(-1))
        return fail();
    m_repaint = true;  // black until the program's first frame
    // SDL's event queue takes pushed events from any thread.
    m_exchange.connect_window([wake_event = m_wake_event] {
        SDL_Event event{};
        event.type = wake_event;
        SDL_PushEvent(&event);
    });
    return true;
}

// A window of its own, full screen or at its windowed size.
bool Window::open_own(std::string& error)
{
    // Hidden until it has its place, so that nothing flashes.
    m_window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth, kScreenHeight,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (m_window == nullptr) {
        error = SDL_GetError();
        return false;
    }
    m_desktop = X11Desktop(m_window);
    // The X server's own key events, for the releases SDL drops.
    if (m_desktop.on_x11())
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // Below 640 x 480 the one-pixel lines break up; a smaller display gets what it has.
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m_window), &display) == 0 && display.w >= kScreenWidth &&
        display.h >= kScreenHeight)
        SDL_SetWindowMinimumSize(m_window, kScreenWidth, kScreenHeight);
    const SDL_Rect windowed = windowed_place();
    SDL_SetWindowSize(m_window, windowed.w, windowed.h);
    SDL_SetWindowPosition(m_window, windowed.x, windowed.y);
    // A Wayland compositor takes no place from a client and places a window
    // when its first frame arrives: one that is full screen from its first
    // frame comes back where the full screen was, its title bar above the
    // output. One black frame as a window first has it placed as any new
    // window is, and Alt+Enter brings it back there.
    if (!m_windowed_at_start && !m_desktop.on_x11()) {
        SDL_ShowWindow(m_window);
        if (SDL_Surface* surface = SDL_GetWindowSurface(m_window); surface != nullptr) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(m_window);
        }
        SDL_PumpEvents();
        enter_fullscreen();
        return true;
    }
    if (m_windowed_at_start)
        leave_fullscreen();
    else
        enter_fullscreen();
    SDL_ShowWindow(m_window);
    return true;
}

// A screensaver's window: --window-id's, or for --root XSCREENSAVER_WINDOW's
// or the root window. Its owner sizes it, names it and keeps its keys.
bool Window::open_given(std::string& error)
{
    std::uint32_t id = m_given_choice->id;
    if (m_given_choice->root) {
        const auto chosen = root_choice(std::getenv("XSCREENSAVER_WINDOW"), error);
        if (!chosen)
            return false;
        id = *chosen;
    }
    m_window = m_given.adopt(id, error);
    if (m_window == nullptr)
        return false;
    m_desktop = X11Desktop(m_window);
    return true;
}

// Nobody types at a screensaver: the title screen gets its key from the
// machine the moment it waits for one, once its picture has gone out.
void Window::give_title_key()
{
    if (m_title_key_given || !m_exchange.may_sleep_idle())
        return;
    m_title_key_given = true;
    if (const auto space = translate_key_down(SDL_SCANCODE_SPACE, SDLK_SPACE, 0))
        m_exchange.press(*space);
}

// The window's size and place out of full screen: the largest whole multiple
// of the picture within 90 % of the desktop's usable area (without the
// panels a window manager reserves), or the multiple asked for where it fits;
// centred in that area.
SDL_Rect Window::windowed_place()
{
    SDL_Rect usable{};
    const int display = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        usable = {0, 0, kScreenWidth, kScreenHeight};
    const WindowFit fit = fit_window(usable.w, usable.h, m_scale);
    if (fit.clamped) {
        std::fprintf(stderr, "vantoli: --scale %d does not fit the screen: the window is %dx%d, %d times 640x480\n",
                     m_scale, fit.width, fit.height, fit.scale);
        m_scale = fit.scale;  // said once
    }
    return {usable.x + (usable.w - fit.width) / 2, usable.y + (usable.h - fit.height) / 2, fit.width, fit.height};
}

// Closes whatever open() opened, and SDL with it.
void Window::close()
{
    m_exchange.disconnect_window();
    if (m_texture != nullptr)
        SDL_DestroyTexture(m_texture);
    m_texture = nullptr;
    if (m_renderer != nullptr)
        SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
    if (m_shadow != nullptr)
        SDL_FreeSurface(m_shadow);
    m_shadow = nullptr;
    m_surface = nullptr;
    if (m_given_choice)
        m_given.release(m_window);
    else if (m_window != nullptr)
        SDL_DestroyWindow(m_window);
    m_window = nullptr;
    if (m_sdl_started)
        SDL_Quit();
    m_sdl_started = false;
}

// A wait in whole milliseconds that does not wake before `moment`.
int Window::milliseconds_until(Clock::time_point moment) const
{
    const auto left = moment - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Pumps events until the program is over. Frames go out on the window's own
// 60 Hz beat while the program runs at full speed; a paced program hands them
// over from its rests, and one that waits, at once.
void Window::run()
{
    Clock::time_point next_tick = Clock::now();
    for (;;) {
        if (m_exchange.program_done())
            return;
        if (m_given_choice) {
            // A lost window is an end like a close, with nothing more drawn.
            if (m_given.lost()) {
                m_exchange.request_close();
                m_repaint = false;
            }
            give_title_key();
        } else {
            show_title(m_exchange.program_paused());
            hold_display_awake(m_fullscreen && m_exchange.program_running_past_first_wait());
        }
        const bool waiting = m_exchange.may_sleep_idle();
        const bool served = m_exchange.program_serves_frames();
        const bool idle = (waiting || served) && !m_repaint;
        int timeout = idle ? kIdleWaitMilliseconds : milliseconds_until(next_tick);
        // The program's wake-up never reaches a window that SDL did not make,
        // so a given window looks for handed-over frames on the beat.
        if (m_given_choice)
            timeout = std::min(timeout, milliseconds_until(next_tick));
        if (!m_notice.empty())
            timeout = std::min(timeout, milliseconds_until(m_notice_until));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout) != 0) {
            do
                handle(event);
            while (SDL_PollEvent(&event) != 0);
        }
        const Clock::time_point now = Clock::now();
        // The beat runs in either case, so that a repaint that must wait for
        // the window's surface is tried again once a frame, not in a spin.
        const bool tick = now >= next_tick;
        if (tick) {
            next_tick += kFramePeriod;
            if (next_tick <= now)
                next_tick = now + kFramePeriod;
        }
        show_frame(tick && !served);
    }
}

// One event: closing, repainting, keys for the program, Alt+Enter for the window.
void Window::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: m_exchange.request_close(); break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: m_exchange.request_close(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: m_repaint = true; break;
        default: break;
        }
        break;
    case SDL_SYSWMEVENT:
        if (m_given_choice)
            m_given.note(event);
        else if (m_desktop.is_enter_release(event))
            m_enter_released = true;
        break;
    case SDL_KEYDOWN: {
        if (m_given_choice)
            break;  // a screensaver's keys are its daemon's: none reaches the program
        const SDL_Keysym& keysym = event.key.keysym;
        // The machine's own key, as on a PC, where Print Screen gives the program nothing.
        if (keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
            if (event.key.repeat == 0)
                save_screen();
            break;
        }
        if (is_fullscreen_toggle(keysym.scancode, keysym.mod)) {
            // SDL takes a release and a press of the same moment for the
            // server's key repeat and drops the release; the server's own
            // release says it was a new press, however fast it came.
            if (event.key.repeat == 0 || m_enter_released)
                toggle_fullscreen();
            m_enter_released = false;
            break;
        }
        if (const auto key = translate_key_down(keysym.scancode, keysym.sym, keysym.mod))
            m_exchange.press(*key);
        break;
    }
    case SDL_TEXTINPUT: {
        if (m_given_choice)
            break;
        const TypedKeys typed = translate_text(event.text.text);
        for (std::size_t i = 0; i < typed.count; ++i)
            m_exchange.press(typed.keys[i]);
        break;
    }
    default: break;
    }
}

// As a video player does while it plays: the desktop's screensaver and the
// display's sleep wait while the globes run full screen, and only then.
void Window::hold_display_awake(bool awake)
{
    if (awake == m_holding_awake)
        return;
    m_holding_awake = awake;
    if (awake)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

// Alt+Enter: full screen or a resizable window.
void Window::toggle_fullscreen()
{
    if (m_fullscreen)
        leave_fullscreen();
    else
        enter_fullscreen();
    m_repaint = true;
}

// Full screen on the desktop, with no change of video mode. Where no window
// manager takes the request (a bare X server), the window covers the display
// itself, borderless.
void Window::enter_fullscreen()
{
    m_fullscreen = true;
    SDL_ShowCursor(SDL_DISABLE);
    if (!m_desktop.on_x11() || m_desktop.honours_fullscreen()) {
        m_covering = false;
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m_window), &display) != 0)
        return;
    m_covering = true;
    SDL_GetWindowPosition(m_window, &m_windowed.x, &m_windowed.y);
    SDL_GetWindowSize(m_window, &m_windowed.w, &m_windowed.h);
    SDL_SetWindowBordered(m_window, SDL_FALSE);
    SDL_SetWindowPosition(m_window, display.x, display.y);
    SDL_SetWindowSize(m_window, display.w, display.h);
    SDL_RaiseWindow(m_window);
}

// Back to the window it was before full screen.
void Window::leave_fullscreen()
{
    m_fullscreen = false;
    SDL_ShowCursor(SDL_ENABLE);
    if (!m_covering) {
        SDL_SetWindowFullscreen(m_window, 0);
        return;
    }
    m_covering = false;
    SDL_SetWindowBordered(m_window, SDL_TRUE);
    SDL_SetWindowSize(m_window, m_windowed.w, m_windowed.h);
    SDL_SetWindowPosition(m_window, m_windowed.x, m_windowed.y);
}

// "vantoli", or "vantoli — paused" while F2's pause waits for its key; for
// two seconds after Print Screen, what became of its picture.
void Window::show_title(bool paused)
{
    if (!m_notice.empty() && Clock::now() >= m_notice_until)
        m_notice.clear();
    const std::string title = !m_notice.empty() ? m_notice : paused ? kPausedTitle : kTitle;
    if (title == m_shown_title)
        return;
    m_shown_title = title;
    SDL_SetWindowTitle(m_window, title.c_str());
    m_desktop.set_title(title.c_str());
}

// Print Screen: the screen as the window shows it, as a PNG in the user's
// Pictures folder; a failure is one line on stderr and in the title, and the
// demo goes on either way.
void Window::save_screen()
{
    const SavedPicture saved = save_picture(m_painter.painted(), users_pictures_folder(), std::time(nullptr));
    if (saved.saved) {
        m_notice = std::string("vantoli \u2014 saved ") + saved.name;
    } else {
        std::fprintf(stderr, "vantoli: %s\n", saved.error.c_str());
        m_notice = std::string("vantoli \u2014 ") + saved.error;
    }
    m_notice_until = Clock::now() + kNoticeTime;
}

// On a tick, asks the running program for a copy of its screen; shows what
// changed in the latest copy whenever it is new, and everything on a repaint.
void Window::show_frame(bool tick)
{
    if (tick)
        m_exchange.request_frame();
    const TakenFrame taken = m_exchange.take_frame();
    if ((!taken.is_new && !m_repaint) || m_given.lost() || !m_failure.empty())
        return;
    // A screensaver opens on black: its title screen, with its call for a key,
    // is never shown. The next new frame after the machine's key is past the
    // title, since the steps before the sky's clearing change no pixel.
    static const Framebuffer black{};
    const bool before_the_sky = m_given_choice && !m_title_key_given;
    if (paint(before_the_sky ? black : taken.frame, m_repaint))
        m_repaint = false;
}

// Scales the frame into the window's surface, all of it or what changed since
// the last paint, and hands the display only the rectangles painted. False
// when the window has no surface to paint.
bool Window::paint(const Framebuffer& frame, bool whole)
{
    if (m_surface_refused)
        return paint_through_renderer(frame, whole);
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (surface == nullptr) {
        // A visual whose pixels SDL cannot lay out (depth 30 or 8, say) has no
        // surface at all: the renderer's way, which converts on its own.
        // SDL gives no code, only its words, for that refusal (an adopted
        // window's format is the display's, known or not).
        if (SDL_GetWindowPixelFormat(m_window) != SDL_PIXELFORMAT_UNKNOWN &&
            std::strstr(SDL_GetError(), "pixel format") == nullptr)
            return false;
        m_surface_refused = true;
        m_surface = nullptr;
        return paint_through_renderer(frame, true);
    }
    // A colour-mapped visual's pixels are whatever its colour map holds, which
    // SDL leaves alone: the sixteen colours are allocated in the window's map,
    // and its pixels are their places there, one byte each.
    const bool colour_mapped = surface->format->palette != nullptr;
    if (colour_mapped && !m_mapped_colours) {
        if (surface->format->BytesPerPixel == 1)
            m_mapped_colours = m_desktop.allocate_colours(kPalette);
        if (!m_mapped_colours) {
            m_failure = "the screen's " + std::to_string(surface->format->BitsPerPixel) +
                "-bit colour map has no room for the sixteen colours";
            m_exchange.request_close();
            return false;
        }
    }
    // Laid out for the pixels the window really has: SDL's own figure can be a
    // size it asked for and never got. Asked of the server (a round trip) only
    // when the window may have changed: a change of size comes with a repaint.
    if (whole || surface != m_surface) {
        m_real_size = m_desktop.window_size();
    }
    int width = surface->w;
    int height = surface->h;
    if (m_real_size) {
        width = std::min(width, m_real_size->width);
        height = std::min(height, m_real_size->height);
    }
    const PictureRect place = place_picture(width, height, m_scaling);
    if (surface != m_surface || !m_painter.laid_out_for(width, height, place)) {
        m_surface = surface;
        if (m_shadow != nullptr)
            SDL_FreeSurface(m_shadow);
        m_shadow = nullptr;
        // A surface of another depth gets 32-bit pixels to paint, copied over.
        if (surface->format->BytesPerPixel != 4) {
            m_shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
            if (m_shadow == nullptr)
                return false;
        }
        const SDL_PixelFormat* format = (m_shadow != nullptr ? m_shadow : surface)->format;
        TargetPalette colours{};
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = SDL_MapRGB(format, static_cast<Uint8>(kPalette[i] >> 16), static_cast<Uint8>(kPalette[i] >> 8),
                                    static_cast<Uint8>(kPalette[i]));
        // Places in a colour map cannot be blended: those pixels scale nearest-neighbour.
        if (colour_mapped)
            colours = *m_mapped_colours;
        m_painter.lay_out(width, height, place, colour_mapped ? Filter::nearest : m_filter, colours);
        whole = true;
    }
    SDL_Surface* canvas = m_shadow != nullptr ? m_shadow : surface;
    const PixelTarget target{static_cast<std::uint32_t*>(canvas->pixels), canvas->pitch / 4, canvas->w, canvas->h};
    const auto painted = whole ? m_painter.paint_all(frame, target) : m_painter.paint_changes(frame, target);
    if (painted.empty())
        return true;
    for (std::size_t i = 0; i < painted.size(); ++i) {
        m_shown_rectangles[i] = {painted[i].x, painted[i].y, painted[i].width, painted[i].height};
        if (colour_mapped)
            copy_colour_map_places(m_shown_rectangles[i], surface);
        else if (m_shadow != nullptr)
            SDL_BlitSurface(m_shadow, &m_shown_rectangles[i], surface, &m_shown_rectangles[i]);
    }
    SDL_UpdateWindowSurfaceRects(m_window, m_shown_rectangles.data(), static_cast<int>(painted.size()));
    return true;
}

// A rectangle of the shadow's colour-map places, one in each 32-bit pixel,
// into the one-byte pixels of the window's surface.
void Window::copy_colour_map_places(const SDL_Rect& area, SDL_Surface* surface)
{
    for (int y = area.y; y < area.y + area.h; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(m_shadow->pixels) +
                                                                  y * m_shadow->pitch) +
            area.x;
        auto* to = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + area.x;
        for (int x = 0; x < area.w; ++x)
            to[x] = static_cast<std::uint8_t>(from[x]);
    }
}

// The renderer's way to the screen: the painter paints 32-bit pixels into a
// surface of the output's size, the rectangles painted go to a streaming
// texture of that size, and the texture is drawn whole. Where even this is
// refused, the picture cannot be shown: the run ends with why.
bool Window::paint_through_renderer(const Framebuffer& frame, bool whole)
{
    const auto give_up = [this](const char* what) {
        m_failure = std::string(what) + ": " + SDL_GetError();
        m_exchange.request_close();
        return false;
    };
    if (m_renderer == nullptr) {
        m_renderer = SDL_CreateRenderer(m_window, -1, 0);
        if (m_renderer == nullptr)
            return give_up("the window has no surface and no renderer");
    }
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &width, &height) != 0)
        return give_up("the renderer has no size");
    if (width <= 0 || height <= 0)
        return false;
    const PictureRect place = place_picture(width, height, m_scaling);
    if (m_shadow == nullptr || m_shadow->w != width || m_shadow->h != height ||
        !m_painter.laid_out_for(width, height, place)) {
        if (m_texture != nullptr)
            SDL_DestroyTexture(m_texture);
        if (m_shadow != nullptr)
            SDL_FreeSurface(m_shadow);
        m_shadow = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (m_shadow == nullptr || m_texture == nullptr)
            return give_up("no texture for the picture");
        TargetPalette colours{};
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = SDL_MapRGB(m_shadow->format, static_cast<Uint8>(kPalette[i] >> 16),
                                    static_cast<Uint8>(kPalette[i] >> 8), static_cast<Uint8>(kPalette[i]));
        m_painter.lay_out(width, height, place, m_filter, colours);
        whole = true;
    }
    const PixelTarget target{static_cast<std::uint32_t*>(m_shadow->pixels), m_shadow->pitch / 4, width, height};
    const auto painted = whole ? m_painter.paint_all(frame, target) : m_painter.paint_changes(frame, target);
    if (painted.empty() && !whole)
        return true;
    for (const auto& rectangle : painted) {
        const SDL_Rect area{rectangle.x, rectangle.y, rectangle.width, rectangle.height};
        const auto* pixels = static_cast<const std::uint8_t*>(m_shadow->pixels) + area.y * m_shadow->pitch + area.x * 4;
        SDL_UpdateTexture(m_texture, &area, pixels, m_shadow->pitch);
    }
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
    return true;
}

}  // namespace

int run_in_window(const WindowOptions& options)
{
    const sigset_t previous_mask = block_closing_signals();

    // Neither is ever destroyed: the program's thread may still use them while
    // Xlib's exit() runs on a lost X connection. Held by static references, so
    // that a leak checker still finds them at the exit.
    static FrameExchange& exchange = *new FrameExchange;
    static Machine& machine = *new WindowMachine(exchange, options.speed, options.clock);

    Window window(exchange, options);
    std::string error;
    watch_x_errors();
    if (!window.open(error)) {
        window.close();
        restore_signal_mask(previous_mask);
        // A screensaver has no one at a terminal to read a second line.
        if (options.given_window) {
            std::fprintf(stderr, "vantoli: cannot draw in the screensaver's window: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "Illegal function call in set_screen_mode: %s\n", error.c_str());
        std::fputs("Hit any key to return to system\n", stderr);
        wait_for_terminal_key();
        return 1;
    }
    // A last resort: an X server that stops answering would keep the close from finishing.
    start_signal_watcher([] { exchange.request_close(); }, std::chrono::milliseconds(1500));

    std::thread program(
        [] { run_program_thread([](Machine& on) { run_program(on, demo::start_program); }, machine, exchange); });
    // Starting the services clears the keyboard: take no key before that.
    exchange.wait_started();
    window.run();
    // No more wake-ups for a window that is going away; and what is left of it
    // goes now: an X error is no longer the run's.
    exchange.disconnect_window();
    ignore_x_errors();
    program.join();
    window.close();
    if (!window.failure().empty()) {
        std::fprintf(stderr, "vantoli: cannot show the picture on this screen: %s\n", window.failure().c_str());
        return 1;
    }
    return report_outcome(exchange.outcome());
}

}  // namespace vantoli::sdl
