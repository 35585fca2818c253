// vantoli-fontgen FONT.psf[.gz] OUT.cpp
//
// Reads an 8x16 PSF1 or PSF2 console font (gzip-compressed or not), picks the
// glyph for each code-page-437 code through the font's Unicode table, and
// writes a C++ source defining vantoli::kFontGlyphs[256][16].

#include "platform/picture/temporary_file.h"
#include "services/code_page_437.h"
#include "services/utf8.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using vantoli::kCodePage437;

constexpr std::size_t kGlyphCount = 256;
constexpr std::size_t kGlyphHeight = 16;
constexpr std::size_t kGlyphWidth = 8;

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
        if (count == 0)
            break;
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    // A gzip stream cut short reads as a clean end of file but sets an error.
    int code = 0;
    const std::string message = gzerror(file, &code);
    gzclose(file);
    if (code != Z_OK && code != Z_STREAM_END)
        throw std::runtime_error("cannot read " + path + ": " + message);
    return bytes;
}

// Bounds-checked little-endian reader over the font's bytes.
class ByteReader {
public:
    ByteReader(const std::vector<std::uint8_t>& bytes, std::string path)
        : m_bytes(bytes)
        , m_path(std::move(path))
    {
    }

    void require(std::size_t count, const char* what) const
    {
        if (m_bytes.size() - m_position < count)
            throw std::runtime_error(m_path + ": truncated font (file ends in the " + what + ")");
    }

    std::uint8_t byte(const char* what)
    {
        require(1, what);
        return m_bytes[m_position++];
    }

    std::uint8_t peek(const char* what) const
    {
        require(1, what);
        return m_bytes[m_position];
    }

    std::uint16_t u16(const char* what)
    {
        require(2, what);
        const auto value = static_cast<std::uint16_t>(m_bytes[m_position] | (m_bytes[m_position + 1] << 8));
        m_position += 2;
        return value;
    }

    std::uint32_t u32(const char* what)
    {
        require(4, what);
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= static_cast<std::uint32_t>(m_bytes[m_position++]) << shift;
        return value;
    }

    // Moves to an offset within the file.
    void seek(std::size_t position, const char* what)
    {
        if (position > m_bytes.size())
            throw std::runtime_error(m_path + ": truncated font (file ends before the " + what + ")");
        m_position = position;
    }

    // One UTF-8 character of a PSF2 Unicode table.
    char32_t utf8_character(const char* what)
    {
        require(1, what);
        const std::string_view rest(reinterpret_cast<const char*>(m_bytes.data()) + m_position,
                                    m_bytes.size() - m_position);
        const vantoli::Utf8Character decoded = vantoli::decode_utf8(rest, 0);
        if (decoded.status == vantoli::Utf8Status::Truncated)
            require(decoded.length + 1, what);
        if (decoded.status != vantoli::Utf8Status::Good)
            throw std::runtime_error(m_path + ": bad UTF-8 in the " + what);
        m_position += decoded.length;
        return decoded.character;
    }

    // Reads count glyphs of the given byte size, one byte per 8-pixel row.
    std::vector<Glyph> glyphs(std::size_t count, std::size_t glyph_size)
    {
        require(count * glyph_size, "glyph bitmaps");
        std::vector<Glyph> result(count);
        for (Glyph& glyph : result) {
            for (std::size_t line = 0; line < kGlyphHeight; ++line)
                glyph[line] = m_bytes[m_position + line];
            m_position += glyph_size;
        }
        return result;
    }

    const std::string& path() const { return m_path; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::string m_path;
    std::size_t m_position = 0;
};

// One entry of a font's Unicode table.
struct TableEntry {
    enum class Kind { Character, SequenceStart, End };
    Kind kind;
    char32_t character = 0;
};

// The Unicode table, in PSF1's 16-bit or PSF2's UTF-8 entries: for each glyph,
// its characters up to the end marker. A sequence marker starts the glyph's
// multi-character sequences, which are left out.
template <typename NextEntry> void read_unicode_table(Font& font, NextEntry next_entry)
{
    font.code_points.resize(font.glyphs.size());
    for (std::vector<char32_t>& characters : font.code_points) {
        bool in_sequence = false;
        for (TableEntry entry = next_entry(); entry.kind != TableEntry::Kind::End; entry = next_entry()) {
            if (entry.kind == TableEntry::Kind::SequenceStart)
                in_sequence = true;
            else if (!in_sequence)
                characters.push_back(entry.character);
        }
    }
}

// Parses a PSF1 font: 4-byte header, bitmaps, then a uint16 Unicode table.
Font parse_psf1(ByteReader& reader)
{
    reader.seek(2, "header");
    const std::uint8_t mode = reader.byte("header");
    const std::uint8_t char_size = reader.byte("header");
    if (char_size != kGlyphHeight)
        throw std::runtime_error(reader.path() + ": glyphs are " + std::to_string(char_size) +
                                 " lines high, expected " + std::to_string(kGlyphHeight));
    const std::size_t count = (mode & 0x01) != 0 ? 512 : 256;
    if ((mode & 0x06) == 0)
        throw std::runtime_error(reader.path() + ": font has no Unicode table");
    Font font;
    font.glyphs = reader.glyphs(count, char_size);
    read_unicode_table(font, [&reader]() -> TableEntry {
        const std::uint16_t value = reader.u16("Unicode table");
        if (value == 0xFFFF)
            return {TableEntry::Kind::End};
        if (value == 0xFFFE)
            return {TableEntry::Kind::SequenceStart};
        return {TableEntry::Kind::Character, value};
    });
    return font;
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
    if (width != kGlyphWidth || height != kGlyphHeight || char_size != kGlyphHeight)
        throw std::runtime_error(reader.path() + ": glyphs are " + std::to_string(width) + "x" +
                                 std::to_string(height) + ", expected 8x16");
    if (count < kGlyphCount || count > 65536)
        throw std::runtime_error(reader.path() + ": font has " + std::to_string(count) +
                                 " glyphs, expected at least 256");
    if ((flags & 0x01) == 0)
        throw std::runtime_error(reader.path() + ": font has no Unicode table");
    reader.seek(header_size, "glyph bitmaps");
    Font font;
    font.glyphs = reader.glyphs(count, char_size);
    read_unicode_table(font, [&reader]() -> TableEntry {
        const std::uint8_t lead = reader.peek("Unicode table");
        if (lead == 0xFF || lead == 0xFE) {
            reader.byte("Unicode table");
            return {lead == 0xFF ? TableEntry::Kind::End : TableEntry::Kind::SequenceStart};
        }
        return {TableEntry::Kind::Character, reader.utf8_character("Unicode table")};
    });
    return font;
}

// Loads and parses the font at path, telling PSF1 from PSF2 by the magic.
Font load_font(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = read_file(path);
    ByteReader reader(bytes, path);
    if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04)
        return parse_psf1(reader);
    if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A && bytes[3] == 0x86)
        return parse_psf2(reader);
    throw std::runtime_error(path + ": not a PSF font (bad magic)");
}

// Finds the first glyph whose table entry lists code_point.
std::optional<std::size_t> find_glyph(const Font& font, char32_t code_point)
{
    for (std::size_t index = 0; index < font.code_points.size(); ++index)
        for (const char32_t candidate : font.code_points[index])
            if (candidate == code_point)
                return index;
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
        const char32_t code_point = kCodePage437[code];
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
        out << "},  // " << text << " " << code_point_name(kCodePage437[code]) << "\n";
    }
    out << "};\n\n} // namespace vantoli\n";
    return out.str();
}

// Writes text to a temporary file beside path, then renames it into place.
void write_atomically(const std::string& path, const std::string& text)
{
    vantoli::headless::TemporaryFile file(path);
    std::string why;
    if (!file.open(why))
        throw std::runtime_error("cannot write " + path + ": " + why);
    if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size())
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    if (!file.keep(why))
        throw std::runtime_error("cannot write " + path + ": " + why);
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
