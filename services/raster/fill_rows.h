#pragma once

// The fill's rows, shared by its two row codes: the byte loops both use, the
// loop that follows a convex shape from row to row, and the general scanline
// loop. Included by raster/fill.cpp (the portable row code) and
// raster/fill_vector_rows.cpp (the vector row code), which each compile these
// with their own row code.

#include "services/raster.h"

#include <cstdint>

// The vector row code needs x86-64 and the GNU compilers' target attributes;
// the web build and other processors run the portable code alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define VANTOLI_VECTOR_ROWS 1
#else
#define VANTOLI_VECTOR_ROWS 0
#endif

namespace vantoli::raster::fill_detail {

// What both row codes search pixel by pixel: the short stretches, whose loops'
// exits are branches the processor predicts and runs on past, where a count of
// bits would make the next row's search wait for this row's loads.
//
// A row code derives from it and adds run_right (the last column of the run
// holding a column), holds_only (whether columns left..right are all of a
// colour), paint, and follow_simple: follow_simple_rows below with itself,
// compiled out of line so that its few variables stay in registers around the
// row code, apart from the general loop's many.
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

}  // namespace vantoli::raster::fill_detail

namespace vantoli::raster {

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
            fill_detail::SimpleSpan simple{row_y, first, last, direction};
            if (!Row::follow_simple(pixels, simple, border, painted))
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

}  // namespace vantoli::raster
