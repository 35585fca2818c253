#pragma once

// The pure raster layer: shapes on a framebuffer passed in, in integer pixel
// coordinates. No rounding, no cursors, no event checks: the display operations
// add those. A file for each shape under raster/: lines, circles, the fill (and
// its vector rows), text.

#include "services/framebuffer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vantoli::raster {

// Coordinates are limited to this magnitude before they reach the raster layer,
// so every product below fits in 64 bits.
inline constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 28;

// Sets a pixel if it is on the screen.
inline void plot(Framebuffer& screen, std::int64_t x, std::int64_t y, Colour colour)
{
    if (Framebuffer::on_screen(x, y))
        screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = colour;
}

// Both ends drawn, traced from the end with the smaller x. With extents a >= b,
// pixel j = 0..a steps j along the longer axis and floor(j*b/a + 3/4) along the
// other. Only the part of the line on screen costs time. Returns the steps
// traced: the pixels of the line whose longer-axis coordinate is on screen.
std::int64_t line(Framebuffer& screen, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                  Colour colour);

// A line of a batch, with its colour.
struct Line {
    std::int64_t x0, y0, x1, y1;
    Colour colour;
};

// Draws the lines as `line` would, one after another, and returns their traced
// steps in all. Lines of one colour that follow each other are drawn in an order
// of their own, which leaves the same pixels.
std::int64_t lines(Framebuffer& screen, std::span<const Line> batch);

// The same for at most 512 lines of one colour whose every end is on screen,
// with no clipping test: their caller knows that for the whole batch.
std::int64_t unclipped_lines(Framebuffer& screen, std::span<const Line> batch);

// Midpoint circle of radius r around (cx, cy): (u, v) from (0, r), d = 1 - r,
// each (u, v) reached lighting its eight reflections.
void circle(Framebuffer& screen, std::int64_t cx, std::int64_t cy, std::int64_t r, Colour colour);

// Paints the 4-connected region of non-border pixels holding the seed. Every run
// of the seed's row that the fill reaches passes it on to the next rows, whatever
// it holds; beyond that row, a run already wholly of the fill colour does not.
// Works through an explicit list of pending row spans allocated once.
class Filler {
public:
    // More spans than a full screen can ever have pending. Beyond the seed's row a
    // run passes the fill on at most once (it is wholly of the fill colour after),
    // and a run that passes it on pushes at most three spans (the row ahead, and
    // the parts of the row behind beyond its parent run); a row holds at most 320
    // runs. A run of the seed's row passes it on again each time a run of the rows
    // beside it reaches it back, at most once per such pair of touching runs.
    static constexpr std::size_t kScreenCapacity = 3 * (kScreenWidth / 2) * kScreenHeight + 3 * 3 * kScreenWidth + 2;

    // The code that searches and paints the rows: plain loops and the C
    // library's memchr and memset, or where the processor has them, 64-pixel
    // vector blocks whose border pixels are bit masks (chosen at run time).
    enum class RowCode { fastest, portable };

    explicit Filler(std::size_t capacity = kScreenCapacity, RowCode code = RowCode::fastest);

    // Whether this processor runs the vector row code.
    static bool vector_rows_available();
    // Whether this Filler does.
    bool uses_vector_rows() const { return m_vector_rows; }

    // False if the work list ran out; the screen is then partly filled.
    bool fill(Framebuffer& screen, std::int64_t x, std::int64_t y, Colour fill, Colour border);
    // How many pixels the last fill painted: the lengths of its painted runs (the
    // seed's run always, any other run unless it already was wholly of the fill
    // colour), each counted once.
    std::uint64_t painted() const { return m_painted; }

private:
    struct Span {
        std::int16_t y;
        std::int16_t left;
        std::int16_t right;
        std::int8_t direction;  // the row the span was found from lies at y - direction
    };
    static_assert(sizeof(Span) == 8);
    // The fill from the seed (x, y), on screen and not a border pixel, with the row
    // code `Row`; compiled apart for a fill in its border colour (raster/fill_rows.h).
    template <typename Row, bool kFillIsBorder>
    bool fill_rows(Framebuffer& screen, int x, int y, Colour fill, Colour border);
    // The same with the vector row code, built only where it applies (raster/fill_vector_rows.cpp).
    bool fill_vector_rows(Framebuffer& screen, int x, int y, Colour fill, Colour border);

    std::vector<Span> m_work;
    std::size_t m_capacity;
    bool m_vector_rows;
    std::uint64_t m_painted = 0;
};

// Writes one 8x16 glyph into the text cell at (row, column), counted from 0:
// glyph bits in `foreground`, the rest of the cell colour 0.
void glyph_cell(Framebuffer& screen, int row, int column, const std::uint8_t (&glyph)[kCellHeight], Colour foreground);

// Moves text rows [1, last_row) up by one (0-based rows) and clears row last_row - 1.
void scroll_text_rows(Framebuffer& screen, int last_row);

}  // namespace vantoli::raster
