// Fuzzes the display operations: arbitrary sequences of every operation with
// arbitrary numbers (NaN, infinities, huge values, ties) and arbitrary texts.
//
// Every drawing is mirrored by the raster layer onto a framebuffer of our own
// that sits between two canary blocks, so a write outside a framebuffer shows
// as a broken canary (or as an AddressSanitizer report), and a display
// operation that writes anything but what its arguments allow shows as a
// difference from the operation's own rules. Lines, circles, fills and text are
// also drawn by plain renderings of their rules (tests/reference_drawings.h), which
// the screen must match pixel for pixel. Time per operation is bounded by
// libFuzzer's -timeout (scripts/fuzz.sh), at most 64 operations an input.

#include "services/display.h"
#include "services/font.h"
#include "services/inspection.h"
#include "services/keyboard_events.h"
#include "services/machine.h"
#include "services/raster.h"
#include "tests/reference_drawings.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace vantoli;

// A machine that answers at once: check_events and attend work, nothing waits.
class QuietMachine final : public Machine {
public:
    std::int32_t hundredths_since_midnight() override { return 0; }
    void wait_for_input() override { std::abort(); }  // no operation here waits for a key
    void attend(std::uint32_t) override { ++m_attended; }

    std::uint64_t attended() const { return m_attended; }

private:
    std::uint64_t m_attended = 0;
};

constexpr std::size_t kGuardSize = 4096;
constexpr std::uint8_t kCanary = 0xA5;
// Larger circles than this are not drawn by their rule: it would take too long.
constexpr std::int64_t kMostReferenceRadius = 200000;

// The mirror framebuffer with canary blocks on both sides.
struct GuardedScreen {
    std::array<std::uint8_t, kGuardSize> before;
    Framebuffer screen;
    std::array<std::uint8_t, kGuardSize> after;
};

// Every display operation, and the two hooks that change how they run.
enum class Operation : std::uint8_t {
    ClearScreen,
    SetScreenMode,
    SetTextSize,
    SetForeground,
    Locate,
    PrintLine,
    SetPixel,
    SetPixelColour,
    LineTo,
    DrawCircle,
    BorderFill,
    BorderFillWithBorder,
    SetFillCapacity,
    RaiseAttention,
    kMaxValue = RaiseAttention,  // the name FuzzedDataProvider::ConsumeEnum looks for
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLimit = static_cast<double>(raster::kCoordinateLimit);

// Values at the edges of every range the operations care about.
constexpr std::array<double, 40> kEdgeValues = {
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    kInfinity,
    -kInfinity,
    1e30,
    -1e30,
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::lowest(),
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    0.0,
    -0.0,
    0.5,
    -0.5,
    1.5,
    2.5,
    3.5,
    15.5,
    16.0,
    -1.0,
    639.0,
    639.5,
    640.0,
    479.0,
    479.5,
    480.0,
    4096.0,
    4097.0,
    kLimit,
    -kLimit,
    kLimit + 1,
    -kLimit - 1,
    kLimit - 0.5,
    2147483648.0,
    -2147483649.0,
    9007199254740993.0,
    9.3e18,
    -9.3e18,
    1e15,
    30.5,
};

// A number of any kind: an edge value, a half step near the screen, any bit pattern, any double.
double number(FuzzedDataProvider& data)
{
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return kEdgeValues[data.ConsumeIntegralInRange<std::size_t>(0, kEdgeValues.size() - 1)];
    case 1: return data.ConsumeIntegralInRange<int>(-1400, 1400) / 2.0;  // on and around the screen, ties included
    case 2: return std::bit_cast<double>(data.ConsumeIntegral<std::uint64_t>());
    default: return data.ConsumeFloatingPoint<double>();
    }
}

// A text of any bytes: as given, or a short pattern repeated into a long line.
std::string text(FuzzedDataProvider& data)
{
    if (data.ConsumeBool())
        return data.ConsumeRandomLengthString(512);
    const std::string pattern = data.ConsumeRandomLengthString(8);
    std::string repeated;
    if (pattern.empty())
        return repeated;
    // Up to 60 rows of text: enough to wrap and scroll the window twice over.
    const auto repeats = data.ConsumeIntegralInRange<std::size_t>(0, 60 * kTextColumns / pattern.size());
    repeated.reserve(pattern.size() * repeats);
    for (std::size_t i = 0; i < repeats; ++i)
        repeated += pattern;
    return repeated;
}

// Whole screens are copied and compared several times per operation: in plain
// word loops, which the compiler vectorises, kept out of AddressSanitizer's
// and UndefinedBehaviorSanitizer's checks and out of the coverage that steers the
// fuzzer.
using Word [[gnu::may_alias, gnu::aligned(1)]] = std::uint64_t;
static_assert(sizeof(Framebuffer) % sizeof(Word) == 0 && kScreenWidth % sizeof(Word) == 0);

[[clang::no_sanitize("address", "undefined", "coverage"), clang::no_builtin("memcpy"), gnu::noinline]] void
copy_pixels(Colour* to, const Colour* from, std::size_t size)
{
    for (std::size_t i = 0; i < size; i += sizeof(Word))
        *reinterpret_cast<Word*>(to + i) = *reinterpret_cast<const Word*>(from + i);
}

[[clang::no_sanitize("address", "undefined", "coverage"), gnu::noinline]] bool
same_pixels(const Colour* a, const Colour* b, std::size_t size)
{
    Word difference = 0;
    for (std::size_t i = 0; i < size; i += sizeof(Word))
        difference |= *reinterpret_cast<const Word*>(a + i) ^ *reinterpret_cast<const Word*>(b + i);
    return difference == 0;
}

// Whether every pixel holds 0-15.
[[clang::no_sanitize("address", "undefined", "coverage"), gnu::noinline]] bool valid_pixels(const Colour* pixels,
                                                                                            std::size_t size)
{
    Word high_bits = 0;
    for (std::size_t i = 0; i < size; i += sizeof(Word))
        high_bits |= *reinterpret_cast<const Word*>(pixels + i);
    return (high_bits & 0xF0F0F0F0F0F0F0F0u) == 0;
}

// Whether the row's pixels outside columns [left, right] are as they were.
[[clang::no_sanitize("address", "undefined", "coverage"), gnu::noinline]] bool
unchanged_outside(const Colour* now, const Colour* before, int left, int right)
{
    bool changed = false;
    for (int x = 0; x < kScreenWidth; ++x)
        changed |= (x < left || x > right) && now[x] != before[x];
    return !changed;
}

// Whether every pixel of the row that changed now holds `colour`.
[[clang::no_sanitize("address", "undefined", "coverage"), gnu::noinline]] bool
changed_only_to(const Colour* now, const Colour* before, Colour colour)
{
    bool other = false;
    for (int x = 0; x < kScreenWidth; ++x)
        other |= now[x] != before[x] && now[x] != colour;
    return !other;
}

// Whether no pixel of the row that held `colour` changed.
[[clang::no_sanitize("address", "undefined", "coverage"), gnu::noinline]] bool
never_changed_from(const Colour* now, const Colour* before, Colour colour)
{
    bool changed = false;
    for (int x = 0; x < kScreenWidth; ++x)
        changed |= before[x] == colour && now[x] != before[x];
    return !changed;
}

void copy_screen(Framebuffer& to, const Framebuffer& from)
{
    copy_pixels(to.pixels.data(), from.pixels.data(), to.pixels.size());
}

bool same_screen(const Framebuffer& a, const Framebuffer& b)
{
    return same_pixels(a.pixels.data(), b.pixels.data(), a.pixels.size());
}

// Reports a broken property and stops, so libFuzzer keeps the input.
[[noreturn]] void fault(const char* operation, const char* what)
{
    std::fprintf(stderr, "display fuzzer: after %s: %s\n", operation, what);
    std::abort();
}

// Stops on a property that does not hold.
void expect(bool holds, const char* operation, const char* what)
{
    if (!holds)
        fault(operation, what);
}

// The nearest integer, ties to even, for values far inside the coordinate limit.
std::optional<std::int64_t> rounded(double value)
{
    if (!(std::fabs(value) < 1e15))
        return std::nullopt;
    const double floor = std::floor(value);
    auto result = static_cast<std::int64_t>(floor);
    const double fraction = value - floor;
    if (fraction > 0.5 || (fraction == 0.5 && (result & 1) != 0))
        ++result;
    return result;
}

// Whether a coordinate may land on the screen's range [0, size).
bool may_be_on_screen(double value, int size)
{
    return value > -1.0 && value < size + 1.0;
}

// A rectangle of pixels, edges included.
struct Box {
    std::int64_t left, top, right, bottom;

    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// What the operation may have changed: a box, and the one colour it may have written.
struct Allowed {
    Box box{0, 0, kScreenWidth - 1, kScreenHeight - 1};
    std::optional<Colour> colour;
    std::optional<Colour> never_over;  // a fill never paints over its border
};

// The mirror's fill runs the portable row code, so that where the display's own
// fill runs the vector one, every fill compares the two.
std::unique_ptr<raster::Filler> mirror_filler(std::size_t capacity)
{
    return std::make_unique<raster::Filler>(capacity, raster::Filler::RowCode::portable);
}

// The fuzzer's state across inputs: the machine, the mirror and the screen before each operation.
class Session {
public:
    Session()
        : m_mirror(new GuardedScreen)
        , m_mirror_filler(mirror_filler(raster::Filler::kScreenCapacity))
    {
        m_mirror->before.fill(kCanary);
        m_mirror->after.fill(kCanary);
    }

    // Runs one input from a fresh start: up to 64 operations, each checked.
    void run(FuzzedDataProvider& data)
    {
        attach_machine(m_machine);
        if (m_small_capacity) {
            set_fill_capacity(raster::Filler::kScreenCapacity);
            m_mirror_filler = mirror_filler(raster::Filler::kScreenCapacity);
            m_small_capacity = false;
        }
        copy_screen(m_mirror->screen, screen());
        copy_screen(m_before, screen());
        copy_screen(m_reference, screen());
        m_mirror_text = {1, 1};
        for (int count = 0; count < 64 && data.remaining_bytes() > 0; ++count)
            step(data);
    }

private:
    // One operation with arguments from the input, mirrored, then its checks.
    void step(FuzzedDataProvider& data)
    {
        const auto operation = data.ConsumeEnum<Operation>();
        m_has_reference = false;
        const Point cursor = graphics_cursor();
        const Colour colour_before = foreground();
        Allowed allowed;
        const char* name = "?";
        switch (operation) {
        case Operation::ClearScreen:
        case Operation::SetScreenMode: {
            const bool mode = operation == Operation::SetScreenMode;
            name = mode ? "set_screen_mode" : "clear_screen";
            mode ? set_screen_mode() : clear_screen();
            m_mirror->screen.pixels.fill(0);
            m_mirror_text = {1, 1};
            m_reference.pixels.fill(0);
            m_has_reference = true;
            allowed.colour = 0;
            static const Framebuffer blank{};
            expect(same_screen(screen(), blank), name, "a pixel is not 0");
            expect(graphics_cursor().x == 320 && graphics_cursor().y == 240, name, "graphics cursor not at (320, 240)");
            expect(text_cursor().row == 1 && text_cursor().column == 1, name, "text cursor not at row 1, column 1");
            expect(!mode || foreground() == 15, name, "foreground not 15");
            expect(mode || foreground() == colour_before, name, "foreground changed");
            break;
        }
        case Operation::SetTextSize: {
            name = "set_text_size";
            const TextCursor text_before = text_cursor();
            set_text_size(number(data), number(data));
            allowed.box = {1, 1, 0, 0};
            expect(text_cursor().row == text_before.row && text_cursor().column == text_before.column, name,
                   "text cursor moved");
            expect(foreground() == colour_before, name, "foreground changed");
            break;
        }
        case Operation::SetForeground: {
            name = "set_foreground";
            const double colour = number(data);
            set_foreground(colour);
            allowed.box = {1, 1, 0, 0};
            if (const auto whole = rounded(colour); whole && *whole >= 0 && *whole <= 15)
                expect(foreground() == *whole, name, "a colour number 0-15 not rounded ties-to-even");
            break;
        }
        case Operation::Locate: {
            name = "locate";
            const double row = number(data);
            const double column = number(data);
            locate(row, column);
            allowed.box = {1, 1, 0, 0};
            const auto whole_row = rounded(row);
            const auto whole_column = rounded(column);
            if (whole_row && whole_column && *whole_row >= 1 && *whole_row <= kTextRows && *whole_column >= 1 &&
                *whole_column <= kTextColumns)
                expect(text_cursor().row == *whole_row && text_cursor().column == *whole_column, name,
                       "a cell on the grid not taken as given");
            m_mirror_text = text_cursor();
            break;
        }
        case Operation::PrintLine: {
            name = "print_line";
            const std::string line = text(data);
            mirror_print(line);
            m_has_reference = true;
            print_line(line);
            // Scrolling moves every colour, so the mirror alone checks the text.
            expect(text_cursor().row == m_mirror_text.row && text_cursor().column == m_mirror_text.column, name,
                   "text cursor not where the rows and the scroll put it");
            break;
        }
        case Operation::SetPixel:
        case Operation::SetPixelColour: {
            const bool coloured = operation == Operation::SetPixelColour;
            name = coloured ? "set_pixel with a colour" : "set_pixel";
            const double x = number(data);
            const double y = number(data);
            const double colour = coloured ? number(data) : foreground();
            coloured ? set_pixel(x, y, colour) : set_pixel(x, y);
            raster::plot(m_mirror->screen, to_pixel(x), to_pixel(y), to_colour(colour));
            reference::put(m_reference, to_pixel(x), to_pixel(y), to_colour(colour));
            m_has_reference = true;
            expect_cursor(name, x, y);
            allowed.box = point_box(x, y);
            allowed.colour = to_colour(colour);
            if (const auto px = rounded(x), py = rounded(y); px && py && Framebuffer::on_screen(*px, *py))
                expect(screen().at(static_cast<int>(*px), static_cast<int>(*py)) == to_colour(colour), name,
                       "the pixel does not hold the colour");
            break;
        }
        case Operation::LineTo: {
            name = "line_to";
            const double x = number(data);
            const double y = number(data);
            line_to(x, y);
            raster::line(m_mirror->screen, cursor.x, cursor.y, to_pixel(x), to_pixel(y), colour_before);
            expect_cursor(name, x, y);
            const Point to = graphics_cursor();
            reference::line(m_reference, cursor.x, cursor.y, to.x, to.y, colour_before);
            m_has_reference = true;
            allowed.box = {std::min(cursor.x, to.x), std::min(cursor.y, to.y), std::max(cursor.x, to.x),
                           std::max(cursor.y, to.y)};
            allowed.colour = colour_before;
            for (const Point end : {cursor, to})
                if (Framebuffer::on_screen(end.x, end.y))
                    expect(screen().at(static_cast<int>(end.x), static_cast<int>(end.y)) == colour_before, name,
                           "an end of the line is not drawn");
            break;
        }
        case Operation::DrawCircle: {
            name = "draw_circle";
            const double x = number(data);
            const double y = number(data);
            const double radius = number(data);
            const double colour = number(data);
            draw_circle(x, y, radius, colour);
            raster::circle(m_mirror->screen, to_pixel(x), to_pixel(y), to_pixel(radius), to_colour(colour));
            expect_cursor(name, x, y);
            const Point centre = graphics_cursor();
            m_has_reference = reference::circle(m_reference, centre.x, centre.y, to_pixel(radius), to_colour(colour),
                                                kMostReferenceRadius);
            const std::int64_t reach = std::abs(to_pixel(radius));
            allowed.box = {centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach};
            allowed.colour = to_colour(colour);
            const std::int64_t r = to_pixel(radius);
            if (r >= 0)
                for (const auto& [dx, dy] : {std::pair{r, std::int64_t{0}}, {-r, 0}, {0, r}, {0, -r}})
                    if (Framebuffer::on_screen(centre.x + dx, centre.y + dy))
                        expect(screen().at(static_cast<int>(centre.x + dx), static_cast<int>(centre.y + dy)) ==
                                   to_colour(colour),
                               name, "a point of the circle on an axis is not drawn");
            break;
        }
        case Operation::BorderFill:
        case Operation::BorderFillWithBorder: {
            const bool bordered = operation == Operation::BorderFillWithBorder;
            name = bordered ? "border_fill with a border" : "border_fill";
            const double x = number(data);
            const double y = number(data);
            const double fill = number(data);
            const double border = bordered ? number(data) : fill;
            bool stopped = false;
            try {
                bordered ? border_fill(x, y, fill, border) : border_fill(x, y, fill);
            } catch (const ProgramStop& stop) {
                expect(std::strcmp(stop.message, "Out of memory") == 0, name, "stopped with another message");
                expect(m_small_capacity, name, "ran out of memory with the full work list");
                stopped = true;
            }
            const bool mirror_done =
                m_mirror_filler->fill(m_mirror->screen, to_pixel(x), to_pixel(y), to_colour(fill), to_colour(border));
            expect(mirror_done != stopped, name, "out of memory where the raster layer's fill is not, or back");
            expect_cursor(name, x, y);
            if (!stopped) {
                reference::fill(m_reference, graphics_cursor().x, graphics_cursor().y, to_colour(fill),
                                to_colour(border));
                m_has_reference = true;
            }
            allowed.colour = to_colour(fill);
            allowed.never_over = to_colour(border);
            const auto px = rounded(x), py = rounded(y);
            if (px && py && Framebuffer::on_screen(*px, *py) && !stopped) {
                const Colour seed = m_before.at(static_cast<int>(*px), static_cast<int>(*py));
                const Colour now = screen().at(static_cast<int>(*px), static_cast<int>(*py));
                expect(now == (seed == to_colour(border) ? seed : to_colour(fill)), name,
                       "the seed is not painted, or a border seed is");
            }
            if (!may_be_on_screen(x, kScreenWidth) || !may_be_on_screen(y, kScreenHeight))
                allowed.box = {1, 1, 0, 0};  // a seed off screen paints nothing
            break;
        }
        case Operation::SetFillCapacity: {
            name = "set_fill_capacity";
            const auto spans = data.ConsumeIntegralInRange<std::size_t>(0, 64);
            set_fill_capacity(spans);
            m_mirror_filler = mirror_filler(spans);
            m_small_capacity = true;
            allowed.box = {1, 1, 0, 0};
            break;
        }
        case Operation::RaiseAttention: {
            name = "check_events with the machine's attention raised";
            const std::uint64_t attended = m_machine.attended();
            raise_attention(kMachineAttention);
            check_events();
            expect(m_machine.attended() == attended + 1, name, "the machine was not attended once");
            allowed.box = {1, 1, 0, 0};
            break;
        }
        }
        check_state(name, allowed);
    }

    // The text cursor's rules, replayed on the mirror by the raster layer and
    // on the reference by the plain drawing.
    void mirror_print(const std::string& line)
    {
        const Colour colour = foreground();
        const auto next_row = [this] {
            m_mirror_text.column = 1;
            if (m_mirror_text.row < kTextRows - 1) {
                ++m_mirror_text.row;
                return;
            }
            raster::scroll_text_rows(m_mirror->screen, kTextRows - 1);
            reference::scroll(m_reference, kTextRows - 1);
            m_mirror_text.row = kTextRows - 1;
        };
        for (const char character : line) {
            if (m_mirror_text.column > kTextColumns)
                next_row();
            const auto& glyph = kFontGlyphs[static_cast<unsigned char>(character)];
            raster::glyph_cell(m_mirror->screen, m_mirror_text.row - 1, m_mirror_text.column - 1, glyph, colour);
            reference::glyph(m_reference, m_mirror_text.row - 1, m_mirror_text.column - 1, glyph, colour);
            ++m_mirror_text.column;
        }
        next_row();
    }

    // The graphics cursor stands at the rounded point, within the coordinate limit.
    void expect_cursor(const char* name, double x, double y)
    {
        const Point cursor = graphics_cursor();
        expect(std::llabs(cursor.x) <= raster::kCoordinateLimit && std::llabs(cursor.y) <= raster::kCoordinateLimit,
               name, "graphics cursor beyond the coordinate limit");
        const auto px = rounded(x), py = rounded(y);
        if (px && py && std::llabs(*px) < raster::kCoordinateLimit && std::llabs(*py) < raster::kCoordinateLimit)
            expect(cursor.x == *px && cursor.y == *py, name, "graphics cursor not at the rounded point");
        expect(!Framebuffer::on_screen(cursor.x, cursor.y) ||
                   (may_be_on_screen(x, kScreenWidth) && may_be_on_screen(y, kScreenHeight)),
               name, "graphics cursor on screen for a point off screen");
    }

    // The one pixel a point may change.
    static Box point_box(double x, double y)
    {
        const std::int64_t px = to_pixel(x), py = to_pixel(y);
        return {px, py, px, py};
    }

    // The properties every operation keeps, and the reach of this one.
    [[clang::no_sanitize("coverage"), gnu::noinline]] void check_state(const char* name, const Allowed& allowed)
    {
        static const auto canaries = [] {
            std::array<std::uint8_t, kGuardSize> block;
            block.fill(kCanary);
            return block;
        }();
        expect(m_mirror->before == canaries && m_mirror->after == canaries, name,
               "a canary beside the framebuffer was overwritten");
        expect(foreground() <= 15, name, "foreground outside 0-15");
        const TextCursor text = text_cursor();
        expect(text.row >= 1 && text.row <= kTextRows && text.column >= 1 && text.column <= kTextColumns, name,
               "text cursor off the grid");
        const Framebuffer& now = screen();

        // Every pixel that changed lies in the operation's reach, in a colour it
        // draws, never over a fill's border, and holds 0-15 (every pixel did before).
        const int colour = allowed.colour ? *allowed.colour : -1;
        const int never_over = allowed.never_over ? *allowed.never_over : -1;
        for (int y = 0; y < kScreenHeight; ++y) {
            const auto row_now = now.row(y);
            const auto row_before = m_before.row(y);
            if (same_pixels(row_now.data(), row_before.data(), row_now.size()))
                continue;
            expect(valid_pixels(row_now.data(), row_now.size()), name, "a pixel outside 0-15");
            const bool row_in_reach = y >= allowed.box.top && y <= allowed.box.bottom;
            const int left = row_in_reach
                ? static_cast<int>(std::clamp<std::int64_t>(allowed.box.left, 0, kScreenWidth))
                : kScreenWidth;
            const int right =
                row_in_reach ? static_cast<int>(std::clamp<std::int64_t>(allowed.box.right, -1, kScreenWidth - 1)) : -1;
            expect((left == 0 && right == kScreenWidth - 1) ||
                       unchanged_outside(row_now.data(), row_before.data(), left, right),
                   name, "a pixel changed outside the operation's reach");
            expect(colour < 0 || changed_only_to(row_now.data(), row_before.data(), static_cast<Colour>(colour)), name,
                   "a pixel changed to a colour the operation does not draw");
            expect(never_over < 0 ||
                       never_changed_from(row_now.data(), row_before.data(), static_cast<Colour>(never_over)),
                   name, "a fill painted over its border");
        }

        // So outside the rows of the reach the screen is as it was, and so are the
        // mirror (the same raster calls) and the plain drawing (which stays in the
        // reach by its construction): they are compared on those rows only, and
        // only those rows are carried over as the next operation's screen before.
        const auto first_row = static_cast<int>(std::clamp<std::int64_t>(allowed.box.top, 0, kScreenHeight));
        const auto last_row = static_cast<int>(std::clamp<std::int64_t>(allowed.box.bottom, -1, kScreenHeight - 1));
        if (allowed.box.left > allowed.box.right || first_row > last_row)
            return;
        const std::size_t offset = static_cast<std::size_t>(first_row) * kScreenWidth;
        const std::size_t size = static_cast<std::size_t>(last_row - first_row + 1) * kScreenWidth;
        expect(same_pixels(now.pixels.data() + offset, m_mirror->screen.pixels.data() + offset, size), name,
               "the screen differs from the raster layer's drawing of the same operation");
        expect(!m_has_reference || same_pixels(now.pixels.data() + offset, m_reference.pixels.data() + offset, size),
               name, "the screen differs from the plain drawing of the operation's rule");
        copy_pixels(m_before.pixels.data() + offset, now.pixels.data() + offset, size);
        copy_pixels(m_reference.pixels.data() + offset, now.pixels.data() + offset, size);
    }

    QuietMachine m_machine;
    std::unique_ptr<GuardedScreen> m_mirror;
    std::unique_ptr<raster::Filler> m_mirror_filler;
    TextCursor m_mirror_text{1, 1};
    Framebuffer m_before;     // the screen before the operation
    Framebuffer m_reference;  // m_before, then with the operation drawn by its rule
    bool m_has_reference = false;
    bool m_small_capacity = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static Session& session = *new Session;
    FuzzedDataProvider data(bytes, size);
    session.run(data);
    return 0;
}
