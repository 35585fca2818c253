#include "platform/sdl/window.h"

#include "demo/program.h"
#include "platform/sdl/clock.h"
#include "platform/sdl/console.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/x11_desktop.h"
#include "services/display.h"
#include "services/keyboard_events.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

namespace vantoli::sdl {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kFrameAttention = 1u << 8;  // the window wants a copy of the screen
constexpr std::uint32_t kCloseAttention = 1u << 9;  // the window is closing: end the program
constexpr Clock::duration kFramePeriod = std::chrono::microseconds(16'667);
constexpr Clock::duration kCopyPatience = std::chrono::milliseconds(5);
constexpr int kIdleWaitMilliseconds = 500;  // a safety net: whatever needs the window wakes it

// What the window's thread and the program's thread share, under `mutex`.
struct Shared {
    std::mutex mutex;
    std::condition_variable input;   // wakes the program's wait for a key
    std::condition_variable copied;  // wakes the window's wait for a frame
    Framebuffer frame;
    std::uint64_t frame_number = 0;                    // counts the copies that changed `frame`
    std::uint64_t copied_version = ~std::uint64_t{0};  // screen_version() of `frame`
    std::uint64_t requests = 0;
    std::uint64_t answers = 0;
    bool program_started = false;  // the services are attached: keys go to this run
    bool program_waiting = false;
    bool window_idle = false;  // the window sleeps until an event arrives
    bool window_open = false;  // SDL's event queue takes pushed events
    bool close_requested = false;
    bool program_done = false;
    const char* stop_message = nullptr;
    std::exception_ptr failure;
    Uint32 wake_event = 0;
};

// Allocated once and never destroyed: Xlib ends the process with exit() when
// the X connection breaks, and destroying a condition variable that the
// program's thread waits on would hang that exit.
Shared& shared = *new Shared;

// Wakes the window's event wait. Called with shared.mutex held.
void wake_window()
{
    if (!shared.window_open)
        return;
    SDL_Event event{};
    event.type = shared.wake_event;
    SDL_PushEvent(&event);
}

// Ends the program at its next step or wait. Thread-safe.
void request_close()
{
    std::lock_guard lock(shared.mutex);
    shared.close_requested = true;
    raise_attention(kCloseAttention);
    shared.input.notify_one();
    wake_window();
}

// Copies the screen for the window if it changed since the last copy. Runs on
// the program's thread between two steps, with shared.mutex held.
bool copy_screen()
{
    const std::uint64_t version = screen_version();
    if (version == shared.copied_version)
        return false;
    shared.frame = screen();
    shared.copied_version = version;
    ++shared.frame_number;
    return true;
}

// The program's side of the window: the clock, frame copies and the sleep
// while it waits for a key.
class WindowMachine final : public Machine {
public:
    void start() override;
    std::int32_t hundredths_since_midnight() override;
    void wait_for_input() override;
    void attend(std::uint32_t bits) override;
};

void WindowMachine::start()
{
    std::lock_guard lock(shared.mutex);
    shared.program_started = true;
    shared.copied.notify_one();
}

std::int32_t WindowMachine::hundredths_since_midnight()
{
    return local_hundredths_since_midnight();
}

void WindowMachine::attend(std::uint32_t bits)
{
    std::lock_guard lock(shared.mutex);
    if (shared.close_requested)
        throw ProgramEnd{};
    if ((bits & kFrameAttention) != 0) {
        copy_screen();
        shared.answers = shared.requests;
        shared.copied.notify_one();
    }
}

void WindowMachine::wait_for_input()
{
    std::unique_lock lock(shared.mutex);
    // The screen is whole between two steps: show it at once, since no frame
    // is asked for while the program sleeps.
    if (copy_screen())
        wake_window();
    shared.answers = shared.requests;
    shared.program_waiting = true;
    shared.copied.notify_one();
    shared.input.wait(lock, [] { return shared.close_requested || input_waiting(); });
    shared.program_waiting = false;
    if (shared.window_idle) {
        shared.window_idle = false;
        wake_window();
    }
    if (shared.close_requested)
        throw ProgramEnd{};
}

// Runs the program on its own thread and tells the window when it is over.
void run_program_thread(Machine& machine)
{
    const char* stop_message = nullptr;
    std::exception_ptr failure;
    try {
        demo::run_program(machine);
    } catch (const ProgramStop& stop) {
        stop_message = stop.message;
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(shared.mutex);
    shared.stop_message = stop_message;
    shared.failure = failure;
    shared.program_done = true;
    shared.copied.notify_one();
    wake_window();
}

// SIGINT and SIGTERM close the window like its close button: they are blocked
// in every thread and taken by a thread of their own.
sigset_t closing_signals()
{
    sigset_t signals{};
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

void start_signal_watcher()
{
    std::thread([] {
        const sigset_t signals = closing_signals();
        for (;;) {
            int signal = 0;
            if (::sigwait(&signals, &signal) == 0)
                request_close();
        }
    }).detach();
}

// The colour indices as the texture's ARGB pixels.
constexpr std::array<Uint32, 16> kArgbPalette = [] {
    std::array<Uint32, 16> argb{};
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | kPalette[i];
    return argb;
}();

// The window's thread: the SDL window, its events and its frames.
class Window {
public:
    explicit Window(const WindowOptions& options)
        : m_scaling(options.scaling)
    {
    }
    bool open(std::string& error);
    void close();
    void run();

private:
    void handle(const SDL_Event& event);
    void press(Key key);
    void toggle_fullscreen();
    void enter_fullscreen();
    void leave_fullscreen();
    void show_title(bool paused);
    void show_frame(bool tick);
    void upload(const Framebuffer& frame);
    int milliseconds_until(Clock::time_point moment) const;

    Scaling m_scaling;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    X11Desktop m_desktop;
    bool m_sdl_started = false;
    bool m_fullscreen = false;
    bool m_covering = false;  // full screen as a borderless window over the display
    SDL_Rect m_windowed{};    // where the window was before it covered the display
    bool m_paused_title = false;
    bool m_repaint = false;
    bool m_reupload = false;
    std::uint64_t m_shown_frame = 0;
};

constexpr const char* kTitle = "vantoli";
constexpr const char* kPausedTitle = "vantoli \u2014 paused";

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

    const auto fail = [&error] {
        error = SDL_GetError();
        return false;
    };
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return fail();
    m_sdl_started = true;
    // Hidden until it has its full-screen place, so that nothing flashes.
    m_window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth, kScreenHeight,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (m_window == nullptr)
        return fail();
    m_desktop = X11Desktop(m_window);
    // Below 640 x 480 the one-pixel lines break up; a smaller display gets what it has.
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m_window), &display) == 0 && display.w >= kScreenWidth &&
        display.h >= kScreenHeight)
        SDL_SetWindowMinimumSize(m_window, kScreenWidth, kScreenHeight);
    enter_fullscreen();
    SDL_ShowWindow(m_window);
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (m_renderer == nullptr)
        return fail();
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                  kScreenHeight);
    if (m_texture == nullptr)
        return fail();
    shared.wake_event = SDL_RegisterEvents(1);
    if (shared.wake_event == static_cast<Uint32>(-1))
        return fail();
    upload(shared.frame);  // black until the program's first frame
    return true;
}

// Closes whatever open() opened, and SDL with it.
void Window::close()
{
    if (m_texture != nullptr)
        SDL_DestroyTexture(m_texture);
    if (m_renderer != nullptr)
        SDL_DestroyRenderer(m_renderer);
    if (m_window != nullptr)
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
        int timeout = 0;
        bool paused = false;
        {
            std::lock_guard lock(shared.mutex);
            if (shared.program_done)
                return;
            const bool idle = shared.program_waiting && shared.frame_number == m_shown_frame && !m_repaint;
            shared.window_idle = idle;
            timeout = idle ? kIdleWaitMilliseconds : milliseconds_until(next_tick);
            paused = shared.program_waiting && running_handler() == TrapKey::F2;
        }
        show_title(paused);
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
    case SDL_QUIT: request_close(); break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: request_close(); break;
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
    case SDL_KEYDOWN: {
        const SDL_Keysym& keysym = event.key.keysym;
        if (is_fullscreen_toggle(keysym.scancode, keysym.mod)) {
            if (event.key.repeat == 0)
                toggle_fullscreen();
            break;
        }
        if (const auto key = translate_key_down(keysym.scancode, keysym.sym, keysym.mod))
            press(*key);
        break;
    }
    case SDL_TEXTINPUT: {
        const TypedKeys typed = translate_text(event.text.text);
        for (std::size_t i = 0; i < typed.count; ++i)
            press(typed.keys[i]);
        break;
    }
    default: break;
    }
}

// Hands a key to the services the moment it comes and wakes a waiting program.
void Window::press(Key key)
{
    press_key(key);
    std::lock_guard lock(shared.mutex);
    shared.input.notify_one();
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

// "vantoli", or "vantoli — paused" while F2's pause waits for its key.
void Window::show_title(bool paused)
{
    if (paused == m_paused_title)
        return;
    m_paused_title = paused;
    SDL_SetWindowTitle(m_window, paused ? kPausedTitle : kTitle);
    m_desktop.set_title(paused ? kPausedTitle : kTitle);
}

// On a tick, asks the running program for a copy of its screen and waits a
// little for it; a program in a long step leaves the last frame showing.
void Window::show_frame(bool tick)
{
    {
        std::unique_lock lock(shared.mutex);
        if (tick && !shared.program_waiting && !shared.program_done) {
            const std::uint64_t request = ++shared.requests;
            raise_attention(kFrameAttention);
            shared.copied.wait_for(lock, kCopyPatience, [request] {
                return shared.answers >= request || shared.program_waiting || shared.program_done;
            });
        }
        if (shared.frame_number != m_shown_frame || m_reupload) {
            upload(shared.frame);
            m_shown_frame = shared.frame_number;
            m_reupload = false;
            m_repaint = true;
        }
    }
    if (!m_repaint)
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

// Colour indices into the texture through the palette.
void Window::upload(const Framebuffer& frame)
{
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(m_texture, nullptr, &pixels, &pitch) != 0)
        return;
    for (int y = 0; y < kScreenHeight; ++y) {
        auto* row =
            reinterpret_cast<Uint32*>(static_cast<unsigned char*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
        const auto source = frame.row(y);
        for (int x = 0; x < kScreenWidth; ++x)
            row[x] = kArgbPalette[source[static_cast<std::size_t>(x)] & 0x0F];
    }
    SDL_UnlockTexture(m_texture);
}

}  // namespace

int run_in_window(const WindowOptions& options)
{
    const sigset_t signals = closing_signals();
    sigset_t previous_mask{};
    ::pthread_sigmask(SIG_BLOCK, &signals, &previous_mask);

    Window window(options);
    std::string error;
    if (!window.open(error)) {
        window.close();
        ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
        std::fprintf(stderr, "Illegal function call in set_screen_mode: %s\n", error.c_str());
        std::fputs("Hit any key to return to system\n", stderr);
        wait_for_terminal_key();
        return 1;
    }
    {
        std::lock_guard lock(shared.mutex);
        shared.window_open = true;
    }
    start_signal_watcher();

    // Never destroyed either: the program's thread may still use it while
    // Xlib's exit() runs.
    Machine& machine = *new WindowMachine;
    std::thread program(run_program_thread, std::ref(machine));
    {
        // Starting the services clears the keyboard: take no key before that.
        std::unique_lock lock(shared.mutex);
        shared.copied.wait(lock, [] { return shared.program_started || shared.program_done; });
    }
    window.run();
    program.join();
    {
        std::lock_guard lock(shared.mutex);
        shared.window_open = false;
    }
    window.close();

    if (shared.stop_message != nullptr) {
        std::fprintf(stderr, "%s\n", shared.stop_message);
        return 1;
    }
    if (shared.failure) {
        try {
            std::rethrow_exception(shared.failure);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "vantoli: %s\n", failure.what());
        } catch (...) {
            std::fputs("vantoli: the program failed\n", stderr);
        }
        return 1;
    }
    return 0;
}

}  // namespace vantoli::sdl
