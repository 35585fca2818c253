#pragma once

// Small screen fixtures and expectations as ASCII art, one character a pixel:
// '.' 0 (black), 'o' 2 (the fills' colour), '+' 3, '#' 12 (the fills' border),
// '@' 15 (white). Any other colour reads back as '?'.

#include "services/framebuffer.h"

#include <memory>
#include <string>
#include <string_view>

namespace vantoli::test {

inline constexpr Colour kBlack = 0;
inline constexpr Colour kFillColour = 2;
inline constexpr Colour kOtherColour = 3;
inline constexpr Colour kBorderColour = 12;
inline constexpr Colour kWhite = 15;

// A screen of one colour. A framebuffer is 300 KiB: too large for the stack of
// every test.
inline std::unique_ptr<Framebuffer> blank_screen(Colour colour = kBlack)
{
    auto screen = std::make_unique<Framebuffer>();
    screen->pixels.fill(colour);
    return screen;
}

inline Colour art_colour(char pixel)
{
    switch (pixel) {
    case 'o': return kFillColour;
    case '+': return kOtherColour;
    case '#': return kBorderColour;
    case '@': return kWhite;
    default: return kBlack;
    }
}

inline char art_pixel(Colour colour)
{
    switch (colour) {
    case kBlack: return '.';
    case kFillColour: return 'o';
    case kOtherColour: return '+';
    case kBorderColour: return '#';
    case kWhite: return '@';
    default: return '?';
    }
}

// Paints the picture (rows separated by '\n') with its top-left pixel at (left, top).
inline void paint_art(Framebuffer& screen, int left, int top, std::string_view art)
{
    int x = left;
    int y = top;
    for (const char pixel : art) {
        if (pixel == '\n') {
            x = left;
            ++y;
            continue;
        }
        screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = art_colour(pixel);
        ++x;
    }
}

// The width x height pixels at (left, top) as art, each row ending in '\n'.
inline std::string read_art(const Framebuffer& screen, int left, int top, int width, int height)
{
    std::string art;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x)
            art += art_pixel(screen.at(x, y));
        art += '\n';
    }
    return art;
}

}  // namespace vantoli::test
