// One Wayland output's picture: the buffer's real pixels for a surface's size
// and scale, and the two buffers that take turns on screen, each brought up to
// date with only the rectangles that changed.

#include "platform/wayland/output_painting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantoli::wayland {
namespace {

TEST(BufferSize, RealPixelsForTheSurfacesScale)
{
    struct Case {
        int width, height, output_scale;
        std::uint32_t scale_120ths;
        BufferSize expected;
    };
    const Case cases[] = {
        {1920, 1080, 1, 0, {1920, 1080, 1}},
        {1280, 720, 2, 0, {2560, 1440, 2}},     // a whole scale: the buffer scale says it
        {1280, 720, 0, 0, {1280, 720, 1}},      // an output that never said its scale
        {1280, 720, 2, 120, {1280, 720, 1}},    // a fractional scale wins over the output's
        {1536, 864, 1, 150, {1920, 1080, 1}},   // 1.25
        {1001, 333, 1, 180, {1502, 500, 1}},    // 1.5: 1501.5 and 499.5 round away from zero
        {1000, 1000, 1, 121, {1008, 1008, 1}},  // 1008.33
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.output_scale) + ", " + std::to_string(c.scale_120ths) + "/120");
        EXPECT_EQ(buffer_size(c.width, c.height, c.output_scale, c.scale_120ths), c.expected);
    }
}

TEST(CatchUp, TooManyRectanglesAreTheWholeBuffer)
{
    CatchUp lacking;
    const std::vector<PictureRect> some(CatchUp::kMost - 1, PictureRect{1, 2, 3, 4});
    lacking.add(some);
    EXPECT_FALSE(lacking.whole());
    EXPECT_EQ(lacking.rectangles().size(), CatchUp::kMost - 1);
    const PictureRect two[] = {{0, 0, 1, 1}, {5, 5, 1, 1}};
    lacking.add(two);
    EXPECT_TRUE(lacking.whole());
    lacking.clear();
    EXPECT_FALSE(lacking.whole());
    EXPECT_TRUE(lacking.rectangles().empty());
}

// Two buffers and the compositor's copy of the surface, which takes from a
// committed buffer only the damaged rectangles, as a compositor that uploads
// the damage to a texture does.
class TwoBuffersAndAScreen : public ::testing::Test {
protected:
    static constexpr int kWidth = 800;  // wider than 4:3: bars left and right
    static constexpr int kHeight = 480;

    TwoBuffersAndAScreen()
    {
        for (auto& buffer : buffers)
            buffer.assign(kWidth * kHeight, 0xDEADBEEF);  // garbage, as a new memory file is not
        screen.assign(kWidth * kHeight, 0x01020304);
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = 0xFF000000u | kPalette[i];
        place = window::place_picture(kWidth, kHeight, window::Scaling::fit);
        picture.lay_out(kWidth, kHeight, place, Filter::sharp, colours);
    }

    std::array<PixelTarget, 2> targets()
    {
        return {PixelTarget{buffers[0].data(), kWidth, kWidth, kHeight},
                PixelTarget{buffers[1].data(), kWidth, kWidth, kHeight}};
    }

    // Paints into buffer `index` and commits it with the damage returned.
    void commit(const Framebuffer& frame, int index)
    {
        const auto damage = picture.paint(frame, index, targets());
        const PixelTarget from = targets()[static_cast<std::size_t>(index)];
        copy_rectangles(from, PixelTarget{screen.data(), kWidth, kWidth, kHeight}, damage);
    }

    // The frame as a single paint of everything shows it.
    std::vector<std::uint32_t> expected(const Framebuffer& frame)
    {
        std::vector<std::uint32_t> pixels(kWidth * kHeight, 0);
        window::PicturePainter painter;
        painter.lay_out(kWidth, kHeight, place, Filter::sharp, colours);
        painter.paint_all(frame, PixelTarget{pixels.data(), kWidth, kWidth, kHeight});
        return pixels;
    }

    std::array<std::vector<std::uint32_t>, 2> buffers;
    std::vector<std::uint32_t> screen;
    TargetPalette colours{};
    PictureRect place;
    DoubleBuffer picture;
};

// A pixel that turns and turns back, as a disc's wipe does, with the buffers
// taken in every order a compositor's releases allow: the screen always shows
// the latest frame, and so does the buffer committed.
TEST_F(TwoBuffersAndAScreen, TheScreenShowsEachFrameWhateverTheOrderOfTheBuffers)
{
    struct Step {
        int x, y;
        Colour colour;
        int buffer;
    };
    const Step steps[] = {
        {10, 10, 15, 0},                    // the first paint is whole
        {10, 10, 4, 1},                     // the second buffer, never painted, catches up whole
        {10, 10, 15, 0},                    // back: buffer 0 had this pixel already, the screen did not
        {300, 200, 2, 0},                   // the same buffer twice: buffer 1 falls two commits behind
        {301, 200, 3, 0},  {10, 10, 4, 1},  // ... and catches up on both before its own change
        {639, 479, 14, 1}, {0, 0, 9, 0},   {639, 479, 0, 1},  // a corner back to black
    };
    auto frame = std::make_unique<Framebuffer>();
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        frame->pixels[static_cast<std::size_t>(step.y * kScreenWidth + step.x)] = step.colour;
        commit(*frame, step.buffer);
        const auto want = expected(*frame);
        EXPECT_EQ(screen, want);
        EXPECT_EQ(buffers[static_cast<std::size_t>(step.buffer)], want);
        EXPECT_EQ(picture.on_screen(), step.buffer);
    }
}

// A frame like the one on screen gives no damage and nothing to commit, but
// the buffer it went to still has the picture, for when it is committed later.
TEST_F(TwoBuffersAndAScreen, AnUnchangedFrameIsNoDamage)
{
    auto frame = std::make_unique<Framebuffer>();
    frame->pixels[1000] = 12;
    commit(*frame, 0);
    frame->pixels[2000] = 13;
    commit(*frame, 1);
    EXPECT_TRUE(picture.paint(*frame, 0, targets()).empty());
    EXPECT_EQ(picture.on_screen(), 1);
    EXPECT_EQ(buffers[0], expected(*frame));
}

}  // namespace
}  // namespace vantoli::wayland
