// vantoli-fontgen FONT.psf[.gz] OUT.cpp
//
// Reads an 8x16 PSF1 or PSF2 console font (gzip-compressed or not), picks the
// glyph for each code-page-437 code through the font's Unicode table, and
// writes a C++ source defining vantoli::kFontGlyphs[256][16].

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kGlyphCount = 256;
constexpr std::size_t kGlyphHeight = 16;
constexpr std::size_t kGlyphWidth = 8;

// Unicode code point of each code-page-437 code; 0x00 is the blank cell.
constexpr std::array<char32_t, kGlyphCount> kCp437ToUnicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

using Glyph = std::array<std::uint8_t, kGlyphHeight>;

// A parsed font: its glyph bitmaps and, per glyph, the single code points it
// stands for (multi-code-point sequences are left out).
struct Font {
    std::vector<Glyph> glyphs;
    std::vector<std::vector<char32_t>> code_points;
};

// Reads the whole file through zlib, which passes uncompressed files through.
std::vector<std::uint8_t> read_file(const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        const int error = errno;
        throw std::runtime_error("cannot open " + path + ": " + (error != 0 ? std::strerror(error) : "out of memory"));
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
        const int count = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (count < 0) {
            int code = 0;
            const std::string message = gzerror(file, &code);
            gzclose(file);
            throw std::runtime_error("cannot read " + path + ": " + message);
        }
        if (count == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    // A gzip stream cut short reads as a clean end of file but sets an error.
    int code = 0;
    const std::string message = gzerror(file, &code);
    gzclose(file);
    if (code != Z_OK && code != Z_STREAM_END) {
        throw std::runtime_error("cannot read " + path + ": " + message);
    }
    return bytes;
}

// Bounds-checked little-endian reader over the font's bytes.
class ByteReader {
public:
    // Wraps the bytes of the file at path (named in error messages).
    ByteReader(const std::vector<std::uint8_t>& bytes, std::string path)
        : m_bytes(bytes)
        , m_path(std::move(path))
    {
    }

    // Throws unless at least count bytes remain.
    void require(std::size_t count, const char* what) const
    {
        if (m_bytes.size() - m_position < count) {
            throw std::runtime_error(m_path + ": truncated font (file ends in the " + what + ")");
        }
    }

    // Reads one byte.
    std::uint8_t byte(const char* what)
    {
        require(1, what);
        return m_bytes[m_position++];
    }

    // Reads a little-endian 16-bit value.
    std::uint16_t u16(const char* what)
    {
        require(2, what);
        const auto value = static_cast<std::uint16_t>(m_bytes[m_position] | (m_bytes[m_position + 1] << 8));
        m_position += 2;
        return value;
    }

    // Reads a little-endian 32-bit value.
    std::uint32_t u32(const char* what)
    {
        require(4, what);
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            value |= static_cast<std::uint32_t>(m_bytes[m_position++]) << shift;
        }
        return value;
    }

    // Moves to an absolute offset, which must lie within the file.
    void seek(std::size_t position, const char* what)
    {
        if (position > m_bytes.size()) {
            throw std::runtime_error(m_path + ": truncated font (file ends before the " + what + ")");
        }
        m_position = position;
    }

    // Reads count glyphs of the given byte size, one byte per 8-pixel row.
    std::vector<Glyph> glyphs(std::size_t count, std::size_t glyph_size)
    {
        require(count * glyph_size, "glyph bitmaps");
        std::vector<Glyph> result(count);
        for (Glyph& glyph : result) {
            for (std::size_t line = 0; line < kGlyphHeight; ++line) {
                glyph[line] = m_bytes[m_position + line];
            }
            m_position += glyph_size;
        }
        return result;
    }

    // The file's path, for error messages.
    const std::string& path() const { return m_path; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::string m_path;
    std::size_t m_position = 0;
};

// Parses a PSF1 font: 4-byte header, bitmaps, then a uint16 Unicode table.
Font parse_psf1(ByteReader& reader)
{
    reader.seek(2, "header");
    const std::uint8_t mode = reader.byte("header");
    const std::uint8_t char_size = reader.byte("header");
    if (char_size != kGlyphHeight) {
        throw std::runtime_error(reader.path() + ": glyphs are " + std::to_string(char_size) +
                                 " lines high, expected " + std::to_string(kGlyphHeight));
    }
    const std::size_t count = (mode & 0x01) != 0 ? 512 : 256;
    if ((mode & 0x06) == 0) {
        throw std::runtime_error(reader.path() + ": font has no Unicode table");
    }
    Font font;
    font.glyphs = reader.glyphs(count, char_size);
    font.code_points.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        bool in_sequence = false;
        for (;;) {
            const std::uint16_t value = reader.u16("Unicode table");
            if (value == 0xFFFF) {
                break;
            }
            if (value == 0xFFFE) {
                in_sequence = true;
            } else if (!in_sequence) {
                font.code_points[index].push_back(value);
            }
        }
    }
    return font;
}

// Decodes one UTF-8 character that starts with lead, for the PSF2 table.
char32_t decode_utf8(ByteReader& reader, std::uint8_t lead)
{
    int extra = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        throw std::runtime_error(reader.path() + ": bad UTF-8 in the Unicode table");
    }
    for (int index = 0; index < extra; ++index) {
        const std::uint8_t next = reader.byte("Unicode table");
        if ((next & 0xC0) != 0x80) {
            throw std::runtime_error(reader.path() + ": bad UTF-8 in the Unicode table");
        }
        value = (value << 6) | (next & 0x3F);
    }
    return value;
}

// Parses a PSF2 font: 32-byte header, bitmaps, then a UTF-8 Unicode table.
Font parse_psf2(ByteReader& reader)
{
    reader.seek(4, "header");
    reader.u32("header");  // version
    const std::uint32_t header_size = reader.u32("header");
    const std::uint32_t flags = reader.u32("header");
    const std::uint32_t count = reader.u32("header");
    const std::uint32_t char_size = reader.u32("header");
    const std::uint32_t height = reader.u32("header");
    const std::uint32_t width = reader.u32("header");
    if (width != kGlyphWidth || height != kGlyphHeight || char_size != kGlyphHeight) {
        throw std::runtime_error(reader.path() + ": glyphs are " + std::to_string(width) + "x" +
                                 std::to_string(height) + ", expected 8x16");
    }
    if (count < kGlyphCount || count > 65536) {
        throw std::runtime_error(reader.path() + ": font has " + std::to_string(count) +
                                 " glyphs, expected at least 256");
    }
    if ((flags & 0x01) == 0) {
        throw std::runtime_error(reader.path() + ": font has no Unicode table");
    }
    reader.seek(header_size, "glyph bitmaps");
    Font font;
    font.glyphs = reader.glyphs(count, char_size);
    font.code_points.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        bool in_sequence = false;
        for (;;) {
            const std::uint8_t lead = reader.byte("Unicode table");
            if (lead == 0xFF) {
                break;
            }
            if (lead == 0xFE) {
                in_sequence = true;
                continue;
            }
            const char32_t value = decode_utf8(reader, lead);
            if (!in_sequence) {
                font.code_points[index].push_back(value);
            }
        }
    }
    return font;
}

// Loads and parses the font at path, telling PSF1 from PSF2 by the magic.
Font load_font(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = read_file(path);
    ByteReader reader(bytes, path);
    if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) {
        return parse_psf1(reader);
    }
    if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A && bytes[3] == 0x86) {
        return parse_psf2(reader);
    }
    throw std::runtime_error(path + ": not a PSF font (bad magic)");
}

// Finds the first glyph whose table entry lists code_point.
std::optional<std::size_t> find_glyph(const Font& font, char32_t code_point)
{
    for (std::size_t index = 0; index < font.code_points.size(); ++index) {
        for (const char32_t candidate : font.code_points[index]) {
            if (candidate == code_point) {
                return index;
            }
        }
    }
    return std::nullopt;
}

// Hex text of a code point in the usual U+XXXX form.
std::string code_point_name(char32_t code_point)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
    return text;
}

// Picks each code-page-437 code's glyph; code 0x00 falls back to a blank cell.
std::array<Glyph, kGlyphCount> map_cp437(const Font& font, const std::string& path)
{
    std::array<Glyph, kGlyphCount> result{};
    for (std::size_t code = 0; code < kGlyphCount; ++code) {
        const char32_t code_point = kCp437ToUnicode[code];
        const std::optional<std::size_t> index = find_glyph(font, code_point);
        if (index) {
            result[code] = font.glyphs[*index];
        } else if (code != 0) {
            char code_text[8];
            std::snprintf(code_text, sizeof code_text, "0x%02zX", code);
            throw std::runtime_error(path + ": no glyph for code-page-437 code " + code_text + " (" +
                                     code_point_name(code_point) + ") in the font's Unicode table");
        }
    }
    return result;
}

// Renders the generated C++ source for the mapped glyphs.
std::string render_source(const std::array<Glyph, kGlyphCount>& glyphs, const std::string& font_path)
{
    std::ostringstream out;
    out << "// Generated by vantoli-fontgen from the console font "
        << std::filesystem::path(font_path).filename().string() << "; do not edit.\n"
        << "// Rows are kFontGlyphs[code][line], line 0 at the top, bit 7 the leftmost pixel.\n\n"
        << "#include \"services/font.h\"\n\n"
        << "namespace vantoli {\n\n"
        << "const std::uint8_t kFontGlyphs[256][16] = {\n";
    char text[8];
    for (std::size_t code = 0; code < kGlyphCount; ++code) {
        out << "    {";
        for (std::size_t line = 0; line < kGlyphHeight; ++line) {
            std::snprintf(text, sizeof text, "0x%02X", glyphs[code][line]);
            out << text << (line + 1 < kGlyphHeight ? ", " : "");
        }
        std::snprintf(text, sizeof text, "%02zX", code);
        out << "},  // " << text << " " << code_point_name(kCp437ToUnicode[code]) << "\n";
    }
    out << "};\n\n} // namespace vantoli\n";
    return out.str();
}

// Writes text to a temporary file beside path, then renames it into place.
void write_atomically(const std::string& path, const std::string& text)
{
    const std::filesystem::path target(path);
    std::filesystem::path temporary = target;
    temporary += ".tmp" + std::to_string(static_cast<long>(getpid()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error("cannot create " + temporary.string() + ": " + std::strerror(errno));
        }
        out << text;
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::runtime_error("cannot rename " + temporary.string() + " to " + path + ": " + error.message());
    }
}

}  // namespace

// Converts the font named on the command line into the glyph table source.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vantoli-fontgen FONT.psf[.gz] OUT.cpp\n");
        return 2;
    }
    try {
        const std::string font_path = argv[1];
        const Font font = load_font(font_path);
        const std::array<Glyph, kGlyphCount> glyphs = map_cp437(font, font_path);
        write_atomically(argv[2], render_source(glyphs, font_path));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantoli-fontgen: %s\n", error.what());
        return 1;
    }
    return 0;
}
