/*
 * Encodes packed 8-bit R, G, B, A pixels as PNG through libpng's simplified write calls, into a
 * file or into a byte vector. Both paths describe the picture with one shared helper and pass a
 * row stride of width * 4 bytes, so rows must follow each other without padding. The file path
 * writes to a temporary file first and keeps it as the real one once libpng has succeeded.
 */
#include "tools/icon/rgba_png.h"

#include "platform/picture/temporary_file.h"

#include <png.h>

#include <cassert>

namespace vantoli::icon {

namespace {

// libpng's description of width x height pixels of R, G, B, A.
png_image rgba_image(int width, int height, [[maybe_unused]] std::span<const std::uint8_t> rgba)
{
    // A 16 x 16 picture needs exactly 1024 bytes. NDEBUG removes the check, so callers have to
    // keep to it themselves.
    assert(width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return image;
}

bool fail(std::string& error, const std::filesystem::path& path, const std::string& why)
{
    error = "cannot write " + path.string() + ": " + why;
    return false;
}

}  // namespace

bool write_rgba_png(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba,
                    std::string& error)
{
    png_image image = rgba_image(width, height, rgba);
    headless::TemporaryFile file(path);
    std::string why;
    if (!file.open(why))
        return fail(error, path, why);
    if (!png_image_write_to_stdio(&image, file.stream(), 0, rgba.data(), width * 4, nullptr))
        return fail(error, path, image.message);
    // Reached after a full write; the early returns above leave the temporary file unkept.
    if (!file.keep(why))
        return fail(error, path, why);
    return true;
}

// libpng says how long the file is when asked with no room, then writes it.
bool encode_rgba_png(int width, int height, std::span<const std::uint8_t> rgba, std::vector<std::uint8_t>& png,
                     std::string& error)
{
    png_image measure = rgba_image(width, height, rgba);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&measure, nullptr, &size, 0, rgba.data(), width * 4, nullptr)) {
        error = std::string("cannot encode a PNG: ") + measure.message;
        return false;
    }
    png.resize(size);
    png_image image = rgba_image(width, height, rgba);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), width * 4, nullptr)) {
        error = std::string("cannot encode a PNG: ") + image.message;
        return false;
    }
    // The second call stores the count it really wrote in size.
    png.resize(size);
    return true;
}

}  // namespace vantoli::icon
