#include "services/raster.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define VANTOLI_VECTOR_ROWS 1
#define VANTOLI_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,bmi,bmi2")))
#else
#define VANTOLI_VECTOR_ROWS 0
#endif

namespace vantoli::raster {

namespace {

void put(Framebuffer& screen, std::int64_t x, std::int64_t y, Colour colour)
{
    if (Framebuffer::on_screen(x, y))
        screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = colour;
}

// The largest s with s * s <= n.
std::int64_t integer_sqrt(std::int64_t n)
{
    auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (s * s > n)
        --s;
    while ((s + 1) * (s + 1) <= n)
        ++s;
    return s;
}

// The midpoint recurrence from the reached point (u, v): `light` gets each point
// reached, this one first, until the circle's loop ends or u reaches last_u.
// d = f(u + 1, v - 1/2) - 1/4 with f(x, y) = x^2 + y^2 - r^2, which is 1 - r at (0, r).
template <typename Light>
void midpoint_arc(std::int64_t r, std::int64_t u, std::int64_t v, std::int64_t last_u, Light light)
{
    std::int64_t d = (u + 1) * (u + 1) + v * v - v - r * r;
    light(u, v);
    while (u < v && u < last_u) {
        if (d >= 0) {
            d += 2 - 2 * v;
            v -= 1;
        }
        d += 2 * u + 3;
        u += 1;
        light(u, v);
    }
}

// Lights the eight reflections of (u, v) around (cx, cy), each where it is on screen.
auto checked_reflections(Framebuffer& screen, std::int64_t cx, std::int64_t cy, Colour colour)
{
    return [&screen, cx, cy, colour](std::int64_t u, std::int64_t v) {
        put(screen, cx + u, cy + v, colour);
        put(screen, cx - u, cy + v, colour);
        put(screen, cx + u, cy - v, colour);
        put(screen, cx - u, cy - v, colour);
        put(screen, cx + v, cy + u, colour);
        put(screen, cx - v, cy + u, colour);
        put(screen, cx + v, cy - u, colour);
        put(screen, cx - v, cy - u, colour);
    };
}

// The same, unchecked, for a circle whose bounding box is on screen.
auto unchecked_reflections(Framebuffer& screen, std::int64_t cx, std::int64_t cy, Colour colour)
{
    Colour* const center = screen.pixels.data() + cy * kScreenWidth + cx;
    return [center, colour](std::ptrdiff_t u, std::ptrdiff_t v) {
        const std::ptrdiff_t u_rows = u * kScreenWidth;
        const std::ptrdiff_t v_rows = v * kScreenWidth;
        center[v_rows + u] = colour;
        center[v_rows - u] = colour;
        center[-v_rows + u] = colour;
        center[-v_rows - u] = colour;
        center[u_rows + v] = colour;
        center[u_rows - v] = colour;
        center[-u_rows + v] = colour;
        center[-u_rows - v] = colour;
    };
}

// Radii up to this are traced whole; larger ones only where they can touch the screen.
constexpr std::int64_t kWholeCircleRadius = 4096;

// A circle too large to trace whole: the recurrence keeps v(u) equal to
// W(u) = max{w : (2w - 1)^2 <= 4(r^2 - u^2)} for as long as v >= u + 2 held at
// every earlier step, so the trace can start at any such u and run only over the
// u where a reflection can land on the screen.
void huge_circle(Framebuffer& screen, std::int64_t cx, std::int64_t cy, std::int64_t r, Colour colour)
{
    const auto w_of = [r](std::int64_t u) { return (integer_sqrt(4 * (r * r - u * u)) + 1) / 2; };
    // The last u with W(u) >= u + 2; W(u) - u only falls as u grows.
    std::int64_t low = 0;
    std::int64_t high = r;
    while (low < high) {
        const std::int64_t middle = (low + high + 1) / 2;
        if (w_of(middle) >= middle + 2)
            low = middle;
        else
            high = middle - 1;
    }
    const std::int64_t safe_u = low;

    // A reflection is on screen only if cx +- u lies in [0, 639] or cy +- u in [0, 479].
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {cx - (kScreenWidth - 1), cx},
        {-cx, kScreenWidth - 1 - cx},
        {cy - (kScreenHeight - 1), cy},
        {-cy, kScreenHeight - 1 - cy},
    };
    for (auto [first, last] : ranges) {
        first = std::max<std::int64_t>(first, 0);
        last = std::min(last, r);
        if (first > last)
            continue;
        const std::int64_t start = std::min(first, safe_u);
        midpoint_arc(r, start, w_of(start), last, checked_reflections(screen, cx, cy, colour));
    }
}

// The rounded-up reciprocals of 4a in 24.40 fixed point, for the on-screen
// lines below: a table, since a 64-bit division per line costs more than a
// short line's pixels.
constexpr int kLineFractionBits = 40;
constexpr auto kLineReciprocals = [] {
    std::array<std::uint64_t, kScreenWidth> reciprocals{};
    for (std::size_t a = 1; a < reciprocals.size(); ++a) {
        const std::uint64_t denominator = 4 * a;
        reciprocals[a] = ((std::uint64_t{1} << kLineFractionBits) + denominator - 1) / denominator;
    }
    return reciprocals;
}();

// A line as the rule traces it: from the end with the smaller x (either if
// equal), with extents a >= b along its longer and its other axis.
struct LineSteps {
    std::int64_t x0, y0;  // the end it is traced from
    std::int64_t x1, y1;  // the other
    std::int64_t a, b;
    std::int64_t step_y;  // -1 or 1: the way y goes from (x0, y0)
    bool x_major;
};

LineSteps line_steps(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
{
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    const std::int64_t abs_dy = dy < 0 ? -dy : dy;
    const bool x_major = dx >= abs_dy;
    return {x0, y0, x1, y1, x_major ? dx : abs_dy, x_major ? abs_dy : dx, dy < 0 ? -1 : 1, x_major};
}

bool wholly_on_screen(const LineSteps& line)
{
    return Framebuffer::on_screen(line.x0, line.y0) && Framebuffer::on_screen(line.x1, line.y1);
}

// A line whose two ends are on screen, so every pixel between is: no bounds
// tests, and no branch per pixel. minor(j) = floor((4jb + 3a) / 4a) comes from
// a 24.40 fixed-point product with the rounded-up reciprocal of 4a, which gives
// exactly the quotient for every a up to the screen's width (checked for every
// a, b and j there), and the product only ever adds 4b times that reciprocal,
// so each pixel costs a shift and a multiply beside its store.
struct Trace {
    std::int32_t start;     // the first pixel's index in the screen
    std::int32_t row_step;  // +-kScreenWidth: the minor or major step's rows
    std::int32_t pixels;    // a + 1
    bool x_major;
    std::uint64_t position;  // minor(j) in 24.40 fixed point, for j = 0
    std::uint64_t increment;
};

Trace on_screen_trace(const LineSteps& line)
{
    assert(line.a > 0 && line.a < kScreenWidth && line.b >= 0 && line.b <= line.a);
    const std::uint64_t reciprocal = kLineReciprocals[static_cast<std::size_t>(line.a)];
    return {static_cast<std::int32_t>(line.y0 * kScreenWidth + line.x0),
            static_cast<std::int32_t>(line.step_y * kScreenWidth),
            static_cast<std::int32_t>(line.a + 1),
            line.x_major,
            static_cast<std::uint64_t>(3 * line.a) * reciprocal,
            static_cast<std::uint64_t>(4 * line.b) * reciprocal};
}

void draw_trace(Framebuffer& screen, const Trace& trace, Colour colour)
{
    Colour* const start = screen.pixels.data() + trace.start;
    const std::ptrdiff_t row_step = trace.row_step;
    const std::ptrdiff_t pixels = trace.pixels;
    std::uint64_t position = trace.position;
    // One loop per major axis, so neither multiplies by a step it does not need.
    if (trace.x_major) {
#pragma GCC unroll 4
        for (std::ptrdiff_t j = 0; j != pixels; ++j) {
            start[j + static_cast<std::ptrdiff_t>(position >> kLineFractionBits) * row_step] = colour;
            position += trace.increment;
        }
    } else {
        std::ptrdiff_t row_offset = 0;
#pragma GCC unroll 4
        for (std::ptrdiff_t j = 0; j != pixels; ++j) {
            start[row_offset + static_cast<std::ptrdiff_t>(position >> kLineFractionBits)] = colour;
            position += trace.increment;
            row_offset += row_step;
        }
    }
}

// The most lines that one call of same_colour_lines sorts.
constexpr std::size_t kSortedLines = 512;

// The lines at the batch's start that share the first one's colour, at most
// kSortedLines of them: their pixels are the same whatever order they are drawn
// in. The traces wholly on screen are drawn grouped by pixel count and major
// axis, so that each trace's loop ends where the one before it ended and its
// last branch is predicted; in drawing order, a globe's segments of 2 to 30
// pixels each ended in a mispredicted branch. The rest are drawn at once, in
// order. Adds the traced steps to `traced`; returns how many lines it drew.
std::size_t same_colour_lines(Framebuffer& screen, std::span<const Line> batch, std::int64_t& traced)
{
    constexpr std::size_t kLongest = 64;  // longer traces share the last group
    constexpr std::size_t kGroups = 2 * kLongest;
    std::array<Trace, kSortedLines> traces;
    std::array<std::uint8_t, kSortedLines> groups;
    std::array<std::uint16_t, kSortedLines> order;
    std::array<std::uint16_t, kGroups + 1> first{};
    const Colour colour = batch.front().colour;
    const std::size_t most = std::min(batch.size(), kSortedLines);
    std::size_t used = 0;
    std::size_t count = 0;
    for (; used < most && batch[used].colour == colour; ++used) {
        const Line& line = batch[used];
        const LineSteps steps = line_steps(line.x0, line.y0, line.x1, line.y1);
        if (steps.a == 0 || !wholly_on_screen(steps)) [[unlikely]] {
            traced += raster::line(screen, line.x0, line.y0, line.x1, line.y1, colour);
            continue;
        }
        traces[count] = on_screen_trace(steps);
        traced += steps.a + 1;
        const std::size_t group =
            2 * std::min<std::size_t>(static_cast<std::size_t>(steps.a), kLongest - 1) + steps.x_major;
        groups[count] = static_cast<std::uint8_t>(group);
        ++first[group + 1];
        ++count;
    }
    for (std::size_t group = 1; group <= kGroups; ++group)
        first[group] = static_cast<std::uint16_t>(first[group] + first[group - 1]);
    for (std::size_t i = 0; i < count; ++i)
        order[first[groups[i]]++] = static_cast<std::uint16_t>(i);
    for (std::size_t i = 0; i < count; ++i)
        draw_trace(screen, traces[order[i]], colour);
    return used;
}

// What both row codes search pixel by pixel: the short stretches, whose loops'
// exits are branches the processor predicts and runs on past, where a count of
// bits would make the next row's search wait for this row's loads.
class ByteLoopRow {
public:
    ByteLoopRow(Colour* row, Colour border)
        : m_row(row)
        , m_border(border)
    {
    }

    // The first column from `column` on that is not a border pixel; past `last` if
    // there is none up to it.
    int skip_border(int column, int last) const
    {
        while (column <= last && m_row[column] == m_border)
            ++column;
        return column;
    }

    // The first column of the run of non-border pixels that holds `column`.
    int run_left(int column) const
    {
        while (column > 0 && m_row[column - 1] != m_border)
            --column;
        return column;
    }

protected:
    Colour* m_row;
    Colour m_border;
};

// The row code without vector instructions: byte loops where runs of border
// pixels are short, the C library's memchr and memset where runs are long.
class PortableRow : public ByteLoopRow {
public:
    using ByteLoopRow::ByteLoopRow;

    // The last column of the run of non-border pixels that holds `column`.
    int run_right(int column) const
    {
        const auto* found = static_cast<const Colour*>(
            std::memchr(m_row + column + 1, m_border, static_cast<std::size_t>(kScreenWidth - 1 - column)));
        return found == nullptr ? kScreenWidth - 1 : static_cast<int>(found - m_row) - 1;
    }

    // Whether every pixel of columns left..right is of `colour`; eight at a time.
    bool holds_only(int left, int right, Colour colour) const
    {
        const Colour* const begin = m_row + left;
        const auto size = static_cast<std::size_t>(right - left + 1);
        const std::uint64_t pattern = 0x0101010101010101ULL * colour;
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, begin + i, sizeof word);
            if (word != pattern)
                return false;
        }
        for (; i < size; ++i) {
            if (begin[i] != colour)
                return false;
        }
        return true;
    }

    void paint(int left, int right, Colour colour) const
    {
        std::memset(m_row + left, colour, static_cast<std::size_t>(right - left + 1));
    }
};

#if VANTOLI_VECTOR_ROWS
// The row code with 64-byte vectors. A row is ten blocks of 64 pixels, each
// block's border pixels one compare away from a 64-bit mask, so the end of a run
// is a count of zero bits in the first block's mask that has one. Every block
// lies within its row, so nothing outside the screen is ever read.
class VectorRow : public ByteLoopRow {
public:
    static constexpr int kBlock = 64;
    static constexpr int kBlocks = kScreenWidth / kBlock;
    static_assert(kBlocks * kBlock == kScreenWidth);

    using ByteLoopRow::ByteLoopRow;

    VANTOLI_VECTOR_TARGET int run_right(int column) const
    {
        int block = column / kBlock;
        // The pixel at `column` is not a border pixel, so its bit is clear.
        std::uint64_t borders = matching(block, m_border) & (~std::uint64_t{0} << (column % kBlock));
        while (borders == 0) {
            if (++block == kBlocks)
                return kScreenWidth - 1;
            borders = matching(block, m_border);
        }
        return block * kBlock + __builtin_ctzll(borders) - 1;
    }

    VANTOLI_VECTOR_TARGET bool holds_only(int left, int right, Colour colour) const
    {
        for (int block = left / kBlock; block <= right / kBlock; ++block)
            if ((~matching(block, colour) & span_bits(block, left, right)) != 0)
                return false;
        return true;
    }

    // Stores of the widest size that fits, from the left end on, and one more
    // that ends at the right end, overlapping the one before: every byte
    // written lies in the run, and no store is a library call.
    VANTOLI_VECTOR_TARGET void paint(int left, int right, Colour colour) const
    {
        Colour* const begin = m_row + left;
        Colour* const end = m_row + right + 1;
        const int size = right - left + 1;
        const __m512i pixels = _mm512_set1_epi8(static_cast<char>(colour));
        if (size >= 64) {
            for (Colour* at = begin; at < end - 64; at += 64)
                _mm512_storeu_si512(at, pixels);
            _mm512_storeu_si512(end - 64, pixels);
        } else if (size >= 32) {
            // Narrower vectors of their own, not the wide one's lower half: GCC 12
            // takes that cast's undefined upper lanes for uninitialised values.
            const __m256i half = _mm256_set1_epi8(static_cast<char>(colour));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(begin), half);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), half);
        } else if (size >= 16) {
            const __m128i quarter = _mm_set1_epi8(static_cast<char>(colour));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(begin), quarter);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), quarter);
        } else {
            const std::uint64_t word = 0x0101010101010101ULL * colour;
            if (size >= 8) {
                std::memcpy(begin, &word, 8);
                std::memcpy(end - 8, &word, 8);
            } else if (size >= 4) {
                std::memcpy(begin, &word, 4);
                std::memcpy(end - 4, &word, 4);
            } else {
                begin[0] = colour;
                end[-1] = colour;
                begin[size / 2] = colour;
            }
        }
    }

private:
    // The pixels of block `block` that are of `colour`, one bit each.
    VANTOLI_VECTOR_TARGET std::uint64_t matching(int block, Colour colour) const
    {
        const __m512i pixels = _mm512_loadu_si512(m_row + block * kBlock);
        return _mm512_cmpeq_epi8_mask(pixels, _mm512_set1_epi8(static_cast<char>(colour)));
    }

    // The bits of columns left..right within block `block` (one that holds some of them).
    static std::uint64_t span_bits(int block, int left, int right)
    {
        const int first = block * kBlock;
        std::uint64_t bits = ~std::uint64_t{0};
        if (left > first)
            bits <<= left - first;
        if (right < first + kBlock - 1)
            bits &= ~std::uint64_t{0} >> (first + kBlock - 1 - right);
        return bits;
    }
};
#endif

// A span of a fill in its border colour, in the form the loop below follows it.
struct SimpleSpan {
    int row_y;
    int first;
    int last;
    int direction;
};

// Follows a fill in its border colour from row to row while each row holds the
// case of a convex shape: one run, starting at or after the span's first column
// on a border pixel, and ending within its last, so that the run is painted and
// goes on as the next span with nothing to push. It stops before touching a row
// that is not that case, which the general loop then takes as it is; true if so,
// false if the chain ended (no run in the span, or the screen's edge ahead).
template <typename Row> bool follow_simple_rows(Colour* pixels, SimpleSpan& span, Colour border, std::uint64_t& painted)
{
    Colour* row_pixels = pixels + span.row_y * kScreenWidth;
    const std::ptrdiff_t step = span.direction * kScreenWidth;
    // The rows beyond this one before the screen's edge, so that the loop counts down one number.
    int rows_ahead = span.direction > 0 ? kScreenHeight - 1 - span.row_y : span.row_y;
    int first = span.first;
    int last = span.last;
    std::uint64_t count = painted;
    for (;;) {
        const Row row(row_pixels, border);
        const int column = row.skip_border(first, last);
        if (column > last)
            break;
        const int run_right = row.run_right(column);
        if ((column > 0 && row_pixels[column - 1] != border) || run_right > last ||
            row.skip_border(run_right + 2, last) <= last) {
            span = {static_cast<int>((row_pixels - pixels) / kScreenWidth), first, last, span.direction};
            painted = count;
            return true;
        }
        row.paint(column, run_right, border);
        count += static_cast<std::uint64_t>(run_right - column + 1);
        if (rows_ahead == 0)
            break;
        --rows_ahead;
        row_pixels += step;
        first = column;
        last = run_right;
    }
    painted = count;
    return false;
}

// The loop above on its own, so that its few variables stay in registers
// around the row code's calls, apart from the general loop's many.
[[gnu::noinline]] bool follow_simple_portable_rows(Colour* pixels, SimpleSpan& span, Colour border,
                                                   std::uint64_t& painted)
{
    return follow_simple_rows<PortableRow>(pixels, span, border, painted);
}

#if VANTOLI_VECTOR_ROWS
VANTOLI_VECTOR_TARGET __attribute__((flatten, noinline)) bool
follow_simple_vector_rows(Colour* pixels, SimpleSpan& span, Colour border, std::uint64_t& painted)
{
    return follow_simple_rows<VectorRow>(pixels, span, border, painted);
}
#endif

}  // namespace

void plot(Framebuffer& screen, std::int64_t x, std::int64_t y, Colour colour)
{
    put(screen, x, y, colour);
}

std::int64_t line(Framebuffer& screen, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                  Colour colour)
{
    const LineSteps steps = line_steps(x0, y0, x1, y1);
    if (steps.a == 0) {
        put(screen, steps.x0, steps.y0, colour);
        return 1;
    }
    if (wholly_on_screen(steps)) {
        draw_trace(screen, on_screen_trace(steps), colour);
        return steps.a + 1;
    }
    const auto [from_x, from_y, to_x, to_y, a, b, step_y, x_major] = steps;

    // The j for which the major coordinate is on screen.
    std::int64_t first = 0;
    std::int64_t last = a;
    if (x_major) {
        first = std::max(first, -from_x);
        last = std::min(last, kScreenWidth - 1 - from_x);
    } else if (step_y > 0) {
        first = std::max(first, -from_y);
        last = std::min(last, kScreenHeight - 1 - from_y);
    } else {
        first = std::max(first, from_y - (kScreenHeight - 1));
        last = std::min(last, from_y);
    }
    if (first > last)
        return 0;

    // minor(j) = floor((4jb + 3a) / 4a), kept as a quotient and a remainder: not
    // the on-screen trace's fixed-point product, which is exact only for the
    // a < 640 its table covers, while a clipped line may be 2^29 pixels long.
    const std::int64_t denominator = 4 * a;
    std::int64_t numerator = 4 * first * b + 3 * a;
    std::int64_t minor = numerator / denominator;
    numerator -= minor * denominator;
    for (std::int64_t j = first; j <= last; ++j) {
        if (x_major)
            put(screen, from_x + j, from_y + step_y * minor, colour);
        else
            put(screen, from_x + minor, from_y + step_y * j, colour);
        numerator += 4 * b;
        if (numerator >= denominator) {
            numerator -= denominator;
            ++minor;
        }
    }
    return last - first + 1;
}

std::int64_t lines(Framebuffer& screen, std::span<const Line> batch)
{
    std::int64_t traced = 0;
    while (!batch.empty())
        batch = batch.subspan(same_colour_lines(screen, batch, traced));
    return traced;
}

void circle(Framebuffer& screen, std::int64_t cx, std::int64_t cy, std::int64_t r, Colour colour)
{
    if (r >= 0 && Framebuffer::on_screen(cx - r, cy - r) && Framebuffer::on_screen(cx + r, cy + r))
        midpoint_arc(r, 0, r, r, unchecked_reflections(screen, cx, cy, colour));
    else if (r > kWholeCircleRadius)
        huge_circle(screen, cx, cy, r, colour);
    else
        midpoint_arc(r, 0, r, r < 0 ? 0 : r, checked_reflections(screen, cx, cy, colour));
}

Filler::Filler(std::size_t capacity, RowCode code)
    : m_capacity(capacity)
    , m_vector_rows(code == RowCode::fastest && vector_rows_available())
{
    m_work.reserve(capacity);
}

bool Filler::vector_rows_available()
{
#if VANTOLI_VECTOR_ROWS
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return available;
#else
    return false;
#endif
}

bool Filler::fill(Framebuffer& screen, std::int64_t seed_x, std::int64_t seed_y, Colour fill, Colour border)
{
    m_painted = 0;
    if (!Framebuffer::on_screen(seed_x, seed_y))
        return true;
    const int x = static_cast<int>(seed_x);
    const int y = static_cast<int>(seed_y);
    if (screen.at(x, y) == border)
        return true;
    if (m_vector_rows)
        return fill_vector_rows(screen, x, y, fill, border);
    // Every fill of the demo is in its border colour: no run there can already
    // be wholly of the fill colour, so that test is compiled out of its loop.
    return fill == border ? fill_rows<PortableRow, true>(screen, x, y, fill, border)
                          : fill_rows<PortableRow, false>(screen, x, y, fill, border);
}

#if VANTOLI_VECTOR_ROWS
// The whole fill compiled for the vector instructions, the row code inlined.
VANTOLI_VECTOR_TARGET __attribute__((flatten)) bool Filler::fill_vector_rows(Framebuffer& screen, int x, int y,
                                                                             Colour fill, Colour border)
{
    return fill == border ? fill_rows<VectorRow, true>(screen, x, y, fill, border)
                          : fill_rows<VectorRow, false>(screen, x, y, fill, border);
}
#else
bool Filler::fill_vector_rows(Framebuffer& screen, int x, int y, Colour fill, Colour border)
{
    return fill == border ? fill_rows<PortableRow, true>(screen, x, y, fill, border)
                          : fill_rows<PortableRow, false>(screen, x, y, fill, border);
}
#endif

// Scanline flood fill. A span names a row and the columns of the run it was
// found from; every run of that row touching those columns is painted and
// passes the fill on: to the row ahead, and back towards the row it came from
// only beyond the parent run, since within it that row is done. Beyond the
// seed's row, a run already wholly of the fill colour passes nothing on, which
// is what ends a fill whose fill colour is not its border colour. The first run
// that passes the fill on ahead is the next span, without a trip through the
// list. The span in hand and the painted count live in locals, which the
// compiler can keep in registers around the row code's calls.
template <typename Row, bool kFillIsBorder>
bool Filler::fill_rows(Framebuffer& screen, int x, int y, Colour fill, Colour border)
{
    m_work.clear();
    bool finished = true;
    const auto push = [&](int row, int left, int right, int direction) {
        if (row < 0 || row >= kScreenHeight)
            return;
        if (m_work.size() == m_capacity) {
            finished = false;
            return;
        }
        m_work.push_back({static_cast<std::int16_t>(row), static_cast<std::int16_t>(left),
                          static_cast<std::int16_t>(right), static_cast<std::int8_t>(direction)});
    };
    Colour* const pixels = screen.pixels.data();

    // The seed's run is painted, and passes the fill on both ways, whatever it
    // holds: upwards through the list, downwards at once.
    const Row seed_row(pixels + y * kScreenWidth, border);
    const int left = seed_row.run_left(x);
    const int right = seed_row.run_right(x);
    seed_row.paint(left, right, fill);
    std::uint64_t painted = static_cast<std::uint64_t>(right - left + 1);
    push(y - 1, left, right, -1);
    int row_y = y + 1;
    int first = left;
    int last = right;
    int direction = 1;
    bool have_span = row_y < kScreenHeight;

    for (;;) {
        if (!have_span) {
            if (m_work.empty() || !finished)
                break;
            const Span next = m_work.back();
            m_work.pop_back();
            row_y = next.y;
            first = next.left;
            last = next.right;
            direction = next.direction;
        }
        have_span = false;
        if constexpr (kFillIsBorder) {
            SimpleSpan simple{row_y, first, last, direction};
            bool handed_over = false;
#if VANTOLI_VECTOR_ROWS
            if constexpr (std::is_same_v<Row, VectorRow>)
                handed_over = follow_simple_vector_rows(pixels, simple, border, painted);
            else
#endif
                handed_over = follow_simple_portable_rows(pixels, simple, border, painted);
            if (!handed_over)
                continue;
            row_y = simple.row_y;
            first = simple.first;
            last = simple.last;
        }
        const Row row(pixels + row_y * kScreenWidth, border);
        const int ahead = row_y + direction;
        int column = row.skip_border(first, last);
        if (column > last)
            continue;
        // The first run that passes the fill on goes on as the next span, the others through the list.
        int next_first = 0;
        int next_last = 0;
        bool first_run = true;
        do {
            const int run_left = row.run_left(column);
            const int run_right = row.run_right(column);
            const bool paint = kFillIsBorder || !row.holds_only(run_left, run_right, fill);
            if (paint) {
                row.paint(run_left, run_right, fill);
                painted += static_cast<std::uint64_t>(run_right - run_left + 1);
            }
            if (paint || row_y == y) {
                if (first_run) {
                    next_first = run_left;
                    next_last = run_right;
                    have_span = ahead >= 0 && ahead < kScreenHeight;
                    first_run = false;
                } else {
                    push(ahead, run_left, run_right, direction);
                }
                if (run_left < first)
                    push(row_y - direction, run_left, first - 1, -direction);
                if (run_right > last)
                    push(row_y - direction, last + 1, run_right, -direction);
            }
            column = row.skip_border(run_right + 2, last);
        } while (column <= last);
        if (have_span) {
            row_y = ahead;
            first = next_first;
            last = next_last;
        }
    }
    m_painted = painted;
    return finished;
}

void glyph_cell(Framebuffer& screen, int row, int column, const std::uint8_t (&glyph)[kCellHeight], Colour foreground)
{
    assert(row >= 0 && row < kTextRows && column >= 0 && column < kTextColumns);
    for (int line = 0; line < kCellHeight; ++line) {
        auto cell =
            screen.row(row * kCellHeight + line).subspan(static_cast<std::size_t>(column * kCellWidth), kCellWidth);
        const std::uint8_t bits = glyph[line];
        // Each bit, from the left, as a mask of all ones or none: no branch per pixel.
        for (int i = 0; i < kCellWidth; ++i)
            cell[static_cast<std::size_t>(i)] = foreground & static_cast<Colour>(-((bits >> (7 - i)) & 1));
    }
}

void scroll_text_rows(Framebuffer& screen, int last_row)
{
    assert(last_row >= 1 && last_row <= kTextRows);
    const std::size_t row_bytes = static_cast<std::size_t>(kScreenWidth * kCellHeight);
    // Each text row into the one above it, top first: copies that never overlap.
    for (int row = 1; row < last_row; ++row)
        std::memcpy(screen.pixels.data() + row_bytes * static_cast<std::size_t>(row - 1),
                    screen.pixels.data() + row_bytes * static_cast<std::size_t>(row), row_bytes);
    std::memset(screen.pixels.data() + row_bytes * static_cast<std::size_t>(last_row - 1), 0, row_bytes);
}

}  // namespace vantoli::raster
