/*
 * Sizes an output's buffers and keeps two of them in step. The painter follows a single picture,
 * the one on screen, so its changes only suit a buffer that already holds that picture.
 * DoubleBuffer::paint therefore first copies into the chosen buffer what its CatchUp lacks, then
 * paints the changes there, then notes them as lacking in the other. A new layout makes the next
 * paint start afresh.
 */
#include "platform/wayland/output_painting.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace vantoli::wayland {

BufferSize buffer_size(int width, int height, int output_scale, std::uint32_t scale_120ths)
{
    if (scale_120ths != 0) {
        // The fractional-scale rule: round(size * scale), halves away from zero.
        const auto scaled = [scale_120ths](int size) {
            // Adding 60, half the divisor, turns truncation into rounding: 101 at 180 gives (18180
            // + 60) / 120 = 152, for 151.5.
            return static_cast<int>((static_cast<long long>(size) * scale_120ths + 60) / 120);
        };
        return {scaled(width), scaled(height), 1};
    }
    const int scale = std::max(output_scale, 1);
    return {width * scale, height * scale, scale};
}

void CatchUp::add(std::span<const PictureRect> rectangles)
{
    if (m_whole)
        return;
    // The subtraction cannot wrap, as m_count never exceeds kMost. Keeping only part of the list
    // would leave stale pixels, so the whole buffer is marked instead.
    if (rectangles.size() > kMost - m_count) {
        m_whole = true;
        return;
    }
    std::copy(rectangles.begin(), rectangles.end(), m_rectangles.begin() + static_cast<std::ptrdiff_t>(m_count));
    m_count += rectangles.size();
}

void CatchUp::clear()
{
    m_count = 0;
    m_whole = false;
}

void copy_rectangles(PixelTarget from, PixelTarget to, std::span<const PictureRect> rectangles)
{
    assert(from.width == to.width && from.height == to.height);
    for (const PictureRect& rectangle : rectangles) {
        // Clipped once: a rectangle is the painter's, inside the target.
        const int left = std::clamp(rectangle.x, 0, to.width);
        // With left as the lower bound, a negative width gives an empty row, not a huge byte
        // count.
        const int right = std::clamp(rectangle.x + rectangle.width, left, to.width);
        const int top = std::clamp(rectangle.y, 0, to.height);
        const int bottom = std::clamp(rectangle.y + rectangle.height, top, to.height);
        const auto bytes = static_cast<std::size_t>(right - left) * sizeof(std::uint32_t);
        for (int y = top; y < bottom; ++y)
            std::memcpy(to.pixels + y * to.pitch + left, from.pixels + y * from.pitch + left, bytes);
    }
}

void DoubleBuffer::lay_out(int width, int height, PictureRect place, Filter filter, const TargetPalette& colours)
{
    m_painter.lay_out(width, height, place, filter, colours);
    m_catch_up[0].clear();
    m_catch_up[1].clear();
    m_on_screen = -1;
}

bool DoubleBuffer::laid_out_for(int width, int height, PictureRect place) const
{
    return m_painter.laid_out_for(width, height, place);
}

std::span<const PictureRect> DoubleBuffer::paint(const Framebuffer& frame, int index,
                                                 const std::array<PixelTarget, 2>& buffers)
{
    assert(index == 0 || index == 1);
    const auto chosen = static_cast<std::size_t>(index);
    const auto other = 1 - chosen;
    if (m_on_screen < 0) {
        const auto damage = m_painter.paint_all(frame, buffers[chosen]);
        m_catch_up[other].clear();
        // Must follow clear(), which resets this flag.
        m_catch_up[other].set_whole();
        m_on_screen = index;
        return damage;
    }
    // First the picture on screen: the chosen buffer may be a commit or more behind.
    if (index != m_on_screen) {
        CatchUp& lacking = m_catch_up[chosen];
        if (lacking.whole()) {
            const PictureRect everything{0, 0, buffers[chosen].width, buffers[chosen].height};
            copy_rectangles(buffers[other], buffers[chosen], std::span(&everything, 1));
        } else {
            copy_rectangles(buffers[other], buffers[chosen], lacking.rectangles());
        }
        lacking.clear();
    }
    const auto damage = m_painter.paint_changes(frame, buffers[chosen]);
    // The early return keeps m_on_screen: nothing new is committed, and the caught-up buffer now
    // equals the screen.
    if (damage.empty())
        return damage;
    // The chosen buffer's own list is empty by now, either just cleared or because it was already
    // on screen.
    m_catch_up[other].add(damage);
    m_on_screen = index;
    return damage;
}

}  // namespace vantoli::wayland
