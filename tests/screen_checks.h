#pragma once

// Expectations about a whole screen shared by the tests: the pixels drawn on
// black, and the text cells against the font table.

#include "services/font.h"
#include "services/framebuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace vantoli::test {

using Pixel = std::pair<std::int64_t, std::int64_t>;

// Every pixel that is not black (colour 0), sorted by (x, y).
inline std::vector<Pixel> lit_pixels(const Framebuffer& screen)
{
    std::vector<Pixel> lit;
    for (int x = 0; x < kScreenWidth; ++x)
        for (int y = 0; y < kScreenHeight; ++y)
            if (screen.at(x, y) != 0)
                lit.emplace_back(x, y);
    return lit;
}

// Whether the text cell at (row, column), counted from 1, shows exactly the
// glyph of `code` in `ink` on colour 0.
inline ::testing::AssertionResult cell_shows(const Framebuffer& screen, int row, int column, unsigned char code,
                                             Colour ink)
{
    for (int line = 0; line < kCellHeight; ++line)
        for (int bit = 0; bit < kCellWidth; ++bit) {
            const bool set = (kFontGlyphs[code][line] & (0x80 >> bit)) != 0;
            const int x = kCellWidth * (column - 1) + bit;
            const int y = kCellHeight * (row - 1) + line;
            const Colour actual = screen.at(x, y);
            if (actual != (set ? ink : 0))
                return ::testing::AssertionFailure()
                    << "row " << row << " column " << column << " should show code " << int{code} << " in colour "
                    << int{ink} << ", but its pixel (" << x << ", " << y << ") has colour " << int{actual};
        }
    return ::testing::AssertionSuccess();
}

}  // namespace vantoli::test
