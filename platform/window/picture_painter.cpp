#include "platform/window/picture_painter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace vantoli::window {

namespace {

// Changed stretches of a row closer than this are one rectangle: a rectangle
// costs the display a request of its own.
constexpr int kJoinGap = 32;
// But a rectangle stops growing once most of it would be unchanged (a line
// across many rows is a thin diagonal in a wide box): beyond this much
// unchanged area, four times what changed.
constexpr int kWasteAllowed = 2048;

// Blends two pixels channel by channel, `weight` 256ths of the way to `to`,
// whatever the order of the four 8-bit channels.
inline std::uint32_t blend(std::uint32_t from, std::uint32_t to, std::uint32_t weight)
{
    constexpr std::uint32_t kEven = 0x00FF00FF;
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t even = (((from & kEven) * keep + (to & kEven) * weight) >> 8) & kEven;
    const std::uint32_t odd = (((from >> 8) & kEven) * keep + ((to >> 8) & kEven) * weight) & ~kEven;
    return even | odd;
}

// The first and one past the last byte in which two rows differ; {0, 0} when they are equal.
std::pair<int, int> changed_stretch(const Colour* now, const Colour* before)
{
    if (std::memcmp(now, before, kScreenWidth) == 0)
        return {0, 0};
    int first = 0;
    while (now[first] == before[first])
        ++first;
    int end = kScreenWidth;
    while (now[end - 1] == before[end - 1])
        --end;
    return {first, end};
}

// For each source index, the first destination pixel whose taps reach it, and
// the first whose taps all lie at or beyond it.
template <std::size_t N>
void reach(const std::vector<ScaleTap>& taps, std::array<int, N>& begin, std::array<int, N>& end)
{
    const int count = static_cast<int>(taps.size());
    int at_begin = 0;
    int at_end = 0;
    for (int source = 0; source < static_cast<int>(N); ++source) {
        const auto last_tap = [&](int d) {
            const ScaleTap& tap = taps[static_cast<std::size_t>(d)];
            return tap.weight != 0 ? tap.second : tap.first;
        };
        while (at_begin < count && last_tap(at_begin) < source)
            ++at_begin;
        while (at_end < count && taps[static_cast<std::size_t>(at_end)].first < source)
            ++at_end;
        begin[static_cast<std::size_t>(source)] = at_begin;
        end[static_cast<std::size_t>(source)] = at_end;
    }
}

}  // namespace

std::vector<ScaleTap> scale_taps(int source, int destination, Filter filter)
{
    std::vector<ScaleTap> taps(static_cast<std::size_t>(std::max(destination, 0)));
    const int factor = destination / source;
    const bool nearest = filter == Filter::nearest || factor == 0 || destination % source == 0;
    for (int d = 0; d < destination; ++d) {
        ScaleTap& tap = taps[static_cast<std::size_t>(d)];
        if (nearest) {
            // The source pixel under the destination pixel's centre.
            tap.first = static_cast<std::uint16_t>((2LL * d + 1) * source / (2LL * destination));
            tap.second = tap.first;
            continue;
        }
        // Linear between the pixels of the picture enlarged `factor` times,
        // sampled at the destination pixel's centre.
        const int enlarged = source * factor;
        const double at = (d + 0.5) * enlarged / destination - 0.5;
        const double below = std::floor(at);
        const int left = std::clamp(static_cast<int>(below), 0, enlarged - 1);
        const int right = std::clamp(static_cast<int>(below) + 1, 0, enlarged - 1);
        const int weight = static_cast<int>(std::lround((at - below) * 256));
        tap.first = static_cast<std::uint16_t>(left / factor);
        tap.second = static_cast<std::uint16_t>(right / factor);
        if (weight == 256)
            tap.first = tap.second;
        if (weight == 0 || weight == 256 || tap.first == tap.second) {
            tap.second = tap.first;
            continue;
        }
        tap.weight = static_cast<std::uint16_t>(weight);
    }
    return taps;
}

PicturePainter::PicturePainter()
    : m_painted(std::make_unique<Framebuffer>())
{
}

void PicturePainter::lay_out(int width, int height, PictureRect place, Filter filter, const TargetPalette& colours)
{
    m_width = width;
    m_height = height;
    m_place = place;
    m_filter = filter;
    m_colours = colours;
    m_columns = scale_taps(kScreenWidth, place.width, filter);
    m_rows = scale_taps(kScreenHeight, place.height, filter);
    reach(m_columns, m_column_begin, m_column_end);
    reach(m_rows, m_row_begin, m_row_end);
    for (auto& row : m_scaled_rows)
        row.resize(static_cast<std::size_t>(std::max(place.width, 0)));
}

bool PicturePainter::laid_out_for(int width, int height, PictureRect place) const
{
    return width == m_width && height == m_height && place == m_place;
}

bool PicturePainter::fit(int width, int height, Scaling scaling, Filter filter, const TargetPalette& colours)
{
    const PictureRect place = place_picture(width, height, scaling);
    if (laid_out_for(width, height, place) && filter == m_filter && colours == m_colours)
        return false;
    lay_out(width, height, place, filter, colours);
    return true;
}

std::span<const PictureRect> PicturePainter::paint_all(const Framebuffer& frame, PixelTarget target)
{
    assert(target.width >= m_width && target.height >= m_height);
    const auto black = m_colours[0];
    for (int y = 0; y < m_height; ++y) {
        std::uint32_t* row = target.pixels + y * target.pitch;
        if (y < m_place.y || y >= m_place.y + m_place.height) {
            std::fill(row, row + m_width, black);
            continue;
        }
        std::fill(row, row + m_place.x, black);
        std::fill(row + m_place.x + m_place.width, row + m_width, black);
    }
    paint_source_rectangle(frame, target, {0, 0, kScreenWidth, kScreenHeight});
    *m_painted = frame;
    m_changed[0] = {0, 0, m_width, m_height};
    m_changed_count = m_width > 0 && m_height > 0 ? 1 : 0;
    return {m_changed.data(), m_changed_count};
}

std::span<const PictureRect> PicturePainter::paint_changes(const Framebuffer& frame, PixelTarget target)
{
    assert(target.width >= m_width && target.height >= m_height);
    find_changes(frame);
    std::size_t shown = 0;
    for (std::size_t i = 0; i < m_changed_count; ++i) {
        const PictureRect& changed = m_changed[i];
        for (int y = changed.y; y < changed.y + changed.height; ++y)
            std::memcpy(m_painted->row(y).data() + changed.x, frame.row(y).data() + changed.x,
                        static_cast<std::size_t>(changed.width));
        const PictureRect painted = paint_source_rectangle(frame, target, changed);
        // The list is read front to back and written behind the reading.
        if (painted.width > 0 && painted.height > 0)
            m_changed[shown++] = painted;
    }
    m_changed_count = shown;
    return {m_changed.data(), m_changed_count};
}

// Collects the source rectangles that differ from what was painted: runs of
// changed rows, split where a row's changed stretch lies apart from the run's
// or would leave the run's rectangle mostly unchanged.
void PicturePainter::find_changes(const Framebuffer& frame)
{
    m_changed_count = 0;
    bool open = false;
    PictureRect run;
    int run_changed = 0;  // the pixels of the run's stretches
    const auto close = [&] {
        if (!open)
            return;
        open = false;
        if (m_changed_count < kMaxRectangles) {
            m_changed[m_changed_count++] = run;
            return;
        }
        // Out of room: the last rectangle grows to take this one in.
        PictureRect& last = m_changed[kMaxRectangles - 1];
        const int x0 = std::min(last.x, run.x);
        const int x1 = std::max(last.x + last.width, run.x + run.width);
        last = {x0, last.y, x1 - x0, run.y + run.height - last.y};
    };
    for (int y = 0; y < kScreenHeight; ++y) {
        const auto [first, end] = changed_stretch(frame.row(y).data(), m_painted->row(y).data());
        if (first == end) {
            close();
            continue;
        }
        if (open && first <= run.x + run.width + kJoinGap && end + kJoinGap >= run.x) {
            const int x0 = std::min(run.x, first);
            const int x1 = std::max(run.x + run.width, end);
            const int changed = run_changed + (end - first);
            if ((x1 - x0) * (y + 1 - run.y) <= 4 * changed + kWasteAllowed) {
                run = {x0, run.y, x1 - x0, y + 1 - run.y};
                run_changed = changed;
                continue;
            }
        }
        close();
        run = {first, y, end - first, 1};
        run_changed = end - first;
        open = true;
    }
    close();
}

// One source row scaled across the placed picture's columns `left` to `right`.
void PicturePainter::scale_row(const Colour* source, std::uint32_t* out, int left, int right) const
{
    const ScaleTap* columns = m_columns.data();
    const std::uint32_t* colours = m_colours.data();
    for (int dx = left; dx < right; ++dx) {
        const ScaleTap tap = columns[dx];
        std::uint32_t pixel = colours[source[tap.first] & 0x0F];
        if (tap.weight != 0)
            pixel = blend(pixel, colours[source[tap.second] & 0x0F], tap.weight);
        out[dx] = pixel;
    }
}

// Paints the part of the placed picture that the source rectangle reaches,
// blended pixels at its edges included, and returns it in the target's
// coordinates (empty below 1x where a source pixel falls between two shown).
// Each source row is scaled across once, then copied to the rows it covers,
// or blended with its neighbour on the rows between two.
PictureRect PicturePainter::paint_source_rectangle(const Framebuffer& frame, PixelTarget target, PictureRect source)
{
    const int left = m_column_begin[static_cast<std::size_t>(source.x)];
    const int right = m_column_end[static_cast<std::size_t>(source.x + source.width)];
    const int top = m_row_begin[static_cast<std::size_t>(source.y)];
    const int bottom = m_row_end[static_cast<std::size_t>(source.y + source.height)];
    if (left >= right || top >= bottom)
        return {};
    // Two neighbouring source rows have different parities: one slot each.
    int scaled_row[2] = {-1, -1};
    const auto scaled = [&](int row) {
        std::uint32_t* slot = m_scaled_rows[row & 1].data();
        if (scaled_row[row & 1] != row) {
            scale_row(frame.row(row).data(), slot, left, right);
            scaled_row[row & 1] = row;
        }
        return slot;
    };
    const std::size_t bytes = static_cast<std::size_t>(right - left) * sizeof(std::uint32_t);
    for (int dy = top; dy < bottom; ++dy) {
        const ScaleTap tap = m_rows[static_cast<std::size_t>(dy)];
        std::uint32_t* out = target.pixels + (m_place.y + dy) * target.pitch + m_place.x;
        const std::uint32_t* upper = scaled(tap.first);
        if (tap.weight == 0) {
            std::memcpy(out + left, upper + left, bytes);
            continue;
        }
        const std::uint32_t* lower = scaled(tap.second);
        for (int dx = left; dx < right; ++dx)
            out[dx] = blend(upper[dx], lower[dx], tap.weight);
    }
    return {m_place.x + left, m_place.y + top, right - left, bottom - top};
}

}  // namespace vantoli::window
