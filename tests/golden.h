#pragma once

// Golden pictures: whole screens kept as PNG files under tests/golden, read back
// as colour numbers through the 16-colour palette.

#include "services/framebuffer.h"

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantoli::test {

inline std::filesystem::path golden_path(const std::string& name)
{
    return std::filesystem::path(VANTOLI_SOURCE_DIR) / "tests" / "golden" / name;
}

// The screen a golden picture holds, or nothing if it is missing, not 640 x 480,
// or has a colour outside the palette.
inline std::unique_ptr<Framebuffer> read_golden(const std::filesystem::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return nullptr;
    image.format = PNG_FORMAT_RGB;
    if (image.width != kScreenWidth || image.height != kScreenHeight) {
        png_image_free(&image);
        return nullptr;
    }
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return nullptr;
    auto screen = std::make_unique<Framebuffer>();
    for (std::size_t i = 0; i < screen->pixels.size(); ++i) {
        const std::uint32_t colour =
            (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
        const auto found = std::find(kPalette.begin(), kPalette.end(), colour);
        if (found == kPalette.end())
            return nullptr;
        screen->pixels[i] = static_cast<Colour>(found - kPalette.begin());
    }
    return screen;
}

}  // namespace vantoli::test
