#include "services/display.h"

#include "services/check_events.h"
#include "services/display_instructions.h"
#include "services/font.h"
#include "services/inspection.h"
#include "services/internal.h"
#include "services/machine.h"
#include "services/raster.h"

#include <algorithm>
#include <array>
#include <cmath>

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

std::array<raster::Line, kPendingLines> pending_lines;

// The lines are counted by where the next one goes in the list: line_count() is
// the lines settled (drawn or dropped) plus those waiting, and the screen
// version is its own count plus the line count, so that a line costs line_to
// one pointer to move and one compare, against the slot at which it next has
// rarer work: the list full, or the line alarm due.
struct DisplayState {
    Framebuffer screen;
    Colour foreground = 15;
    TextCursor text{1, 1};
    Point graphics{320, 240};
    raster::Line* next_line = pending_lines.data();
    raster::Line* line_event = pending_lines.data() + kPendingLines;
    std::uint64_t settled_lines = 0;
    std::uint64_t line_alarm = 0;
    std::uint64_t version = 0;  // the changes of the screen other than lines
    // Whether the waiting lines need the clipped path: an end off screen, or
    // more than one colour. Else they are drawn with no clipping test at all.
    bool clipped_lines = false;
    PaintedWork work;
    raster::Filler filler;
};

// Built once and never destroyed: another thread may still be drawing when the
// process exits. At a fixed address, so that its fields need no pointer loaded.
union ImmortalState {
    DisplayState value;
    ImmortalState()
        : value()
    {
    }
    ~ImmortalState() {}
};
ImmortalState immortal_state;
constexpr DisplayState& state = immortal_state.value;

std::uint64_t waiting_lines()
{
    return static_cast<std::uint64_t>(state.next_line - pending_lines.data());
}

// Points line_event at the slot whose line raises the alarm, if that comes
// before the list is full, else at the list's end.
void aim_line_event()
{
    raster::Line* const end = pending_lines.data() + kPendingLines;
    const std::uint64_t count = state.settled_lines + waiting_lines();
    const auto room = static_cast<std::uint64_t>(end - state.next_line);
    state.line_event = state.line_alarm > count && state.line_alarm - count <= room
        ? state.next_line + (state.line_alarm - count)
        : end;
}

// The waiting lines count as settled; the list starts afresh.
void settle_lines()
{
    state.settled_lines += waiting_lines();
    state.next_line = pending_lines.data();
    state.clipped_lines = false;
    aim_line_event();
}

// Draws the pending lines, and counts their pixels as they are drawn. Each
// line starts where the one before it ended, so they are all on screen if the
// first one's start is and no end was found off screen.
[[gnu::noinline]] void draw_pending_lines()
{
    const std::span<const raster::Line> waiting(pending_lines.data(), waiting_lines());
    const bool unclipped =
        !state.clipped_lines && !waiting.empty() && Framebuffer::on_screen(waiting.front().x0, waiting.front().y0);
    state.work.stroke_pixels += static_cast<std::uint64_t>(unclipped ? raster::unclipped_lines(state.screen, waiting)
                                                                     : raster::lines(state.screen, waiting));
    settle_lines();
}

// line_to's rarer work, due once its line filled the slot line_event names.
[[gnu::noinline]] void serve_line_event()
{
    if (state.settled_lines + waiting_lines() == state.line_alarm)
        attention::raise(kLineAlarmAttention, std::memory_order_relaxed);
    if (state.next_line == pending_lines.data() + kPendingLines)
        draw_pending_lines();
    else
        aim_line_event();
}

// The screen with every pending line drawn: what any other operation draws on.
Framebuffer& drawn_screen()
{
    if (state.next_line != pending_lines.data()) [[unlikely]]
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

// A line from the cursor to `to`, put on the waiting list.
[[gnu::always_inline]] inline void queue_line(Point to)
{
    raster::Line* const line = state.next_line;
    display_instructions::store_line(*line, state.graphics, to, state.foreground);
    state.next_line = line + 1;
    if (line + 1 == state.line_event) [[unlikely]]
        serve_line_event();
}

// Whether a converted coordinate is within the raster layer's limit.
constexpr bool within_limit(std::int64_t rounded)
{
    return static_cast<std::uint64_t>(rounded + raster::kCoordinateLimit) <=
        static_cast<std::uint64_t>(2 * raster::kCoordinateLimit);
}

// to_pixel without the fast path: the limits for NaN and far values, else the
// nearest integer.
std::int64_t limited_nearest(double value)
{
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

}  // namespace

std::int64_t to_pixel(double value)
{
    // Every value the conversion instruction leaves within the limit is the answer.
    const std::int64_t rounded = display_instructions::nearest_or_invalid(value);
    if (within_limit(rounded)) [[likely]]
        return rounded;
    return limited_nearest(value);
}

Colour to_colour(double value)
{
    return static_cast<Colour>(to_pixel(value) & 15);
}

void clear_screen()
{
    check_events();
    settle_lines();  // cleared anyway
    state.screen.pixels.fill(0);
    home_cursors();
    ++state.version;
    ++state.work.clears;
}

void set_screen_mode()
{
    check_events();
    settle_lines();  // cleared anyway
    state.screen.pixels.fill(0);
    home_cursors();
    state.foreground = 15;
    ++state.version;
    ++state.work.clears;
}

void set_text_size(double, double)
{
    check_events();
}

void set_foreground(double colour)
{
    check_events();
    const Colour chosen = to_colour(colour);
    if (chosen != state.foreground && state.next_line != pending_lines.data())
        state.clipped_lines = true;  // the waiting lines now have two colours
    state.foreground = chosen;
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

// A line to an end off screen, or one the conversion instruction left to the
// careful path: the waiting lines then go the clipped way.
[[gnu::noinline]] void queue_clipped_line(double x, double y)
{
    state.clipped_lines = true;
    queue_line({to_pixel(x), to_pixel(y)});
}

void line_to(double x, double y)
{
    check_events();
    // An end on screen is the conversion's answer as it is: in place of
    // to_pixel's range tests, the screen's.
    const std::int64_t to_x = display_instructions::nearest_or_invalid(x);
    const std::int64_t to_y = display_instructions::nearest_or_invalid(y);
    if (Framebuffer::on_screen(to_x, to_y)) [[likely]]
        queue_line({to_x, to_y});
    else
        queue_clipped_line(x, y);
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
    return state.settled_lines + waiting_lines();
}

void set_line_alarm(std::uint64_t count)
{
    state.line_alarm = count;
    aim_line_event();
}

std::uint64_t screen_version()
{
    return state.version + line_count();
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
    state.version += line_count() + 1;  // no version comes back with the lines' count at 0
    state.next_line = pending_lines.data();
    state.settled_lines = 0;
    state.line_alarm = 0;
    state.clipped_lines = false;
    aim_line_event();
    state.screen.pixels.fill(0);
    state.foreground = 15;
    home_cursors();
    state.work = {};
}

}  // namespace vantoli
