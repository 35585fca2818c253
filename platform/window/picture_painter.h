#pragma once

// The window's picture: the 640 x 480 colour indices scaled into a 32-bit
// target (the window's surface), only where they changed since the last
// paint. It knows nothing of SDL, so that it is tested without a window.

#include "platform/window/layout.h"
#include "services/framebuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vantoli::window {

// Rows of 32-bit pixels of any channel order with 8 bits a channel.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;  // in pixels
    int width = 0;
    int height = 0;
};

// The 16 colours as the target's pixels.
using TargetPalette = std::array<std::uint32_t, 16>;

// One destination pixel along an axis: source `first`, blended towards source
// `second` by `weight` 256ths; weight 0 is a plain copy of `first`.
struct ScaleTap {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t weight = 0;

    friend bool operator==(const ScaleTap&, const ScaleTap&) = default;
};

// The taps of `destination` pixels showing `source` ones. Nearest-neighbour
// samples each pixel's centre. Sharp scaling is nearest by the largest whole
// factor, then linear to the final size, so that every source pixel keeps the
// same width with at most one blended pixel at each edge; at a whole factor it
// is nearest, and so it is below 1x, where there is no whole factor.
std::vector<ScaleTap> scale_taps(int source, int destination, Filter filter);

class PicturePainter {
public:
    // The most rectangles one paint hands the display; more changes are merged.
    static constexpr std::size_t kMaxRectangles = 32;

    PicturePainter();

    // Sets where the picture goes in a target of `width` x `height`, how it is
    // filtered and its colours. The next paint must be paint_all.
    void lay_out(int width, int height, PictureRect place, Filter filter, const TargetPalette& colours);
    bool laid_out_for(int width, int height, PictureRect place) const;
    // The layout step of a target that may change: lays the picture out for a
    // target of `width` x `height`, placed by `scaling`, unless it is laid out
    // so already with that filter and those colours. True when it laid it out
    // anew: the next paint must be paint_all.
    bool fit(int width, int height, Scaling scaling, Filter filter, const TargetPalette& colours);
    // The picture as the target shows it since the last paint.
    const Framebuffer& painted() const { return *m_painted; }

    // Paints the whole target: the picture, and black around it. Returns the
    // whole target as the one rectangle to show.
    std::span<const PictureRect> paint_all(const Framebuffer& frame, PixelTarget target);
    // Paints only what changed since the last paint, and returns the target's
    // rectangles that changed: none when nothing did.
    std::span<const PictureRect> paint_changes(const Framebuffer& frame, PixelTarget target);

private:
    struct Span {
        int first = 0;
        int end = 0;
    };
    void find_changes(const Framebuffer& frame);
    PictureRect paint_source_rectangle(const Framebuffer& frame, PixelTarget target, PictureRect source);
    void scale_row(const Colour* source, std::uint32_t* out, int left, int right) const;

    int m_width = 0;
    int m_height = 0;
    PictureRect m_place;
    Filter m_filter = Filter::sharp;
    TargetPalette m_colours{};
    std::vector<ScaleTap> m_columns;  // one per column of the placed picture
    std::vector<ScaleTap> m_rows;
    std::vector<std::uint32_t> m_scaled_rows[2];  // source rows scaled across, by parity
    // The placed picture's columns a source column reaches: from
    // m_column_begin[x] up to m_column_end[x + 1]; likewise for rows.
    std::array<int, kScreenWidth + 1> m_column_begin{};
    std::array<int, kScreenWidth + 1> m_column_end{};
    std::array<int, kScreenHeight + 1> m_row_begin{};
    std::array<int, kScreenHeight + 1> m_row_end{};
    std::unique_ptr<Framebuffer> m_painted;               // what the target shows
    std::array<PictureRect, kMaxRectangles> m_changed{};  // source rectangles, then target ones
    std::size_t m_changed_count = 0;
};

}  // namespace vantoli::window
