#include "platform/sdl/window.h"

#include "demo/program.h"
#include "platform/sdl/surface_painter.h"
#include "platform/sdl/window_host.h"
#include "platform/sdl/x11_errors.h"
#include "platform/window/console.h"
#include "platform/window/frame_exchange.h"
#include "platform/window/signal_watcher.h"
#include "platform/window/window_machine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// What the desktop's list of screensaver inhibitors says while the full-screen globes hold the display awake.
constexpr const char* kAwakeReason = "Showing the globes full screen";

// The window's thread: the event loop and the frames it shows; its host is
// the window itself, made or handed over.
class Window {
public:
    Window(FrameExchange& exchange, const WindowOptions& options)
        : m_exchange(exchange)
        , m_options(options)
        , m_painter(options.scaling, options.filter)
    {
    }

    bool open(std::string& error);
    void close();
    void run();
    // Why the picture could not be shown, once run() gave up on it; empty otherwise.
    const std::string& failure() const { return m_painter.failure(); }

private:
    void handle(const SDL_Event& event);
    void show_frame(bool tick);
    static int milliseconds_until(Clock::time_point moment);

    FrameExchange& m_exchange;
    const WindowOptions& m_options;
    SurfacePainter m_painter;
    std::unique_ptr<WindowHost> m_host;
    Uint32 m_wake_event = 0;
    bool m_sdl_started = false;
    bool m_repaint = false;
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
    if (m_options.given_window)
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
    m_host = m_options.given_window ? open_given_window(*m_options.given_window, m_exchange, error)
                                    : open_own_window(m_options, m_exchange, m_painter, error);
    if (!m_host)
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

// Closes whatever open() opened, and SDL with it.
void Window::close()
{
    m_exchange.disconnect_window();
    m_painter.forget_surface();
    if (m_host)
        m_host->close();
    m_host.reset();
    if (m_sdl_started)
        SDL_Quit();
    m_sdl_started = false;
}

// A wait in whole milliseconds that does not wake before `moment`.
int Window::milliseconds_until(Clock::time_point moment)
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
        m_host->tend();
        if (m_host->lost())
            m_repaint = false;
        const bool waiting = m_exchange.may_sleep_idle();
        const bool served = m_exchange.program_serves_frames();
        const bool idle = (waiting || served) && !m_repaint;
        int timeout = idle ? kIdleWaitMilliseconds : milliseconds_until(next_tick);
        if (m_host->looks_on_the_beat())
            timeout = std::min(timeout, milliseconds_until(next_tick));
        if (const auto until = m_host->next_change())
            timeout = std::min(timeout, milliseconds_until(*until));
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

// One event: closing and repainting are the window's; keys and system
// messages are its host's.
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
    default:
        if (m_host->handle(event))
            m_repaint = true;
        break;
    }
}

// On a tick, asks the running program for a copy of its screen; shows what
// changed in the latest copy whenever it is new, and everything on a repaint.
void Window::show_frame(bool tick)
{
    if (tick)
        m_exchange.request_frame();
    const TakenFrame taken = m_exchange.take_frame();
    if ((!taken.is_new && !m_repaint) || m_host->lost() || !m_painter.failure().empty())
        return;
    static const Framebuffer black{};
    const Framebuffer& frame = m_host->shows_black() ? black : taken.frame;
    if (m_painter.paint(m_host->window(), m_host->desktop(), frame, m_repaint))
        m_repaint = false;
    else if (!m_painter.failure().empty())
        m_exchange.request_close();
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
