#include "platform/sdl/window.h"

#include "demo/program.h"
#include "platform/sdl/console.h"
#include "platform/sdl/frame_exchange.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/screen_picture.h"
#include "platform/sdl/signal_watcher.h"
#include "platform/sdl/window_machine.h"
#include "platform/sdl/x11_desktop.h"
#include "platform/sdl/x11_errors.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

namespace vantoli::sdl {

namespace {

using Clock = std::chrono::steady_clock;

constexpr Clock::duration kFramePeriod = std::chrono::microseconds(16'667);
constexpr int kIdleWaitMilliseconds = 500;  // a safety net: whatever needs the window wakes it

// The colour indices as the texture's ARGB pixels.
constexpr std::array<Uint32, 16> kArgbPalette = [] {
    std::array<Uint32, 16> argb{};
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | kPalette[i];
    return argb;
}();

constexpr const char* kTitle = "vantoli";
constexpr const char* kPausedTitle = "vantoli \u2014 paused";
// How long the title says what became of Print Screen's picture.
constexpr Clock::duration kNoticeTime = std::chrono::seconds(2);

// The window's thread: the SDL window, its events and its frames.
class Window {
public:
    Window(FrameExchange& exchange, const WindowOptions& options)
        : m_exchange(exchange)
        , m_scaling(options.scaling)
        , m_given_choice(options.given_window)
    {
    }

    bool open(std::string& error);
    void close();
    void run();

private:
    void handle(const SDL_Event& event);
    void toggle_fullscreen();
    void enter_fullscreen();
    void leave_fullscreen();
    void show_title(bool paused);
    void save_screen();
    void show_frame(bool tick);
    void upload(const Framebuffer& frame, bool whole);
    int milliseconds_until(Clock::time_point moment) const;

    bool open_own(std::string& error);
    bool open_given(std::string& error);
    void give_title_key();

    FrameExchange& m_exchange;
    Scaling m_scaling;
    std::optional<GivenWindowChoice> m_given_choice;  // set: a screensaver's window, with no keyboard
    GivenWindow m_given;
    bool m_title_key_given = false;
    Uint32 m_wake_event = 0;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    X11Desktop m_desktop;
    bool m_sdl_started = false;
    bool m_fullscreen = false;
    bool m_covering = false;             // full screen as a borderless window over the display
    SDL_Rect m_windowed{};               // where the window was before it covered the display
    std::string m_shown_title = kTitle;  // what the title bar says now
    std::string m_notice;                // a word about Print Screen's picture, in the title for a while
    Clock::time_point m_notice_until{};
    bool m_repaint = false;
    bool m_reupload = false;
    std::unique_ptr<Framebuffer> m_uploaded = std::make_unique<Framebuffer>();  // what the texture holds
};

// Opens the full-screen window, its renderer and its texture; on failure says why.
bool Window::open(std::string& error)
{
    // The real displays only: without them SDL would quietly run on an
    // invisible off-screen driver. SDL_VIDEODRIVER in the environment still wins.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland != nullptr && *wayland != '\0' ? "x11,wayland" : "x11");
    // The software renderer through shared memory: no GL threads, the cheapest present.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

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
    if (!(m_given_choice ? open_given(error) : open_own(error)))
        return false;
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (m_renderer == nullptr)
        return fail();
    // The texture in the window's own format where that is 32-bit RGB, so that
    // showing it is a plain copy rather than a conversion of every pixel.
    const Uint32 format = SDL_GetWindowPixelFormat(m_window) == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                                                       : SDL_PIXELFORMAT_ARGB8888;
    m_texture = SDL_CreateTexture(m_renderer, format, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    if (m_texture == nullptr)
        return fail();
    // Every pixel is opaque: a plain copy, not the per-pixel blend SDL gives a
    // texture with an alpha channel by default.
    SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
    m_wake_event = SDL_RegisterEvents(1);
    if (m_wake_event == static_cast<Uint32>(-1))
        return fail();
    upload(m_exchange.take_frame().frame, true);  // black until the program's first frame
    // SDL's event queue takes pushed events from any thread.
    m_exchange.connect_window([wake_event = m_wake_event] {
        SDL_Event event{};
        event.type = wake_event;
        SDL_PushEvent(&event);
    });
    return true;
}

// A window of its own, full screen.
bool Window::open_own(std::string& error)
{
    // Hidden until it has its full-screen place, so that nothing flashes.
    m_window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth, kScreenHeight,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (m_window == nullptr) {
        error = SDL_GetError();
        return false;
    }
    m_desktop = X11Desktop(m_window);
    // Below 640 x 480 the one-pixel lines break up; a smaller display gets what it has.
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m_window), &display) == 0 && display.w >= kScreenWidth &&
        display.h >= kScreenHeight)
        SDL_SetWindowMinimumSize(m_window, kScreenWidth, kScreenHeight);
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

// Closes whatever open() opened, and SDL with it.
void Window::close()
{
    m_exchange.disconnect_window();
    if (m_texture != nullptr)
        SDL_DestroyTexture(m_texture);
    if (m_renderer != nullptr)
        SDL_DestroyRenderer(m_renderer);
    if (m_given_choice)
        m_given.release(m_window);
    else if (m_window != nullptr)
        SDL_DestroyWindow(m_window);
    m_texture = nullptr;
    m_renderer = nullptr;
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

// Pumps events until the program is over; frames go out on the window's own
// 60 Hz beat while the program runs, and at once when it settles into a wait.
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
        }
        const bool idle = m_exchange.may_sleep_idle() && !m_repaint;
        int timeout = idle ? kIdleWaitMilliseconds : milliseconds_until(next_tick);
        if (!m_notice.empty())
            timeout = std::min(timeout, milliseconds_until(m_notice_until));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout) != 0) {
            do
                handle(event);
            while (SDL_PollEvent(&event) != 0);
        }
        const Clock::time_point now = Clock::now();
        const bool tick = now >= next_tick;
        if (tick) {
            next_tick += kFramePeriod;
            if (next_tick <= now)
                next_tick = now + kFramePeriod;
        }
        show_frame(tick);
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
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        m_reupload = true;
        m_repaint = true;
        break;
    case SDL_SYSWMEVENT: m_given.note(event); break;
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
            if (event.key.repeat == 0)
                toggle_fullscreen();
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
    const SavedPicture saved = save_picture(*m_uploaded, users_pictures_folder(), std::time(nullptr));
    if (saved.saved) {
        m_notice = std::string("vantoli \u2014 saved ") + saved.name;
    } else {
        std::fprintf(stderr, "vantoli: %s\n", saved.error.c_str());
        m_notice = std::string("vantoli \u2014 ") + saved.error;
    }
    m_notice_until = Clock::now() + kNoticeTime;
}

// On a tick, asks the running program for a copy of its screen; shows the
// latest copy whenever it is new.
void Window::show_frame(bool tick)
{
    if (tick)
        m_exchange.request_frame();
    const TakenFrame taken = m_exchange.take_frame();
    if (taken.is_new || m_reupload) {
        upload(taken.frame, m_reupload);
        m_reupload = false;
        m_repaint = true;
    }
    if (!m_repaint || m_given.lost())
        return;
    // Laid out for the pixels the window really has: SDL's own figure can be a
    // size it asked for and never got.
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(m_renderer, &width, &height);
    if (const auto real = m_desktop.window_size()) {
        width = std::min(width, real->width);
        height = std::min(height, real->height);
    }
    const PictureRect place = place_picture(width, height, m_scaling);
    const SDL_Rect target{place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, &target);
    SDL_RenderPresent(m_renderer);
    m_repaint = false;
}

// Colour indices into the texture through the palette: the runs of rows that
// changed since the last upload, or the whole frame. A paced demo changes a
// few rows a frame, and converting only those keeps the window's share small.
void Window::upload(const Framebuffer& frame, bool whole)
{
    const auto changed = [&](int y) {
        return whole || std::memcmp(frame.row(y).data(), m_uploaded->row(y).data(), kScreenWidth) != 0;
    };
    for (int first = 0; first < kScreenHeight; ++first) {
        if (!changed(first))
            continue;
        int end = first + 1;
        while (end < kScreenHeight && changed(end))
            ++end;
        const SDL_Rect rows{0, first, kScreenWidth, end - first};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(m_texture, &rows, &pixels, &pitch) != 0)
            return;
        for (int y = first; y < end; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(pixels) +
                                                  static_cast<std::ptrdiff_t>(y - first) * pitch);
            const auto source = frame.row(y);
            for (int x = 0; x < kScreenWidth; ++x)
                row[x] = kArgbPalette[source[static_cast<std::size_t>(x)] & 0x0F];
            std::memcpy(m_uploaded->row(y).data(), source.data(), kScreenWidth);
        }
        SDL_UnlockTexture(m_texture);
        first = end;
    }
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
    return report_outcome(exchange.outcome());
}

}  // namespace vantoli::sdl
