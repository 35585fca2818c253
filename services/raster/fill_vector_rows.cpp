// The fill's vector row code, for processors with AVX-512: 64-pixel blocks
// whose border pixels are bit masks. Filler chooses it at run time.

#include "services/raster.h"
#include "services/raster/fill_rows.h"

#if VANTOLI_VECTOR_ROWS

#include <immintrin.h>

#include <cstring>

#define VANTOLI_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,bmi,bmi2")))

namespace vantoli::raster {

namespace {

// The row code with 64-byte vectors. A row is ten blocks of 64 pixels, each
// block's border pixels one compare away from a 64-bit mask, so the end of a run
// is a count of zero bits in the first block's mask that has one. Every block
// lies within its row, so nothing outside the screen is ever read.
class VectorRow : public fill_detail::ByteLoopRow {
public:
    static constexpr int kBlock = 64;
    static constexpr int kBlocks = kScreenWidth / kBlock;
    static_assert(kBlocks * kBlock == kScreenWidth);

    using ByteLoopRow::ByteLoopRow;

    static bool follow_simple(Colour* pixels, fill_detail::SimpleSpan& span, Colour border, std::uint64_t& painted);

    VANTOLI_VECTOR_TARGET int run_right(int column) const
    {
        int block = column / kBlock;
        // The pixel at `column` is not a border pixel, so its bit is clear.
        std::uint64_t borders = matching(block, m_border) & (~std::uint64_t{0} << (column % kBlock));
        while (borders == 0) {
            if (++block == kBlocks)
                return kScreenWidth - 1;
            borders = matching(block, m_border);
        }
        return block * kBlock + __builtin_ctzll(borders) - 1;
    }

    VANTOLI_VECTOR_TARGET bool holds_only(int left, int right, Colour colour) const
    {
        for (int block = left / kBlock; block <= right / kBlock; ++block)
            if ((~matching(block, colour) & span_bits(block, left, right)) != 0)
                return false;
        return true;
    }

    // Stores of the widest size that fits, from the left end on, and one more
    // that ends at the right end, overlapping the one before: every byte
    // written lies in the run, and no store is a library call.
    VANTOLI_VECTOR_TARGET void paint(int left, int right, Colour colour) const
    {
        Colour* const begin = m_row + left;
        Colour* const end = m_row + right + 1;
        const int size = right - left + 1;
        const __m512i pixels = _mm512_set1_epi8(static_cast<char>(colour));
        if (size >= 64) {
            for (Colour* at = begin; at < end - 64; at += 64)
                _mm512_storeu_si512(at, pixels);
            _mm512_storeu_si512(end - 64, pixels);
        } else if (size >= 32) {
            // Narrower vectors of their own, not the wide one's lower half: GCC 12
            // takes that cast's undefined upper lanes for uninitialised values.
            const __m256i half = _mm256_set1_epi8(static_cast<char>(colour));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(begin), half);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), half);
        } else if (size >= 16) {
            const __m128i quarter = _mm_set1_epi8(static_cast<char>(colour));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(begin), quarter);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), quarter);
        } else {
            const std::uint64_t word = 0x0101010101010101ULL * colour;
            if (size >= 8) {
                std::memcpy(begin, &word, 8);
                std::memcpy(end - 8, &word, 8);
            } else if (size >= 4) {
                std::memcpy(begin, &word, 4);
                std::memcpy(end - 4, &word, 4);
            } else {
                begin[0] = colour;
                end[-1] = colour;
                begin[size / 2] = colour;
            }
        }
    }

private:
    // The pixels of block `block` that are of `colour`, one bit each.
    VANTOLI_VECTOR_TARGET std::uint64_t matching(int block, Colour colour) const
    {
        const __m512i pixels = _mm512_loadu_si512(m_row + block * kBlock);
        return _mm512_cmpeq_epi8_mask(pixels, _mm512_set1_epi8(static_cast<char>(colour)));
    }

    // The bits of columns left..right within block `block` (one that holds some of them).
    static std::uint64_t span_bits(int block, int left, int right)
    {
        const int first = block * kBlock;
        std::uint64_t bits = ~std::uint64_t{0};
        if (left > first)
            bits <<= left - first;
        if (right < first + kBlock - 1)
            bits &= ~std::uint64_t{0} >> (first + kBlock - 1 - right);
        return bits;
    }
};
VANTOLI_VECTOR_TARGET __attribute__((flatten, noinline)) bool
VectorRow::follow_simple(Colour* pixels, fill_detail::SimpleSpan& span, Colour border, std::uint64_t& painted)
{
    return fill_detail::follow_simple_rows<VectorRow>(pixels, span, border, painted);
}

}  // namespace

// The whole fill compiled for the vector instructions, the row code inlined.
VANTOLI_VECTOR_TARGET __attribute__((flatten)) bool Filler::fill_vector_rows(Framebuffer& screen, int x, int y,
                                                                             Colour fill, Colour border)
{
    return fill == border ? fill_rows<VectorRow, true>(screen, x, y, fill, border)
                          : fill_rows<VectorRow, false>(screen, x, y, fill, border);
}

}  // namespace vantoli::raster

#endif
