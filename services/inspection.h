#pragma once

// What the tests and the fuzzer look at beyond the seam: the cursors, the
// foreground, and the fill's work list. Neither the program nor a back end
// needs them.

#include "services/framebuffer.h"

#include <cstddef>
#include <cstdint>

namespace vantoli {

struct TextCursor {
    int row;     // 1-30
    int column;  // 1-80
};
TextCursor text_cursor();
Point graphics_cursor();
Colour foreground();
// The fill's work list; the default never runs out on a 640 x 480 screen.
void set_fill_capacity(std::size_t spans);

}  // namespace vantoli
