#pragma once

// The display operations the program draws with. Every operation starts with
// check_events(); coordinates are rounded to the nearest integer, ties to even;
// nothing is drawn off screen, but the graphics cursor still moves there.

#include "services/framebuffer.h"

#include <cstdint>
#include <string_view>

namespace vantoli {

void clear_screen();
void set_screen_mode();  // 640 x 480, 16 colours
void set_text_size(double columns, double rows);
void set_foreground(double colour);
void locate(double row, double column);
void print_line(std::string_view text);  // bytes are code-page-437 codes
void set_pixel(double x, double y);
void set_pixel(double x, double y, double colour);
void line_to(double x, double y);
void draw_circle(double x, double y, double radius, double colour);
void border_fill(double x, double y, double fill);
void border_fill(double x, double y, double fill, double border);

// Round to nearest, ties to even, limited to the raster layer's range; NaN
// goes to the far negative end, off screen.
std::int64_t to_pixel(double value);
// A colour number: rounded like a coordinate, then its low four bits.
Colour to_colour(double value);

}  // namespace vantoli
