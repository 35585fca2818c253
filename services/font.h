#pragma once

#include <cstdint>

namespace vantoli {

// The 8x16 code-page-437 glyphs, compiled in from the console font at build
// time: kFontGlyphs[code][line], line 0 at the top, bit 7 the leftmost pixel.
extern const std::uint8_t kFontGlyphs[256][16];

}  // namespace vantoli
