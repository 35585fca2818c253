// The program's own window: under a window manager (or a Wayland
// compositor), or covering the display of an X server with none.

#include "platform/sdl/key_translation.h"
#include "platform/sdl/surface_painter.h"
#include "platform/sdl/window_host.h"
#include "platform/window/layout.h"
#include "platform/window/screen_picture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace vantoli::sdl {

using window::FrameExchange;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "vantoli";
constexpr const char* kPausedTitle = "vantoli \u2014 paused";
// How long the title says what became of Print Screen's picture.
constexpr Clock::duration kNoticeTime = std::chrono::seconds(2);

// What a window of its own does whoever makes it full screen: keys for the
// program, the machine's own keys (Alt+Enter, Print Screen), its title.
class OwnWindow : public WindowHost {
public:
    OwnWindow(SDL_Window* window, const WindowOptions& options, FrameExchange& exchange, const SurfacePainter& painter)
        : m_exchange(exchange)
        , m_painter(painter)
        , m_scale(options.scale)
    {
        m_window = window;
        m_desktop = X11Desktop(window);
        // The X server's own key events, for the releases SDL drops.
        if (m_desktop.on_x11())
            SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }

    // Places the window, full screen or at its windowed size, and shows it.
    void show(bool windowed);

    void tend() override;
    bool handle(const SDL_Event& event) override;
    std::optional<Clock::time_point> next_change() const override
    {
        if (m_notice.empty())
            return std::nullopt;
        return m_notice_until;
    }
    void close() override
    {
        if (m_window != nullptr)
            SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }

protected:
    virtual void enter_fullscreen() = 0;
    virtual void leave_fullscreen() = 0;

    bool m_fullscreen = false;

private:
    void toggle_fullscreen();
    void save_screen();
    void hold_display_awake(bool awake);
    SDL_Rect windowed_place();

    FrameExchange& m_exchange;
    const SurfacePainter& m_painter;
    int m_scale;
    std::string m_shown_title = kTitle;  // what the title bar says now
    bool m_holding_awake = false;        // the screensaver and the display's sleep are held off
    bool m_enter_released = false;       // the X server released Enter since its last press
    std::string m_notice;                // a word about Print Screen's picture, in the title for a while
    Clock::time_point m_notice_until{};
};

// Full screen by the window manager, on the desktop, with no change of video mode.
class DesktopWindow final : public OwnWindow {
public:
    using OwnWindow::OwnWindow;

private:
    void enter_fullscreen() override
    {
        m_fullscreen = true;
        SDL_ShowCursor(SDL_DISABLE);
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    void leave_fullscreen() override
    {
        m_fullscreen = false;
        SDL_ShowCursor(SDL_ENABLE);
        SDL_SetWindowFullscreen(m_window, 0);
    }
};

// On an X server with no window manager to take the request, full screen is a
// borderless window over the display; SDL would take the request as done
// while the window kept its size.
class BareXWindow final : public OwnWindow {
public:
    using OwnWindow::OwnWindow;

private:
    void enter_fullscreen() override
    {
        m_fullscreen = true;
        SDL_ShowCursor(SDL_DISABLE);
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
    // Back to the window it was before it covered the display.
    void leave_fullscreen() override
    {
        m_fullscreen = false;
        SDL_ShowCursor(SDL_ENABLE);
        if (!m_covering)
            return;
        m_covering = false;
        SDL_SetWindowBordered(m_window, SDL_TRUE);
        SDL_SetWindowSize(m_window, m_windowed.w, m_windowed.h);
        SDL_SetWindowPosition(m_window, m_windowed.x, m_windowed.y);
    }

    bool m_covering = false;
    SDL_Rect m_windowed{};  // where the window was before it covered the display
};

void OwnWindow::show(bool windowed)
{
    // Below 640 x 480 the one-pixel lines break up; a smaller display gets what it has.
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m_window), &display) == 0 && display.w >= kScreenWidth &&
        display.h >= kScreenHeight)
        SDL_SetWindowMinimumSize(m_window, kScreenWidth, kScreenHeight);
    const SDL_Rect place = windowed_place();
    SDL_SetWindowSize(m_window, place.w, place.h);
    SDL_SetWindowPosition(m_window, place.x, place.y);
    // A Wayland compositor takes no place from a client and places a window
    // when its first frame arrives: one that is full screen from its first
    // frame comes back where the full screen was, its title bar above the
    // output. One black frame as a window first has it placed as any new
    // window is, and Alt+Enter brings it back there.
    if (!windowed && !m_desktop.on_x11()) {
        SDL_ShowWindow(m_window);
        if (SDL_Surface* surface = SDL_GetWindowSurface(m_window); surface != nullptr) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(m_window);
        }
        SDL_PumpEvents();
        enter_fullscreen();
        return;
    }
    if (windowed)
        leave_fullscreen();
    else
        enter_fullscreen();
    SDL_ShowWindow(m_window);
}

// The window's size and place out of full screen: the largest whole multiple
// of the picture within 90 % of the desktop's usable area (without the
// panels a window manager reserves), or the multiple asked for where it fits;
// centred in that area.
SDL_Rect OwnWindow::windowed_place()
{
    SDL_Rect usable{};
    const int display = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        usable = {0, 0, kScreenWidth, kScreenHeight};
    const window::WindowFit fit = window::fit_window(usable.w, usable.h, m_scale);
    if (fit.clamped) {
        std::fprintf(stderr, "vantoli: --scale %d does not fit the screen: the window is %dx%d, %d times 640x480\n",
                     m_scale, fit.width, fit.height, fit.scale);
        m_scale = fit.scale;  // said once
    }
    return {usable.x + (usable.w - fit.width) / 2, usable.y + (usable.h - fit.height) / 2, fit.width, fit.height};
}

// "vantoli", or "vantoli — paused" while F2's pause waits for its key; for
// two seconds after Print Screen, what became of its picture. The display is
// held awake while the globes run full screen.
void OwnWindow::tend()
{
    hold_display_awake(m_fullscreen && m_exchange.program_running_past_first_wait());
    if (!m_notice.empty() && Clock::now() >= m_notice_until)
        m_notice.clear();
    const std::string title = !m_notice.empty() ? m_notice : m_exchange.program_paused() ? kPausedTitle : kTitle;
    if (title == m_shown_title)
        return;
    m_shown_title = title;
    SDL_SetWindowTitle(m_window, title.c_str());
    m_desktop.set_title(title.c_str());
}

bool OwnWindow::handle(const SDL_Event& event)
{
    if (event.type == SDL_TEXTINPUT) {
        const TypedKeys typed = translate_text(event.text.text);
        for (std::size_t i = 0; i < typed.count; ++i)
            m_exchange.press(typed.keys[i]);
        return false;
    }
    if (event.type == SDL_SYSWMEVENT) {
        if (X11Desktop::is_enter_release(event))
            m_enter_released = true;
        return false;
    }
    if (event.type != SDL_KEYDOWN)
        return false;
    const SDL_Keysym& keysym = event.key.keysym;
    // The machine's own key, as on a PC, where Print Screen gives the program nothing.
    if (keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
        if (event.key.repeat == 0)
            save_screen();
        return false;
    }
    if (is_fullscreen_toggle(keysym.scancode, keysym.mod)) {
        // SDL takes a release and a press of the same moment for the
        // server's key repeat and drops the release; the server's own
        // release says it was a new press, however fast it came.
        const bool new_press = event.key.repeat == 0 || m_enter_released;
        m_enter_released = false;
        if (!new_press)
            return false;
        toggle_fullscreen();
        return true;
    }
    if (const auto key = translate_key_down(keysym.scancode, keysym.sym, keysym.mod))
        m_exchange.press(*key);
    return false;
}

// As a video player does while it plays: the desktop's screensaver and the
// display's sleep wait while the globes run full screen, and only then.
void OwnWindow::hold_display_awake(bool awake)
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
void OwnWindow::toggle_fullscreen()
{
    if (m_fullscreen)
        leave_fullscreen();
    else
        enter_fullscreen();
}

// Print Screen: the screen as the window shows it, as a PNG in the user's
// Pictures folder; a failure is one line on stderr and in the title, and the
// demo goes on either way.
void OwnWindow::save_screen()
{
    const window::SavedPicture saved =
        window::save_picture(m_painter.painted(), window::users_pictures_folder(), std::time(nullptr));
    if (saved.saved) {
        m_notice = std::string("vantoli \u2014 saved ") + saved.name;
    } else {
        std::fprintf(stderr, "vantoli: %s\n", saved.error.c_str());
        m_notice = std::string("vantoli \u2014 ") + saved.error;
    }
    m_notice_until = Clock::now() + kNoticeTime;
}

}  // namespace

std::unique_ptr<WindowHost> open_own_window(const WindowOptions& options, FrameExchange& exchange,
                                            const SurfacePainter& painter, std::string& error)
{
    // Hidden until it has its place, so that nothing flashes.
    SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth,
                                          kScreenHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    const X11Desktop desktop(window);
    std::unique_ptr<OwnWindow> host;
    if (desktop.on_x11() && !desktop.honours_fullscreen())
        host = std::make_unique<BareXWindow>(window, options, exchange, painter);
    else
        host = std::make_unique<DesktopWindow>(window, options, exchange, painter);
    host->show(options.windowed);
    return host;
}

}  // namespace vantoli::sdl
