#pragma once

// The picture on one output of a Wayland compositor, with no Wayland in it:
// the buffer's size in real pixels for a surface of a given size and scale,
// and the two buffers the output alternates between, each brought up to date
// with only what changed since it was last on screen.

#include "platform/window/layout.h"
#include "platform/window/picture_painter.h"
#include "services/framebuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantoli::wayland {

using window::Filter;
using window::PictureRect;
using window::PixelTarget;
using window::TargetPalette;

// A buffer's size in real pixels and the scale it is shown at.
struct BufferSize {
    int width = 0;
    int height = 0;
    int buffer_scale = 1;  // for wl_surface.set_buffer_scale; 1 with a fractional scale

    friend bool operator==(const BufferSize&, const BufferSize&) = default;
};

// The buffer for a surface of `width` x `height` in the compositor's logical
// units: at a fractional scale (`scale_120ths`, 120 for 1x; 0: none offered)
// the logical size times the scale, rounded half away from zero; otherwise the
// logical size times the output's whole `output_scale`.
BufferSize buffer_size(int width, int height, int output_scale, std::uint32_t scale_120ths);

// The rectangles a buffer lacks: those committed from the other buffer since it
// was last on screen. Too many to keep are the whole buffer.
class CatchUp {
public:
    static constexpr std::size_t kMost = 4 * window::PicturePainter::kMaxRectangles;

    void add(std::span<const PictureRect> rectangles);
    void set_whole() { m_whole = true; }
    void clear();
    bool whole() const { return m_whole; }
    std::span<const PictureRect> rectangles() const { return {m_rectangles.data(), m_count}; }

private:
    std::array<PictureRect, kMost> m_rectangles{};
    std::size_t m_count = 0;
    bool m_whole = false;
};

// Copies the rectangles of `from` into `to`, two targets of one size.
void copy_rectangles(PixelTarget from, PixelTarget to, std::span<const PictureRect> rectangles);

// Two buffers of one size that take turns on screen. A paint brings the chosen
// buffer to the screen's picture (copying from the buffer on screen what it
// lacks), then paints only what changed since the last paint, and returns that
// as the damage to report: exactly what differs from the picture on screen.
class DoubleBuffer {
public:
    // For buffers of `width` x `height` with the picture at `place`: the next
    // paint paints everything.
    void lay_out(int width, int height, PictureRect place, Filter filter, const TargetPalette& colours);
    bool laid_out_for(int width, int height, PictureRect place) const;

    // Paints `frame` into buffer `index` of `buffers`, either one that the
    // compositor does not hold; returns the damage, empty when the frame shows
    // nothing new (and then the buffer need not be committed).
    std::span<const PictureRect> paint(const Framebuffer& frame, int index, const std::array<PixelTarget, 2>& buffers);

    // The buffer the last paint with damage went to; -1 before the first.
    int on_screen() const { return m_on_screen; }
    // The picture as the screen shows it.
    const Framebuffer& painted() const { return m_painter.painted(); }

private:
    window::PicturePainter m_painter;  // follows the picture on screen
    std::array<CatchUp, 2> m_catch_up;
    int m_on_screen = -1;
};

}  // namespace vantoli::wayland
