#include "services/display.h"

#include "services/check_events.h"
#include "services/font.h"
#include "services/internal.h"
#include "services/machine.h"
#include "services/raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace vantoli {

namespace {

// The text window that print_line scrolls: rows 1 to 29.
constexpr int kScrollRows = 29;

// Each line waits in this list, in order, until anything else draws on the
// screen or reads it (the screen, the painted work), and the list is drawn then
// as one batch: so a globe's vertex steps run on without waiting for each line's
// pixels, the batch draws a colour's lines in whatever order is quickest, and
// whoever looks between two steps sees every line drawn so far, whole.
constexpr std::size_t kPendingLines = 512;  // a whole globe's 496 lines

struct DisplayState {
    Framebuffer screen;
    Colour foreground = 15;
    TextCursor text{1, 1};
    Point graphics{320, 240};
    std::uint64_t lines = 0;
    std::uint64_t line_alarm = 0;
    std::uint64_t version = 0;
    PaintedWork work;
    raster::Filler filler;
};

std::array<raster::Line, kPendingLines> pending_lines;
std::size_t pending_count = 0;

// Allocated once and never destroyed: another thread may still be drawing when
// the process exits.
DisplayState& state = *new DisplayState;

// Draws the pending lines, and counts their pixels as they are drawn.
[[gnu::noinline]] void draw_pending_lines()
{
    state.work.stroke_pixels += static_cast<std::uint64_t>(
        raster::lines(state.screen, std::span<const raster::Line>(pending_lines.data(), pending_count)));
    pending_count = 0;
}

// The screen with every pending line drawn: what any other operation draws on.
Framebuffer& drawn_screen()
{
    if (pending_count != 0) [[unlikely]]
        draw_pending_lines();
    return state.screen;
}

void home_cursors()
{
    state.text = {1, 1};
    state.graphics = {320, 240};
}

void next_text_row()
{
    state.text.column = 1;
    if (state.text.row < kScrollRows) {
        ++state.text.row;
        return;
    }
    raster::scroll_text_rows(drawn_screen(), kScrollRows);
    state.text.row = kScrollRows;
}

std::int64_t clamp_to(double value, std::int64_t low, std::int64_t high)
{
    return std::clamp(to_pixel(value), low, high);
}

void plot_at(double x, double y, Colour colour)
{
    state.graphics = {to_pixel(x), to_pixel(y)};
    raster::plot(drawn_screen(), state.graphics.x, state.graphics.y, colour);
    ++state.version;
    ++state.work.stroke_pixels;
}

void fill_or_stop(double x, double y, double fill, double border)
{
    state.graphics = {to_pixel(x), to_pixel(y)};
    ++state.version;
    const bool whole =
        state.filler.fill(drawn_screen(), state.graphics.x, state.graphics.y, to_colour(fill), to_colour(border));
    state.work.area_pixels += state.filler.painted();
    if (!whole)
        throw ProgramStop{"Out of memory"};
}

// The pixels of a midpoint circle of radius r: eight for each step of its loop,
// which runs while u < v, about r / sqrt(2) times.
std::uint64_t circle_pixels(std::int64_t r)
{
    return 8 * static_cast<std::uint64_t>(r > 0 ? r * 181 / 256 + 1 : 1);
}

}  // namespace

std::int64_t to_pixel(double value)
{
#if defined(__x86_64__)
    // One conversion, which rounds in the current mode (to nearest, ties to even)
    // and gives INT64_MIN for NaN and for anything beyond its range: every value
    // it leaves within the limit is the answer.
    const std::int64_t rounded = _mm_cvtsd_si64(_mm_set_sd(value));
    if (static_cast<std::uint64_t>(rounded + raster::kCoordinateLimit) <=
        static_cast<std::uint64_t>(2 * raster::kCoordinateLimit)) [[likely]]
        return rounded;
#endif
    constexpr auto limit = static_cast<double>(raster::kCoordinateLimit);
    if (!(value >= -limit))
        return -raster::kCoordinateLimit;
    if (value > limit)
        return raster::kCoordinateLimit;
    // Adding and taking away 1.5 * 2^52 leaves no bits below the units, so the
    // sum rounds to the nearest integer, ties to even: std::nearbyint's result in
    // the default rounding mode, without its library call, for any |value| < 2^51.
    constexpr double kRounder = 6755399441055744.0;
    return static_cast<std::int64_t>((value + kRounder) - kRounder);
}

Colour to_colour(double value)
{
    return static_cast<Colour>(to_pixel(value) & 15);
}

void clear_screen()
{
    check_events();
    pending_count = 0;  // cleared anyway
    state.screen.pixels.fill(0);
    home_cursors();
    ++state.version;
    state.work.area_pixels += kScreenWidth * kScreenHeight;
}

void set_screen_mode()
{
    check_events();
    pending_count = 0;  // cleared anyway
    state.screen.pixels.fill(0);
    home_cursors();
    state.foreground = 15;
    ++state.version;
    state.work.area_pixels += kScreenWidth * kScreenHeight;
}

void set_text_size(double, double)
{
    check_events();
}

void set_foreground(double colour)
{
    check_events();
    state.foreground = to_colour(colour);
}

void locate(double row, double column)
{
    check_events();
    state.text = {static_cast<int>(clamp_to(row, 1, kTextRows)), static_cast<int>(clamp_to(column, 1, kTextColumns))};
}

void print_line(std::string_view text)
{
    check_events();
    for (const char character : text) {
        if (state.text.column > kTextColumns)
            next_text_row();
        raster::glyph_cell(drawn_screen(), state.text.row - 1, state.text.column - 1,
                           kFontGlyphs[static_cast<unsigned char>(character)], state.foreground);
        ++state.text.column;
    }
    next_text_row();
    ++state.version;
    state.work.characters += text.size();
}

void set_pixel(double x, double y)
{
    check_events();
    plot_at(x, y, state.foreground);  // the foreground as a handler run by the check left it
}

void set_pixel(double x, double y, double colour)
{
    check_events();
    plot_at(x, y, to_colour(colour));
}

void line_to(double x, double y)
{
    check_events();
    const Point from = state.graphics;
    const Point to = {to_pixel(x), to_pixel(y)};
    state.graphics = to;
    pending_lines[pending_count++] = {from.x, from.y, to.x, to.y, state.foreground};
    if (pending_count == kPendingLines)
        draw_pending_lines();
    ++state.version;
    if (++state.lines == state.line_alarm)
        attention::raise(kLineAlarmAttention, std::memory_order_relaxed);
}

void draw_circle(double x, double y, double radius, double colour)
{
    check_events();
    state.graphics = {to_pixel(x), to_pixel(y)};
    const std::int64_t r = to_pixel(radius);
    raster::circle(drawn_screen(), state.graphics.x, state.graphics.y, r, to_colour(colour));
    ++state.version;
    state.work.stroke_pixels += circle_pixels(r);
}

void border_fill(double x, double y, double fill)
{
    check_events();
    fill_or_stop(x, y, fill, fill);
}

void border_fill(double x, double y, double fill, double border)
{
    check_events();
    fill_or_stop(x, y, fill, border);
}

const Framebuffer& screen()
{
    return drawn_screen();
}

TextCursor text_cursor()
{
    return state.text;
}

Point graphics_cursor()
{
    return state.graphics;
}

Colour foreground()
{
    return state.foreground;
}

std::uint64_t line_count()
{
    return state.lines;
}

void set_line_alarm(std::uint64_t count)
{
    state.line_alarm = count;
}

std::uint64_t screen_version()
{
    return state.version;
}

PaintedWork painted_work()
{
    drawn_screen();  // a pending line counts once it is drawn
    return state.work;
}

void set_fill_capacity(std::size_t spans)
{
    state.filler = raster::Filler(spans);
}

void internal::reset_display()
{
    pending_count = 0;
    state.screen.pixels.fill(0);
    state.foreground = 15;
    home_cursors();
    state.lines = 0;
    state.line_alarm = 0;
    ++state.version;
    state.work = {};
}

}  // namespace vantoli
