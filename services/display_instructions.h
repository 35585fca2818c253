#pragma once

// The display's two uses of x86-64 instructions, each beside the portable code
// it stands for (and the first's WebAssembly instructions): a coordinate
// converted to the nearest integer, and a waiting
// line stored with the graphics cursor in 16-byte stores. The stores rely on
// the layouts of Point and raster::Line, which the static_asserts pin.

#include "services/framebuffer.h"
#include "services/machine.h"
#include "services/raster.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace vantoli::display_instructions {

// What nearest_or_invalid gives for NaN and values beyond 64 bits, and always
// where there is no conversion instruction.
inline constexpr std::int64_t kInvalid = std::numeric_limits<std::int64_t>::min();

// The nearest integer by one conversion, which rounds in the current mode (to
// nearest, ties to even); kInvalid where it has no answer.
inline std::int64_t nearest_or_invalid([[maybe_unused]] double value)
{
#if defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(value));
#elif defined(__wasm__)
    // WebAssembly rounds to the nearest, ties to even, in one instruction
    // (f64.nearest); NaN and values beyond 2^62 are left to the limits.
    const double rounded = __builtin_rint(value);
    return __builtin_fabs(rounded) < 0x1p62 ? static_cast<std::int64_t>(rounded) : kInvalid;
#else
    return kInvalid;
#endif
}

// Each 16-byte store covers two 64-bit coordinates, x then y.
static_assert(std::is_standard_layout_v<Point> && sizeof(Point) == 16 && offsetof(Point, x) == 0 &&
              offsetof(Point, y) == 8);
static_assert(std::is_standard_layout_v<raster::Line> && offsetof(raster::Line, x0) == 0 &&
              offsetof(raster::Line, y0) == 8 && offsetof(raster::Line, x1) == 16 && offsetof(raster::Line, y1) == 24);

// Stores the line from `cursor` to `to` in `colour` at `line`, and moves the
// cursor to `to`.
inline void store_line(raster::Line& line, Point& cursor, Point to, Colour colour)
{
#if defined(__x86_64__)
    // The cursor is written as one 16-byte store, so that the next line's
    // 16-byte load of it is forwarded from that store: from two 8-byte stores
    // it could not be, and would wait for both to reach the cache.
    const __m128i end = _mm_set_epi64x(to.y, to.x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&line.x0), _mm_loadu_si128(reinterpret_cast<const __m128i*>(&cursor)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&line.x1), end);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&cursor), end);
    line.colour = colour;
#else
    line = {cursor.x, cursor.y, to.x, to.y, colour};
    cursor = to;
#endif
}

}  // namespace vantoli::display_instructions
