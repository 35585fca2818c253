// The raster layer's text: a character cell, and the text rows scrolled.

#include "services/raster.h"

#include <cassert>
#include <cstring>

namespace vantoli::raster {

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
