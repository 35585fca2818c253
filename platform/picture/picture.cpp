#include "platform/picture/picture.h"

#include "platform/picture/quoted_path.h"
#include "platform/picture/temporary_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace vantoli::headless {

namespace {

using Writer = bool (*)(std::FILE* file, const Framebuffer& screen, std::string& error);

bool png_to(std::FILE* file, const Framebuffer& screen, std::string& error)
{
    unsigned char colour_map[16 * 3];
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
        colour_map[3 * i] = static_cast<unsigned char>(kPalette[i] >> 16);
        colour_map[3 * i + 1] = static_cast<unsigned char>(kPalette[i] >> 8);
        colour_map[3 * i + 2] = static_cast<unsigned char>(kPalette[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    if (!png_image_write_to_stdio(&image, file, 0, screen.pixels.data(), kScreenWidth, colour_map)) {
        error = image.message;
        return false;
    }
    return true;
}

bool raw_to(std::FILE* file, const Framebuffer& screen, std::string& error)
{
    if (std::fwrite(screen.pixels.data(), 1, screen.pixels.size(), file) != screen.pixels.size()) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool finish(std::FILE* file, bool written, std::string& error)
{
    if (written && std::fflush(file) != 0) {
        error = std::strerror(errno);
        written = false;
    }
    if (std::fclose(file) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    return written;
}

bool write_frame(const std::filesystem::path& path, const Framebuffer& screen, Writer writer, std::string& error)
{
    const auto fail = [&](const std::string& why) {
        error = "cannot write " + quoted_path(path) + ": " + why;
        return false;
    };

    if (is_standard_output(path)) {
        std::string why;
        if (!writer(stdout, screen, why))
            return fail(why);
        if (std::fflush(stdout) != 0)
            return fail(std::strerror(errno));
        return true;
    }

    // A device or a pipe is written in place: it cannot be replaced by a rename.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode))
            return fail("it is a directory");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            return fail(std::strerror(errno));
        std::string why;
        if (!finish(file, writer(file, screen, why), why))
            return fail(why);
        return true;
    }

    TemporaryFile file(path);
    std::string why;
    if (!file.open(why) || !writer(file.stream(), screen, why) || !file.keep(why))
        return fail(why);
    return true;
}

}  // namespace

bool is_standard_output(const std::filesystem::path& path)
{
    return path == "-" || path == "/dev/stdout";
}

bool write_png(const std::filesystem::path& path, const Framebuffer& screen, std::string& error)
{
    return write_frame(path, screen, png_to, error);
}

bool write_raw(const std::filesystem::path& path, const Framebuffer& screen, std::string& error)
{
    return write_frame(path, screen, raw_to, error);
}

}  // namespace vantoli::headless
