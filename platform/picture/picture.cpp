#include "platform/picture/picture.h"

#include "platform/picture/quoted_path.h"
#include "platform/picture/temporary_file.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace vantoli::headless {

namespace {

using Writer = bool (*)(std::FILE* file, const Framebuffer& screen, std::string& error);

// libpng's errors: the message kept, then back to the setjmp in png_to.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp)
{
}

// Four bits a pixel, the 16 colours in the palette, rows unfiltered, and
// deflate at `level` with its default strategy: measured on the title, the
// first globe, 10, 100 and 1,000 globes and a paused run, no strategy or
// filter made smaller files than that, and level 9 the smallest of all.
bool png_to(std::FILE* file, const Framebuffer& screen, int level, std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
    if (png == nullptr) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Nothing here with a destructor lies between the setjmp and a longjmp.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        if (info == nullptr)
            error = "out of memory";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_color colours[16];
    for (std::size_t i = 0; i < kPalette.size(); ++i)
        colours[i] = {static_cast<png_byte>(kPalette[i] >> 16), static_cast<png_byte>(kPalette[i] >> 8),
                      static_cast<png_byte>(kPalette[i])};
    png_init_io(png, file);
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 16);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, level);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_write_info(png, info);
    png_set_packing(png);  // one index a byte in, two a byte out
    for (int y = 0; y < kScreenHeight; ++y)
        png_write_row(png, screen.row(y).data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool smallest_png_to(std::FILE* file, const Framebuffer& screen, std::string& error)
{
    return png_to(file, screen, 9, error);
}

// zlib's default level, the quickest whose files are no larger than before.
bool quick_png_to(std::FILE* file, const Framebuffer& screen, std::string& error)
{
    return png_to(file, screen, Z_DEFAULT_COMPRESSION, error);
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

bool can_write(const std::filesystem::path& path, std::string& error)
{
    struct stat status {};
    if (is_standard_output(path) || (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)))
        return true;  // written in place, or a folder, which the write itself refuses
    std::string why;
    if (TemporaryFile::can_replace(path, why))
        return true;
    error = "cannot write " + quoted_path(path) + ": " + why;
    return false;
}

bool write_png(const std::filesystem::path& path, const Framebuffer& screen, std::string& error, Deflate deflate)
{
    return write_frame(path, screen, deflate == Deflate::smallest ? smallest_png_to : quick_png_to, error);
}

bool write_raw(const std::filesystem::path& path, const Framebuffer& screen, std::string& error)
{
    return write_frame(path, screen, raw_to, error);
}

}  // namespace vantoli::headless
