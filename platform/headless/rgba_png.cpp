/*
 * Hands a caller's pixel buffer to libpng's simplified writer in one call and turns a failure into
 * an error line.
 */
#include "platform/headless/rgba_png.h"

#include <png.h>

#include <cassert>

namespace vantoli::headless {

bool write_rgba_png(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba,
                    std::string& error)
{
    // The buffer must hold exactly four bytes a pixel, without row padding: 64 x 64 needs 16,384
    // bytes, in rows of 256.
    assert(width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // libpng removes a partly written file itself.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), width * 4, nullptr)) {
        error = "cannot write " + path.string() + ": " + image.message;
        return false;
    }
    return true;
}

}  // namespace vantoli::headless
