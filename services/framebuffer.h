#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vantoli {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 30;
// The cells tile the screen exactly: 80 * 8 = 640 and 30 * 16 = 480.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

using Colour = std::uint8_t;

// A place on the display's plane, in whole pixels; it may lie off screen.
struct Point {
    std::int64_t x;
    std::int64_t y;
};

// The screen as colour indices 0-15, row-major, 640 x 480.
struct Framebuffer {
    alignas(64) std::array<Colour, kScreenWidth * kScreenHeight> pixels{};

    std::span<Colour, kScreenWidth> row(int y)
    {
        return std::span<Colour, kScreenWidth>(pixels.data() + y * kScreenWidth, kScreenWidth);
    }
    std::span<const Colour, kScreenWidth> row(int y) const
    {
        return std::span<const Colour, kScreenWidth>(pixels.data() + y * kScreenWidth, kScreenWidth);
    }
    Colour at(int x, int y) const { return pixels[static_cast<std::size_t>(y * kScreenWidth + x)]; }

    static constexpr bool on_screen(std::int64_t x, std::int64_t y)
    {
        // A negative coordinate wraps to a huge unsigned value (-1 becomes 2^64 - 1), so one
        // compare per axis rejects both ends.
        return static_cast<std::uint64_t>(x) < kScreenWidth && static_cast<std::uint64_t>(y) < kScreenHeight;
    }
};

// The standard 16-colour palette as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace vantoli
