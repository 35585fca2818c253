// vantoli: the demo in a window. F1 quits, F2 pauses.

#include "platform/command_line.h"
#include "platform/program_options.h"
#include "platform/sdl/window.h"
#ifdef VANTOLI_HAVE_WAYLAND
#include "platform/wayland/layer_shell.h"
#endif

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

using vantoli::sdl::Filter;
using vantoli::sdl::Scaling;
using vantoli::sdl::WindowOptions;

// Turns the command line into settings, hands them to the code that draws, and passes its result
// back as the exit status. run() answers help and version at once, refuses options that cannot go
// together, then fills one WindowOptions field by field; the first bad value ends it through
// usage_error(). The filled settings go to the SDL window or, for --wallpaper and --saver, through
// run_on_layer() to the Wayland layer shell. Nothing is opened before every option has been
// checked. main() turns an escaping exception into a message and status 1.
constexpr const char* kUsage = "usage: vantoli [--speed N] [--window] [--scale N] [--integer-scale]\n"
                               "               [--scaling sharp|nearest] [--clock HH:MM:SS.CC]\n"
                               "               [--root | --window-id ID | --wallpaper | --saver]\n"
                               "       vantoli -h | --help | --version\n";

// Printed after kUsage and an empty line. The statuses in its last paragraph are set in code: 2 in
// usage_error(), 1 in main() and run_on_layer(); a change there needs one here.
constexpr const char* kHelp = "Shows the globe demo full screen, at 4:3 with black bars and sharp pixels;\n"
                              "Alt+Enter switches to a window and back. The window is the largest whole\n"
                              "multiple of 640x480 within 90 % of the screen. Any key leaves the title\n"
                              "screen, F2 pauses, F1 says farewell and the next key ends it. Print Screen\n"
                              "saves the screen as a PNG in your Pictures folder.\n"
                              "\n"
                              "Keys typed while the globes run are kept, up to 16, as a keyboard buffer keeps\n"
                              "them: the next pause or farewell takes the oldest at once.\n"
                              "\n"
                              "Options:\n"
                              "  --speed N        draw N globes a second on average (a decimal such as 0.5, 2\n"
                              "                   or 30; default 2, a pace a person can follow), or max: as\n"
                              "                   fast as the drawing goes\n"
                              "  --window         start in a window rather than full screen\n"
                              "  --scale N        start in a window N times 640x480 (a whole number; one too\n"
                              "                   large for the screen is made to fit)\n"
                              "  --integer-scale  scale by the largest whole factor that fits, for even pixels\n"
                              "                   (default: as large as fits at 4:3)\n"
                              "  --scaling nearest  at a scale that is not whole, nearest-neighbour: hard\n"
                              "                   edges, pixels of uneven width (default: sharp, the largest\n"
                              "                   whole factor and then linear, for pixels of even width)\n"
                              "  --clock HH:MM:SS.CC\n"
                              "                   the time of day the demo reads at start, which decides its\n"
                              "                   stars and globes: the same as vantoli-render's with that clock\n"
                              "  --root           a screensaver: draw in the window that XSCREENSAVER_WINDOW\n"
                              "                   names, or on the root window; no keys are read, the title\n"
                              "                   screen goes on by itself, and a signal or the window's end\n"
                              "                   ends it (also spelled -root)\n"
                              "  --window-id ID   the same, in the X window ID (decimal or 0x hexadecimal), as a\n"
                              "                   screensaver's preview asks; it wins over --root (also spelled\n"
                              "                   -window-id). Neither goes with --window or --scale\n"
                              "  --wallpaper      a live wallpaper on a Wayland compositor with the layer shell\n"
                              "                   (sway, Hyprland, KDE Plasma): under the windows on every\n"
                              "                   output, with no keys; clicks go to the desktop. A signal ends it\n"
                              "  --saver          a screensaver there, over everything on every output, for an\n"
                              "                   idle daemon to start: the first key, click or movement of the\n"
                              "                   pointer ends it, as a signal does. Neither goes with the other\n"
                              "                   or the options of the window and the X screensaver\n"
                              "  -h, --help       show this text\n"
                              "  --version        show the version\n"
                              "\n"
                              "Exit status: 0 when the demo ended or its window was closed, 1 if no display\n"
                              "could be opened or the demo stopped with an error, 2 for a bad command line.\n";

// More than any screen takes: the window clamps what does not fit.
constexpr std::uint64_t kLargestScale = 64;

// Returns the status as well as printing, so that run() can leave with a single return statement.
// The message comes without program name or newline; both are added here.
int usage_error(const std::string& message)
{
    std::fprintf(stderr, "vantoli: %s (see --help)\n", message.c_str());
    return 2;
}

// --wallpaper or --saver, with the window's pace, clock and scaling.
int run_on_layer(std::string_view mode, const WindowOptions& window)
{
#ifdef VANTOLI_HAVE_WAYLAND
    vantoli::wayland::LayerOptions options;
    // Anything but --saver counts as the wallpaper, so a third mode added to the list in run()
    // would need its own case here.
    options.role = mode == "--saver" ? vantoli::wayland::Role::saver : vantoli::wayland::Role::wallpaper;
    // These four settings are all that carries over. The window's size and the given X window have
    // no place here, and run() has already refused the options that set them; --speed, --clock,
    // --scaling and --integer-scale do go with a layer mode.
    options.scaling = window.scaling;
    options.filter = window.filter;
    options.speed = window.speed;
    options.clock = window.clock;
    return vantoli::wayland::run_on_layer_shell(options);
#else
    // A string_view need not end in a null character, so its length is passed as the precision,
    // which printf takes as an int.
    std::fprintf(stderr, "vantoli: %.*s needs Wayland, and this vantoli was built without it\n",
                 static_cast<int>(mode.size()), mode.data());
    return 1;
#endif
}

// The whole program: main() only stands guard.
int run(int argc, char** argv)
{
    // Shared by the reader and the parsers below: each gets it to fill in, and it is used only
    // after one of them has returned an empty result.
    std::string error;
    const auto given = vantoli::command_line::read(vantoli::command_line::kWindowOptions, argc, argv, error);
    if (!given)
        return usage_error(error);
    // Help and version come before the checks for clashing options, so such a clash does not keep
    // either text from being shown.
    if (given->ended_by() == "--help") {
        std::fputs(kUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (given->ended_by() == "--version") {
        // The two literals are joined at compile time, so VANTOLI_VERSION has to be a macro that
        // expands to a quoted string; puts adds the newline.
        std::puts("vantoli " VANTOLI_VERSION);
        return 0;
    }
    // A screensaver's window is given: no window of its own goes with it.
    // (xscreensaver's settings preview passes --root and --window-id
    // together, and --window-id wins, as it does for xscreensaver's hacks.)
    for (const std::string_view given_window : {"--root", "--window-id"})
        for (const std::string_view own : {"--window", "--scale"})
            if (given->has(given_window) && given->has(own))
                return usage_error(vantoli::command_line::cannot_go_together(given_window, own));
    // The layer shell's modes place and size their surfaces themselves.
    std::optional<std::string_view> layer;
    // At most one mode gets through. With --wallpaper and --saver both given, the first pass has
    // mode at --wallpaper, meets --saver in the inner list and returns the error for that pair.
    // Comparing other with mode keeps a mode from clashing with itself.
    for (const std::string_view mode : {"--wallpaper", "--saver"}) {
        if (!given->has(mode))
            continue;
        for (const std::string_view other : {"--wallpaper", "--saver", "--root", "--window-id", "--window", "--scale"})
            if (other != mode && given->has(other))
                return usage_error(vantoli::command_line::cannot_go_together(mode, other));
        // The view outlives the loop because it points at a string literal, not at the user's
        // argument.
        layer = mode;
    }
    WindowOptions window;
    if (const auto speed = given->value("--speed")) {
        const auto parsed = vantoli::command_line::parse_speed(*speed, error);
        if (!parsed)
            return usage_error(error);
        window.speed = *parsed;
    }
    // Has to stand before --scale is handled: that branch sets windowed to true, and this
    // assignment, coming later, would put --scale 2 without --window back to full screen.
    window.windowed = given->has("--window");
    if (const auto scale = given->value("--scale")) {
        const auto parsed = vantoli::command_line::parse_count("--scale", *scale, kLargestScale, error);
        if (!parsed)
            return usage_error(error);
        // The limit passed to parse_count is 64, far inside the range of an int, so the narrowing
        // loses nothing.
        window.scale = static_cast<int>(*parsed);
        window.windowed = true;
    }
    if (given->has("--integer-scale"))
        window.scaling = Scaling::integer;
    // The match is exact: nearest changes the filter, sharp leaves the default in place, and
    // another spelling, even Nearest, is refused.
    if (const auto filter = given->value("--scaling")) {
        if (*filter == "nearest")
            window.filter = Filter::nearest;
        else if (*filter != "sharp")
            return usage_error(vantoli::command_line::bad_value("--scaling", *filter, "sharp or nearest"));
    }
    if (const auto clock = given->value("--clock")) {
        // The result goes straight into the settings and is tested there. A failed parse leaves
        // the field empty, but run() returns before anything reads it.
        window.clock = vantoli::command_line::parse_clock(*clock, error);
        if (!window.clock)
            return usage_error(error);
    }
    // Testing the id first is what makes it win over --root: when both are given, the else branch
    // is skipped and root keeps its default.
    if (const auto id = given->value("--window-id")) {
        const auto parsed = vantoli::sdl::parse_window_id(*id);
        if (!parsed)
            return usage_error(
                vantoli::command_line::bad_value("--window-id", *id, "an X window id, in decimal or 0x hexadecimal"));
        window.given_window = vantoli::sdl::GivenWindowChoice{.id = *parsed};
    } else if (given->has("--root")) {
        window.given_window = vantoli::sdl::GivenWindowChoice{.root = true};
    }
    // Chosen last, so that a layer mode has its other options checked too: --saver with a bad
    // --speed ends with status 2 before any surface is asked for.
    if (layer)
        return run_on_layer(*layer, window);
    return vantoli::sdl::run_in_window(window);
}

}  // namespace

// Whatever escapes (a thread that cannot be started, memory that runs out) is
// one line and status 1, never an abort.
int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vantoli: %s\n", failure.what());
    } catch (...) {
        std::fputs("vantoli: an unexpected failure\n", stderr);
    }
    // Reached only from the two handlers, since the try block returns whatever run() gives.
    return 1;
}
