#include "platform/web/changed_area.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using vantoli::Framebuffer;
using vantoli::kScreenHeight;
using vantoli::kScreenWidth;
using vantoli::web::Area;
using vantoli::web::changed_area;

struct Pixel {
    int x, y;
};

// A copy of a busy picture with the given pixels changed, and the area that
// must cover them.
struct Case {
    const char* name;
    std::vector<Pixel> changed;
    std::optional<Area> expected;
};

TEST(ChangedArea, CoversEveryChangedPixelAndNoMore)
{
    // Every pixel differs from its neighbours, so a scan that stops early or
    // late on a row shows.
    auto shown = std::make_unique<Framebuffer>();
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
        shown->pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + i / kScreenWidth) % 16);
    const Case cases[] = {
        {"nothing", {}, std::nullopt},
        {"one pixel", {{100, 200}}, Area{100, 200, 101, 201}},
        {"the first pixel", {{0, 0}}, Area{0, 0, 1, 1}},
        {"the last pixel", {{639, 479}}, Area{639, 479, 640, 480}},
        {"two corners", {{0, 479}, {639, 0}}, Area{0, 0, 640, 480}},
        // The widest row is not the first or the last of the band.
        {"a diamond", {{320, 10}, {300, 11}, {340, 11}, {320, 12}}, Area{300, 10, 341, 13}},
        {"rows apart, columns crossed", {{500, 40}, {20, 300}}, Area{20, 40, 501, 301}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto now = std::make_unique<Framebuffer>(*shown);
        for (const Pixel& pixel : test.changed) {
            auto& value = now->pixels[static_cast<std::size_t>(pixel.y * kScreenWidth + pixel.x)];
            value = static_cast<std::uint8_t>((value + 1) % 16);
        }
        EXPECT_EQ(changed_area(*shown, *now), test.expected);
    }
}

}  // namespace
