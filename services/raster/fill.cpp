// The raster layer's fill: the work list, the choice of row code, and the
// portable row code, plain loops and the C library's memchr and memset.

#include "services/raster.h"
#include "services/raster/fill_rows.h"

#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace vantoli::raster {

namespace {

// The row code without vector instructions: byte loops where runs of border
// pixels are short, the C library's memchr and memset where runs are long.
class PortableRow : public fill_detail::ByteLoopRow {
public:
    using ByteLoopRow::ByteLoopRow;

    static bool follow_simple(Colour* pixels, fill_detail::SimpleSpan& span, Colour border, std::uint64_t& painted);

    // The last column of the run of non-border pixels that holds `column`.
    int run_right(int column) const
    {
#if defined(__wasm_simd128__)
        // WebAssembly's C library looks a byte at a time: sixteen at a time here,
        // each block within the row, then the row's last few one by one.
        const v128_t border = wasm_i8x16_splat(static_cast<std::int8_t>(m_border));
        int at = column + 1;
        for (; at + 16 <= kScreenWidth; at += 16) {
            const auto borders =
                static_cast<std::uint32_t>(wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(m_row + at), border)));
            if (borders != 0)
                return at + __builtin_ctz(borders) - 1;
        }
        for (; at < kScreenWidth; ++at)
            if (m_row[at] == m_border)
                return at - 1;
        return kScreenWidth - 1;
#endif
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

[[gnu::noinline]] bool PortableRow::follow_simple(Colour* pixels, fill_detail::SimpleSpan& span, Colour border,
                                                  std::uint64_t& painted)
{
    return fill_detail::follow_simple_rows<PortableRow>(pixels, span, border, painted);
}

}  // namespace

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
#if VANTOLI_VECTOR_ROWS
    if (m_vector_rows)
        return fill_vector_rows(screen, x, y, fill, border);
#endif
    // Every fill of the demo is in its border colour: no run there can already
    // be wholly of the fill colour, so that test is compiled out of its loop.
    return fill == border ? fill_rows<PortableRow, true>(screen, x, y, fill, border)
                          : fill_rows<PortableRow, false>(screen, x, y, fill, border);
}

}  // namespace vantoli::raster
