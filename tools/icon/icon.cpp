// vantoli-icon: makes the application icon from a screen that vantoli-render
// wrote with --raw: the first globe, cut out round, scaled to SIZE x SIZE, as
// a PNG or, for a name ending in .ico, as an icon file holding that PNG.
//   vantoli-icon SCREEN.raw SIZE OUT.png|OUT.ico

#include "platform/picture/temporary_file.h"
#include "services/framebuffer.h"
#include "tools/icon/rgba_png.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vantoli;

// The first globe: radius 150 around (320, 240). The cut-out keeps every pixel
// within 151 of the centre, which takes in the whole outline, in a square of
// 305 pixels centred on the centre pixel.
constexpr int kCentreX = 320;
constexpr int kCentreY = 240;
constexpr int kKeptRadius = 151;
constexpr int kHalfSide = 152;
constexpr int kSide = 2 * kHalfSide + 1;
constexpr int kLeft = kCentreX - kHalfSide;
constexpr int kTop = kCentreY - kHalfSide;
// Larger than the cut-out, each of its pixels spreads over several of the
// icon's, smoothly at the edges: a web app's 512 icon.
constexpr int kLargestSize = 1024;

int fail(const std::string& message)
{
    std::fprintf(stderr, "vantoli-icon: %s\n", message.c_str());
    return 1;
}

// How much of each source pixel [k, k+1) falls inside output pixel [i*s, (i+1)*s).
struct Share {
    int source;
    double weight;
};

std::vector<std::vector<Share>> box_shares(int size)
{
    const double scale = static_cast<double>(kSide) / size;
    std::vector<std::vector<Share>> shares(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        const double from = i * scale, to = (i + 1) * scale;
        for (int k = static_cast<int>(std::floor(from)); k < kSide && k < to; ++k) {
            const double overlap = std::min<double>(k + 1, to) - std::max<double>(k, from);
            if (overlap > 0)
                shares[static_cast<std::size_t>(i)].push_back({k, overlap});
        }
    }
    return shares;
}

// Box filter over the cut-out, averaging colour weighted by coverage so that the
// transparent corners do not darken the rim.
std::vector<std::uint8_t> make_icon(const Framebuffer& screen, int size)
{
    const auto shares = box_shares(size);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            double red = 0, green = 0, blue = 0, coverage = 0, area = 0;
            for (const Share& row : shares[static_cast<std::size_t>(j)]) {
                for (const Share& column : shares[static_cast<std::size_t>(i)]) {
                    const int x = kLeft + column.source, y = kTop + row.source;
                    const double weight = row.weight * column.weight;
                    area += weight;
                    const int dx = x - kCentreX, dy = y - kCentreY;
                    if (dx * dx + dy * dy > kKeptRadius * kKeptRadius)
                        continue;
                    const std::uint32_t colour = kPalette[screen.at(x, y)];
                    red += weight * (colour >> 16 & 0xFF);
                    green += weight * (colour >> 8 & 0xFF);
                    blue += weight * (colour & 0xFF);
                    coverage += weight;
                }
            }
            std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(j) * size + i) * 4];
            if (coverage > 0) {
                pixel[0] = static_cast<std::uint8_t>(std::lround(red / coverage));
                pixel[1] = static_cast<std::uint8_t>(std::lround(green / coverage));
                pixel[2] = static_cast<std::uint8_t>(std::lround(blue / coverage));
                pixel[3] = static_cast<std::uint8_t>(std::lround(255 * coverage / area));
            }
        }
    }
    return rgba;
}

// An icon file of one image, the PNG: a 6-byte header and one 16-byte entry
// (size, colour depth, byte count and offset, little-endian) before the PNG.
// A side of 256 or more is written as 0; the PNG holds the true one.
bool write_ico(const std::filesystem::path& path, int size, std::span<const std::uint8_t> rgba, std::string& error)
{
    std::vector<std::uint8_t> png;
    if (!vantoli::icon::encode_rgba_png(size, size, rgba, png, error))
        return false;
    constexpr std::uint32_t kHeaderBytes = 6 + 16;
    const auto side = static_cast<std::uint8_t>(size < 256 ? size : 0);
    const auto bytes = static_cast<std::uint32_t>(png.size());
    std::vector<std::uint8_t> file{0, 0, 1, 0, 1, 0, side, side, 0, 0, 1, 0, 32, 0};
    for (const std::uint32_t word : {bytes, kHeaderBytes})
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<std::uint8_t>(word >> shift));
    file.insert(file.end(), png.begin(), png.end());

    vantoli::headless::TemporaryFile output(path);
    std::string why = "short write";
    if (output.open(why) && std::fwrite(file.data(), 1, file.size(), output.stream()) == file.size() &&
        output.keep(why))
        return true;
    error = "cannot write " + path.string() + ": " + why;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail("usage: vantoli-icon SCREEN.raw SIZE OUT.png|OUT.ico");
    const std::string_view size_text = argv[2];
    int size = 0;
    const auto [end, problem] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
    if (problem != std::errc{} || end != size_text.data() + size_text.size() || size < 1 || size > kLargestSize)
        return fail("bad size '" + std::string(size_text) + "' (1 to " + std::to_string(kLargestSize) + ")");

    static Framebuffer screen;
    std::ifstream input(argv[1], std::ios::binary);
    input.read(reinterpret_cast<char*>(screen.pixels.data()), static_cast<std::streamsize>(screen.pixels.size()));
    if (!input || input.peek() != std::ifstream::traits_type::eof())
        return fail(std::string("cannot read a 640x480 screen from ") + argv[1]);
    if (std::any_of(screen.pixels.begin(), screen.pixels.end(), [](Colour colour) { return colour > 15; }))
        return fail(std::string(argv[1]) + " holds colour numbers above 15");

    const std::filesystem::path out = argv[3];
    const std::vector<std::uint8_t> icon = make_icon(screen, size);
    std::string error;
    const bool written = out.extension() == ".ico" ? write_ico(out, size, icon, error)
                                                   : vantoli::icon::write_rgba_png(out, size, size, icon, error);
    if (!written)
        return fail(error);
    return 0;
}
