// Text: one glyph's cell and the scroll of the text rows.

#include "services/raster.h"

#include "tests/ascii_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using vantoli::Colour;
using vantoli::Framebuffer;
using vantoli::kScreenHeight;
using vantoli::kScreenWidth;
using namespace vantoli::test;
namespace raster = vantoli::raster;

// One glyph replaces its whole cell: bits in the foreground, the rest black,
// nothing outside the cell touched.
TEST(RasterText, GlyphReplacesItsWholeCell)
{
    std::uint8_t glyph[vantoli::kCellHeight] = {};
    glyph[0] = 0x80;   // top-left pixel
    glyph[7] = 0xF0;   // left half of line 7
    glyph[15] = 0x01;  // bottom-right pixel
    auto screen = blank_screen(kOtherColour);
    raster::glyph_cell(*screen, 2, 3, glyph, kWhite);  // row 3, column 4 counted from 1: x 24-31, y 32-47
    EXPECT_EQ(read_art(*screen, 23, 31, 10, 18),
              "++++++++++\n"
              "+@.......+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+@@@@....+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+........+\n"
              "+.......@+\n"
              "++++++++++\n");
    EXPECT_EQ(std::count(screen->pixels.begin(), screen->pixels.end(), kOtherColour),
              kScreenWidth * kScreenHeight - 8 * 16);
}

// Scrolling moves text rows 2..29 up by one, clears row 29 and leaves row 30.
TEST(RasterText, ScrollMovesRowsUpAndClearsTheLast)
{
    auto screen = blank_screen();
    const auto row_colour = [](int text_row) { return static_cast<Colour>(text_row % 15 + 1); };  // never 0
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            screen->pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
                static_cast<Colour>((x + y) % 4 == 0 ? 0 : row_colour(y / 16));
    raster::scroll_text_rows(*screen, 29);
    for (int y = 0; y < kScreenHeight; ++y) {
        const int text_row = y / 16;  // from 0
        for (int x = 0; x < kScreenWidth; ++x) {
            Colour expected;
            if (text_row < 28)
                expected = (x + y + 16) % 4 == 0 ? 0 : row_colour(text_row + 1);
            else if (text_row == 28)
                expected = 0;
            else
                expected = (x + y) % 4 == 0 ? 0 : row_colour(text_row);
            ASSERT_EQ(screen->at(x, y), expected) << "pixel (" << x << ", " << y << ")";
        }
    }
}

}  // namespace
