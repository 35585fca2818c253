// The window's picture: scaling taps, sharp scaling's even pixels, and painting
// only what changed, which must leave the target exactly as painting it all.

#include "platform/window/picture_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vantoli::window {
namespace {

// An ARGB palette: the target of the tests is 0xAARRGGBB.
TargetPalette argb_palette()
{
    TargetPalette colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | kPalette[i];
    return colours;
}

// A target with a pitch wider than its rows, the padding filled with a
// sentinel that no paint may touch.
struct Canvas {
    static constexpr std::uint32_t kSentinel = 0x12345678;
    static constexpr int kPadding = 7;

    Canvas(int width, int height)
        : width(width)
        , height(height)
        , pixels(static_cast<std::size_t>(width + kPadding) * static_cast<std::size_t>(height), kSentinel)
    {
    }

    PixelTarget target() { return {pixels.data(), width + kPadding, width, height}; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * (width + kPadding) + x]; }

    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

// Sums, for each source pixel along one axis, how much of the destination it
// covers: a pure pixel counts 1, a blended one by its weight.
std::vector<double> coverage(const std::vector<ScaleTap>& taps, int source)
{
    std::vector<double> covered(static_cast<std::size_t>(source), 0.0);
    for (const ScaleTap& tap : taps) {
        covered[tap.first] += 1.0 - tap.weight / 256.0;
        covered[tap.second] += tap.weight / 256.0;
    }
    return covered;
}

TEST(PicturePainter, NearestTapsSampleEachPixelsCentre)
{
    struct Case {
        int destination;
        Filter filter;
        std::vector<int> firsts;  // of the first destination pixels
    };
    const Case cases[] = {
        {640, Filter::sharp, {0, 1, 2, 3}},
        {1280, Filter::sharp, {0, 0, 1, 1, 2, 2}},       // 2x: sharp is nearest at whole scales
        {1920, Filter::nearest, {0, 0, 0, 1, 1, 1, 2}},  // 3x
        {1440, Filter::nearest, {0, 0, 1, 1, 2, 2, 2}},  // 2.25x: widths 2, 2, 3, ... uneven
        {320, Filter::sharp, {1, 3, 5, 7}},              // below 1x: no whole factor, nearest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.destination) + (c.filter == Filter::sharp ? " sharp" : " nearest"));
        const auto taps = scale_taps(kScreenWidth, c.destination, c.filter);
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.destination));
        for (std::size_t d = 0; d < c.firsts.size(); ++d) {
            EXPECT_EQ(taps[d].first, c.firsts[d]) << "destination pixel " << d;
            EXPECT_EQ(taps[d].weight, 0) << "destination pixel " << d;
        }
        EXPECT_EQ(taps.back().first, kScreenWidth - 1);
        for (const ScaleTap& tap : taps)
            ASSERT_EQ(tap.weight, 0);
    }
}

// The promise of sharp scaling: at a fractional scale every source pixel is
// equally wide, with at most one blended pixel at each of its edges, where
// nearest-neighbour makes some a whole pixel wider than others.
TEST(PicturePainter, SharpScalingGivesEveryPixelTheSameWidth)
{
    struct Case {
        int source, destination;
    };
    const Case cases[] = {
        {640, 1440},               // 2.25x, 1920 x 1080 full screen
        {480, 1080}, {640, 1024},  // 1.6x, 1366 x 768
        {480, 768},  {640, 2880},  // 4.5x, 3840 x 2160
        {640, 933},                // a window resized to 1000 x 700
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " to " + std::to_string(c.destination));
        const double scale = static_cast<double>(c.destination) / c.source;
        // The picture's first and last pixels also take what lies beyond their centres.
        const auto sharp = coverage(scale_taps(c.source, c.destination, Filter::sharp), c.source);
        const auto [low, high] = std::minmax_element(sharp.begin() + 1, sharp.end() - 1);
        // Below 2x the whole factor is 1 and the linear step, plain linear,
        // leaves a little unevenness of its own.
        const double tolerance = scale >= 2 ? 0.1 : 0.2;
        EXPECT_NEAR(*low, scale, tolerance);
        EXPECT_NEAR(*high, scale, tolerance);
        const auto nearest = coverage(scale_taps(c.source, c.destination, Filter::nearest), c.source);
        const auto [nearest_low, nearest_high] = std::minmax_element(nearest.begin() + 1, nearest.end() - 1);
        EXPECT_GE(*nearest_high - *nearest_low, 1.0) << "nearest-neighbour is uneven here";

        // Between two neighbouring source pixels: at most two blended
        // destination pixels, one at the edge of each.
        const auto taps = scale_taps(c.source, c.destination, Filter::sharp);
        std::vector<int> blended(static_cast<std::size_t>(c.source), 0);
        std::vector<int> pure(static_cast<std::size_t>(c.source), 0);
        for (const ScaleTap& tap : taps) {
            if (tap.weight == 0) {
                ++pure[tap.first];
                continue;
            }
            EXPECT_EQ(tap.second, tap.first + 1) << "a blend of neighbours only";
            ++blended[tap.first];
        }
        // From 2x up the whole factor leaves each source pixel a pure middle;
        // below it the linear step is all there is.
        for (int s = 0; s < c.source; ++s) {
            EXPECT_LE(blended[static_cast<std::size_t>(s)], 2) << "between source pixels " << s << " and " << s + 1;
            if (scale >= 2) {
                EXPECT_GE(pure[static_cast<std::size_t>(s)], 1) << "source pixel " << s << " shows pure somewhere";
            }
        }
    }
}

// The same at 2.25x in painted pixels: a picture of one-pixel black and white
// columns, each column's width read back from the grey levels of the target.
TEST(PicturePainter, AtTwoAndAQuarterEveryPaintedColumnIsEquallyWide)
{
    Framebuffer stripes;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            stripes.row(y)[static_cast<std::size_t>(x)] = x % 2 == 0 ? 15 : 0;
    for (const Filter filter : {Filter::sharp, Filter::nearest}) {
        SCOPED_TRACE(filter == Filter::sharp ? "sharp" : "nearest");
        Canvas canvas(1920, 1080);
        PicturePainter painter;
        const PictureRect place = place_picture(1920, 1080, Scaling::fit);
        ASSERT_EQ(place, (PictureRect{240, 0, 1440, 1080}));
        painter.lay_out(1920, 1080, place, filter, argb_palette());
        painter.paint_all(stripes, canvas.target());
        // Each white column's share of each pixel is its blue level / 255.
        std::vector<double> width(kScreenWidth, 0.0);
        int column = 0;
        bool last_pure_white = true;
        for (int x = place.x; x < place.x + place.width; ++x) {
            const double white = (canvas.at(x, 540) & 0xFF) / 255.0;
            const bool pure = white == 0.0 || white == 1.0;
            if (pure && (white == 1.0) != last_pure_white) {
                ++column;
                last_pure_white = white == 1.0;
            }
            // A blended pixel is shared by this column and the next.
            const std::size_t here = static_cast<std::size_t>(column);
            const double mine = last_pure_white ? white : 1.0 - white;
            width[here] += pure ? 1.0 : mine;
            if (!pure && here + 1 < width.size())
                width[here + 1] += 1.0 - mine;
        }
        ASSERT_EQ(column, kScreenWidth - 1) << "every column shows";
        const auto [narrowest, widest] = std::minmax_element(width.begin() + 1, width.end() - 1);
        if (filter == Filter::sharp) {
            EXPECT_NEAR(*narrowest, 2.25, 0.1);
            EXPECT_NEAR(*widest, 2.25, 0.1);
        } else {
            EXPECT_EQ(*narrowest, 2.0);
            EXPECT_EQ(*widest, 3.0);
        }
    }
}

// A fixture picture: a sky, a disc and some lines, so that changes land on
// varied colours.
Framebuffer sample_picture()
{
    Framebuffer frame;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const int dx = x - 300;
            const int dy = y - 200;
            Colour colour = 1;
            if (dx * dx + dy * dy < 90 * 90)
                colour = 8;
            if ((x * 7 + y * 3) % 97 == 0)
                colour = 11;
            frame.row(y)[static_cast<std::size_t>(x)] = colour;
        }
    return frame;
}

// Small changes between two frames: the kind a stale or missed rectangle hides.
struct Change {
    const char* name;
    void (*apply)(Framebuffer&);
};

const Change kChanges[] = {
    {"nothing", [](Framebuffer&) {}},
    {"the top left pixel", [](Framebuffer& f) { f.row(0)[0] = 14; }},
    {"the bottom right pixel", [](Framebuffer& f) { f.row(479)[639] = 14; }},
    {"one pixel in the middle", [](Framebuffer& f) { f.row(240)[320] = 4; }},
    {"part of a line",
     [](Framebuffer& f) {
         for (int i = 0; i < 12; ++i)
             f.row(100 + i)[static_cast<std::size_t>(200 + 2 * i)] = 12;
     }},
    {"two changes far apart in the same rows",
     [](Framebuffer& f) {
         f.row(50)[3] = 2;
         f.row(51)[600] = 2;
     }},
    {"more separate changes than rectangles",
     [](Framebuffer& f) {
         for (int i = 0; i < 100; ++i)
             f.row(static_cast<int>((i * 37) % kScreenHeight))[static_cast<std::size_t>((i * 131) % kScreenWidth)] =
                 static_cast<Colour>(i % 16);
     }},
    {"a whole disc filled",
     [](Framebuffer& f) {
         for (int y = 120; y < 280; ++y)
             for (int x = 220; x < 380; ++x)
                 f.row(y)[static_cast<std::size_t>(x)] = 1;
     }},
};

struct Layout {
    int width, height;
    Scaling scaling;
    Filter filter;
};

const Layout kLayouts[] = {
    {640, 480, Scaling::fit, Filter::sharp},     {1920, 1080, Scaling::fit, Filter::sharp},
    {1920, 1080, Scaling::fit, Filter::nearest}, {1920, 1080, Scaling::integer, Filter::sharp},
    {1366, 768, Scaling::fit, Filter::sharp},    {3840, 2160, Scaling::fit, Filter::sharp},
    {1000, 700, Scaling::fit, Filter::sharp},    {512, 384, Scaling::fit, Filter::sharp},
    {1280, 1024, Scaling::fit, Filter::nearest},
};

std::string describe(const Layout& layout)
{
    return std::to_string(layout.width) + "x" + std::to_string(layout.height) +
        (layout.scaling == Scaling::integer ? " integer" : " fit") +
        (layout.filter == Filter::sharp ? " sharp" : " nearest");
}

TEST(PicturePainter, PaintingTheChangesLeavesWhatPaintingAllWould)
{
    const Framebuffer before = sample_picture();
    for (const Layout& layout : kLayouts) {
        const PictureRect place = place_picture(layout.width, layout.height, layout.scaling);
        for (const Change& change : kChanges) {
            SCOPED_TRACE(describe(layout) + ", " + change.name);
            Framebuffer after = before;
            change.apply(after);

            Canvas incremental(layout.width, layout.height);
            PicturePainter painter;
            painter.lay_out(layout.width, layout.height, place, layout.filter, argb_palette());
            const auto all = painter.paint_all(before, incremental.target());
            ASSERT_EQ(all.size(), 1u);
            EXPECT_EQ(all[0], (PictureRect{0, 0, layout.width, layout.height}));
            const Canvas shown = incremental;
            const std::vector<PictureRect> rectangles = [&] {
                const auto painted = painter.paint_changes(after, incremental.target());
                return std::vector<PictureRect>(painted.begin(), painted.end());
            }();

            Canvas whole(layout.width, layout.height);
            PicturePainter fresh;
            fresh.lay_out(layout.width, layout.height, place, layout.filter, argb_palette());
            fresh.paint_all(after, whole.target());
            ASSERT_TRUE(incremental.pixels == whole.pixels) << "the target differs from a whole paint";

            EXPECT_LE(rectangles.size(), PicturePainter::kMaxRectangles);
            for (const PictureRect& r : rectangles) {
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= layout.width &&
                            r.y + r.height <= layout.height)
                    << r.x << "," << r.y << " " << r.width << "x" << r.height;
            }
            // Every pixel that changed lies in a rectangle handed to the display.
            int missed = 0;
            for (int y = 0; y < layout.height; ++y)
                for (int x = 0; x < layout.width; ++x)
                    if (shown.at(x, y) != whole.at(x, y) &&
                        std::none_of(rectangles.begin(), rectangles.end(), [x, y](const PictureRect& r) {
                            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                        }))
                        ++missed;
            EXPECT_EQ(missed, 0) << "changed pixels outside every rectangle";
            if (std::string(change.name) == "nothing") {
                EXPECT_TRUE(rectangles.empty());
            }
            // A second look at the same frame finds nothing left to paint.
            EXPECT_TRUE(painter.paint_changes(after, incremental.target()).empty());
        }
    }
}

// What one pixel costs the display: its own scaled pixels and, with the
// linear filter, the blended ones around them; never the whole picture.
TEST(PicturePainter, OnePixelChangedIsASmallRectangle)
{
    struct Case {
        Layout layout;
        PictureRect expected;  // the rectangle for source pixel (320, 240)
    };
    const Case cases[] = {
        {{640, 480, Scaling::fit, Filter::sharp}, {320, 240, 1, 1}},
        {{1280, 960, Scaling::fit, Filter::sharp}, {640, 480, 2, 2}},
        {{1920, 1080, Scaling::integer, Filter::nearest}, {320 + 640, 60 + 480, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.layout));
        const PictureRect place = place_picture(c.layout.width, c.layout.height, c.layout.scaling);
        Canvas canvas(c.layout.width, c.layout.height);
        PicturePainter painter;
        painter.lay_out(c.layout.width, c.layout.height, place, c.layout.filter, argb_palette());
        Framebuffer frame = sample_picture();
        painter.paint_all(frame, canvas.target());
        frame.row(240)[320] = 14;
        const auto painted = painter.paint_changes(frame, canvas.target());
        ASSERT_EQ(painted.size(), 1u);
        EXPECT_EQ(painted[0], c.expected);
    }
    // At 2.25x the pixel and its blended neighbours: a few pixels each way.
    Canvas canvas(1920, 1080);
    PicturePainter painter;
    painter.lay_out(1920, 1080, place_picture(1920, 1080, Scaling::fit), Filter::sharp, argb_palette());
    Framebuffer frame = sample_picture();
    painter.paint_all(frame, canvas.target());
    frame.row(240)[320] = 14;
    const auto painted = painter.paint_changes(frame, canvas.target());
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_LE(painted[0].width, 8);
    EXPECT_LE(painted[0].height, 8);
}

TEST(PicturePainter, NoPaintReachesBeyondTheRows)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(describe(layout));
        Canvas canvas(layout.width, layout.height);
        PicturePainter painter;
        painter.lay_out(layout.width, layout.height, place_picture(layout.width, layout.height, layout.scaling),
                        layout.filter, argb_palette());
        Framebuffer frame = sample_picture();
        painter.paint_all(frame, canvas.target());
        for (const Change& change : kChanges)
            change.apply(frame);
        painter.paint_changes(frame, canvas.target());
        for (int y = 0; y < layout.height; ++y)
            for (int x = layout.width; x < layout.width + Canvas::kPadding; ++x)
                ASSERT_EQ(canvas.pixels[static_cast<std::size_t>(y) * (layout.width + Canvas::kPadding) + x],
                          Canvas::kSentinel);
    }
}

// The layout step of a window: a new size, scaling, filter or set of colours
// (a surface of another format) lays the picture out anew, and the same ones
// again keep the layout, so that only the changes are painted.
TEST(PicturePainter, FitLaysOutAnewOnlyWhenSomethingChanged)
{
    PicturePainter painter;
    TargetPalette other_colours = argb_palette();
    other_colours[1] = 0x000000AA;
    struct Step {
        const char* what;
        int width;
        int height;
        Scaling scaling;
        Filter filter;
        const TargetPalette& colours;
        bool anew;
    };
    const TargetPalette colours = argb_palette();
    const Step steps[] = {
        {"the first layout", 1920, 1080, Scaling::fit, Filter::sharp, colours, true},
        {"the same again", 1920, 1080, Scaling::fit, Filter::sharp, colours, false},
        {"one pixel wider", 1921, 1080, Scaling::fit, Filter::sharp, colours, true},
        {"whole factors: another place", 1921, 1080, Scaling::integer, Filter::sharp, colours, true},
        {"another filter", 1921, 1080, Scaling::integer, Filter::nearest, colours, true},
        {"other colours", 1921, 1080, Scaling::integer, Filter::nearest, other_colours, true},
        {"all the same", 1921, 1080, Scaling::integer, Filter::nearest, other_colours, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(painter.fit(step.width, step.height, step.scaling, step.filter, step.colours), step.anew);
        EXPECT_TRUE(
            painter.laid_out_for(step.width, step.height, place_picture(step.width, step.height, step.scaling)));
    }
}

}  // namespace
}  // namespace vantoli::window
