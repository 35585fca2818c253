/*
 * Checks the glyph table kFontGlyphs from two sides. The FontGlyphs tests read the compiled-in
 * table through small helpers that measure a glyph's inked lines, columns and left-right balance,
 * and judge many shapes by comparing glyphs with each other. The FontGenerator tests load the
 * console font into a PsfFont, encode it again as PSF1 or PSF2, intact or damaged, and run the
 * generator executable on it in a scratch directory. They then look at its exit status, its error
 * text and the files it leaves. The two sides meet where a generated source is parsed back and
 * compared with the compiled-in table.
 */
#include "services/font.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef VANTOLI_TEST_FONTGEN
#error "VANTOLI_TEST_FONTGEN must name the vantoli-fontgen executable"
#endif
#ifndef VANTOLI_TEST_CONSOLE_FONT
#error "VANTOLI_TEST_CONSOLE_FONT must name the console font the glyphs were generated from"
#endif

namespace {

using vantoli::kFontGlyphs;

constexpr int kLines = 16;
// The top bit of a row is its leftmost pixel and the lowest bit its rightmost. A glyph joins the
// cell beside it only if it sets these edge bits.
constexpr std::uint8_t kLeftColumn = 0x80;
constexpr std::uint8_t kRightColumn = 0x01;

// Whether the pixel at column (0 leftmost) of the glyph line is set.
bool pixel(int code, int line, int column)
{
    // Column 0 tests 0x80 and column 7 tests 0x01. From column 8 on the mask is 0 and the answer
    // is false.
    return (kFontGlyphs[code][line] & (0x80 >> column)) != 0;
}

// Whether every line of the glyph is empty.
bool is_blank(int code)
{
    return std::all_of(std::begin(kFontGlyphs[code]), std::end(kFontGlyphs[code]),
                       [](std::uint8_t row) { return row == 0; });
}

// Index of the lowest line with any pixel set, or -1 for a blank glyph.
int last_inked_line(int code)
{
    for (int line = kLines - 1; line >= 0; --line) {
        if (kFontGlyphs[code][line] != 0) {
            return line;
        }
    }
    return -1;
}

// Index of the highest line with any pixel set, or kLines for a blank glyph.
int first_inked_line(int code)
{
    for (int line = 0; line < kLines; ++line) {
        if (kFontGlyphs[code][line] != 0) {
            return line;
        }
    }
    return kLines;
}

// Mean column (0 leftmost) of the pixels set on one line of the glyph.
double mean_column(int code, int line)
{
    int sum = 0;
    int count = 0;
    for (int column = 0; column < 8; ++column) {
        if (pixel(code, line, column)) {
            sum += column;
            ++count;
        }
    }
    // A line without pixels gives -1, which avoids dividing by zero and lies left of any real
    // column. For example, row 0x18 sets columns 3 and 4, so the mean is 7 / 2 = 3.5.
    return count == 0 ? -1.0 : static_cast<double>(sum) / count;
}

// Pixels set in the left half (columns 0-3) minus those in the right half.
int left_weight(int code)
{
    int weight = 0;
    for (int line = 0; line < kLines; ++line) {
        // Row 0xC1 adds 2 for its left half and takes away 1 for its right half, a weight of 1.
        // The cast is needed because & yields an int, while std::popcount takes unsigned types
        // only.
        weight += std::popcount(static_cast<unsigned>(kFontGlyphs[code][line] & 0xF0));
        weight -= std::popcount(static_cast<unsigned>(kFontGlyphs[code][line] & 0x0F));
    }
    return weight;
}

// The glyph drawn as text, one line per row, for failure messages.
std::string ascii_art(int code)
{
    std::string art;
    for (int line = 0; line < kLines; ++line) {
        for (int column = 0; column < 8; ++column) {
            art += pixel(code, line, column) ? '#' : '.';
        }
        art += '\n';
    }
    return art;
}

TEST(FontGlyphs, BlankCellsAreExactlyNulSpaceAndNoBreakSpace)
{
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        // The comparison works both ways: a missing glyph at another code fails, and so does ink
        // in one of these three cells.
        const bool should_be_blank = code == 0x00 || code == 0x20 || code == 0xFF;
        EXPECT_EQ(is_blank(code), should_be_blank) << ascii_art(code);
    }
}

TEST(FontGlyphs, PrintingGlyphsAreAllDistinct)
{
    for (int first = 0; first < 256; ++first) {
        for (int second = first + 1; second < 256; ++second) {
            // The blank cells are equal to each other by design, so only pairs of two blanks are
            // skipped. A blank against an inked glyph is still compared.
            if (is_blank(first) && is_blank(second)) {
                continue;
            }
            EXPECT_FALSE(std::equal(std::begin(kFontGlyphs[first]), std::end(kFontGlyphs[first]),
                                    std::begin(kFontGlyphs[second])))
                << "codes " << first << " and " << second << " share a glyph";
        }
    }
}

TEST(FontGlyphs, BlockElementsFillTheirShareOfTheCell)
{
    struct ColumnCase {
        int code;
        const char* name;
        std::uint8_t row;
    };
    const ColumnCase columns[] = {
        {0xDB, "full block", 0xFF},
        {0xDD, "left half block", 0xF0},
        {0xDE, "right half block", 0x0F},
    };
    for (const ColumnCase& block : columns) {
        SCOPED_TRACE(std::string(block.name) + "\n" + ascii_art(block.code));
        for (int line = 0; line < kLines; ++line) {
            EXPECT_EQ(kFontGlyphs[block.code][line], block.row) << "line " << line;
        }
    }

    // The upper and lower half blocks split the cell near its middle line and
    // together tile it exactly: full rows on one side, empty on the other.
    SCOPED_TRACE("upper half block\n" + ascii_art(0xDF) + "lower half block\n" + ascii_art(0xDC));
    // The upper block's last inked line fixes the split, so the exact line is left to the font: a
    // last line of 7 gives 8, and 6 to 10 is accepted. A blank upper block gives -1 + 1 = 0 and
    // fails the lower bound.
    const int split = last_inked_line(0xDF) + 1;
    EXPECT_GE(split, kLines / 2 - 2);
    EXPECT_LE(split, kLines / 2 + 2);
    for (int line = 0; line < kLines; ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        EXPECT_EQ(kFontGlyphs[0xDF][line], line < split ? 0xFF : 0x00);
        EXPECT_EQ(kFontGlyphs[0xDC][line], line < split ? 0x00 : 0xFF);
    }
}

// Columns of the vertical stroke of the light vertical line glyph.
std::uint8_t vertical_stroke()
{
    return kFontGlyphs[0xB3][0];
}

TEST(FontGlyphs, LightLinesAreStraightStrokesThroughTheCell)
{
    const std::uint8_t vertical = vertical_stroke();
    // A zero row has to stop the test here: std::countr_zero would return 32, and the shift below
    // would be as wide as the value itself, which is undefined.
    ASSERT_NE(vertical, 0) << ascii_art(0xB3);
    // One contiguous run of columns: shifting out the trailing zeros leaves 2^n - 1.
    const unsigned run = vertical >> std::countr_zero(static_cast<unsigned>(vertical));
    // A run of ones has no bit in common with the number after it. Row 0x18 shifts down to 3, and
    // 3 & 4 is 0; a row with a gap such as 0x14 shifts down to 5, and 5 & 6 is 4, which fails.
    EXPECT_EQ(run & (run + 1), 0u) << ascii_art(0xB3);
    for (int line = 0; line < kLines; ++line) {
        EXPECT_EQ(kFontGlyphs[0xB3][line], vertical) << "line " << line << "\n" << ascii_art(0xB3);
    }

    EXPECT_EQ(kFontGlyphs[0xC4][0], 0) << ascii_art(0xC4);
    int stroke_lines = 0;
    for (int line = 0; line < kLines; ++line) {
        const std::uint8_t row = kFontGlyphs[0xC4][line];
        EXPECT_TRUE(row == 0x00 || row == 0xFF) << "line " << line << "\n" << ascii_art(0xC4);
        // Counted because a blank glyph would pass the check on each line above; the total shows
        // that a stroke is there at all.
        stroke_lines += row == 0xFF ? 1 : 0;
    }
    EXPECT_GT(stroke_lines, 0) << ascii_art(0xC4);
}

TEST(FontGlyphs, BoxDrawingGlyphsJoinTheirNeighbours)
{
    struct BoxCase {
        int code;
        const char* name;
        // The four flags say which edges of the cell the glyph has an arm to. All expectations
        // below are derived from them and from the two plain lines, 0xB3 and 0xC4.
        bool up;
        bool down;
        bool left;
        bool right;
    };
    const BoxCase cases[] = {
        {0xC4, "horizontal", false, false, true, true},
        {0xB3, "vertical", true, true, false, false},
        {0xDA, "down and right", false, true, false, true},
        {0xBF, "down and left", false, true, true, false},
        {0xC0, "up and right", true, false, false, true},
        {0xD9, "up and left", true, false, true, false},
        {0xC1, "up and horizontal", true, false, true, true},
        {0xC2, "down and horizontal", false, true, true, true},
        {0xC3, "vertical and right", true, true, false, true},
        {0xB4, "vertical and left", true, true, true, false},
        {0xC5, "vertical and horizontal", true, true, true, true},
    };
    const std::uint8_t vertical = vertical_stroke();
    // Bit positions of the stroke's left and right edges. For a stroke of 0x18 they are 4 and 3:
    // 0xFF << 4, cut to eight bits, gives a left arm of 0xF0, and 0xFF >> (7 - 3) gives a right
    // arm of 0x0F. Each arm thus includes the stroke column nearest to it, so a gap between arm
    // and stroke is caught.
    const int vertical_left_bit = std::bit_width(static_cast<unsigned>(vertical)) - 1;
    const int vertical_right_bit = std::countr_zero(static_cast<unsigned>(vertical));
    // Bits from the left edge to the stroke, and from the stroke to the right edge.
    const auto left_arm = static_cast<std::uint8_t>(0xFF << vertical_left_bit);
    const auto right_arm = static_cast<std::uint8_t>(0xFF >> (7 - vertical_right_bit));

    for (const BoxCase& box : cases) {
        SCOPED_TRACE(std::string(box.name) + "\n" + ascii_art(box.code));
        const auto& rows = kFontGlyphs[box.code];
        // Vertical arms meet the cell above and below on the same columns as the plain line.
        EXPECT_EQ(rows[0], box.up ? vertical : 0);
        // The bottom line is compared exactly, so a stray pixel beside the arm fails as well as a
        // missing one.
        EXPECT_EQ(rows[kLines - 1], box.down ? vertical : 0);
        for (int line = 0; line < kLines; ++line) {
            SCOPED_TRACE("line " + std::to_string(line));
            // The plain horizontal line decides which lines carry arms, so the test holds whatever
            // the height and thickness of the font's stroke.
            const bool stroke_line = kFontGlyphs[0xC4][line] != 0;
            // Horizontal arms meet the neighbouring cells on the same lines as the plain line.
            EXPECT_EQ((rows[line] & kLeftColumn) != 0, box.left && stroke_line);
            EXPECT_EQ((rows[line] & kRightColumn) != 0, box.right && stroke_line);
            if (stroke_line && box.left) {
                // Only the arm's own bits are compared, since the opposite arm or the vertical
                // stroke may set others on the same line.
                EXPECT_EQ(rows[line] & left_arm, left_arm);
            }
            if (stroke_line && box.right) {
                EXPECT_EQ(rows[line] & right_arm, right_arm);
            }
            // Away from the horizontal stroke only the vertical arms are drawn.
            if (line < first_inked_line(0xC4)) {
                EXPECT_EQ(rows[line], box.up ? vertical : 0);
            }
            if (line > last_inked_line(0xC4)) {
                EXPECT_EQ(rows[line], box.down ? vertical : 0);
            }
        }
    }
}

TEST(FontGlyphs, CaseFormsDiffer)
{
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        SCOPED_TRACE(std::string(1, letter));
        // Distance from 'A' carried over to 'a': for 'B' it is 66 - 65 + 97 = 98, the code of 'b'.
        const int lower = letter - 'A' + 'a';
        EXPECT_FALSE(std::equal(std::begin(kFontGlyphs[static_cast<int>(letter)]),
                                std::end(kFontGlyphs[static_cast<int>(letter)]), std::begin(kFontGlyphs[lower])));
    }
    // Capitals reach higher up the cell than the x-height letters.
    EXPECT_LT(first_inked_line('A'), first_inked_line('a'));
    EXPECT_LT(first_inked_line('X'), first_inked_line('x'));
}

// Guards against a reversed bit order within the rows. Mirroring a glyph swaps its halves and
// turns the sign of left_weight round, which a symmetric glyph such as a full block would never
// show.
TEST(FontGlyphs, AsymmetricGlyphsFaceTheRightWay)
{
    struct SideCase {
        int code;
        bool heavier_on_left;
    };
    const SideCase cases[] = {
        {'L', true}, {'F', true}, {'E', true}, {'P', true}, {'b', true}, {'J', false}, {'d', false}, {'q', false},
    };
    for (const SideCase& side : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(side.code)) + "\n" + ascii_art(side.code));
        if (side.heavier_on_left) {
            EXPECT_GT(left_weight(side.code), 0);
        } else {
            EXPECT_LT(left_weight(side.code), 0);
        }
    }

    // The foot of an L runs right from the stem: its last line reaches further
    // right than any line above it, and the stem touches the left half.
    const auto& letter_l = kFontGlyphs[static_cast<int>('L')];
    const int foot = last_inked_line('L');
    for (int line = first_inked_line('L'); line < foot; ++line) {
        EXPECT_LT(letter_l[line] & 0x0F, letter_l[foot] & 0x0F) << ascii_art('L');
    }

    // Slashes lean: "/" starts high on the right, "\" starts high on the left.
    const int slash_top = first_inked_line('/');
    const int slash_bottom = last_inked_line('/');
    // The mean is taken because the end of a stroke may be more than one pixel wide. The top line
    // must have the larger mean column, further right.
    EXPECT_GT(mean_column('/', slash_top), mean_column('/', slash_bottom)) << ascii_art('/');
    const int backslash_top = first_inked_line('\\');
    const int backslash_bottom = last_inked_line('\\');
    EXPECT_LT(mean_column('\\', backslash_top), mean_column('\\', backslash_bottom)) << ascii_art('\\');

    // Angle brackets point their apex sideways at their middle line.
    for (const int code : {'<', '>'}) {
        SCOPED_TRACE(ascii_art(code));
        const int middle = (first_inked_line(code) + last_inked_line(code)) / 2;
        const double apex = mean_column(code, middle);
        const double tip = mean_column(code, first_inked_line(code));
        if (code == '<') {
            EXPECT_LT(apex, tip);
        } else {
            EXPECT_GT(apex, tip);
        }
    }
}

TEST(FontGlyphs, DescendersHangBelowTheBaseline)
{
    // The baseline is measured on 'x', which has no descender, so no line number of a particular
    // font is built in. A blank 'x' would give -1 and is stopped by the assertion.
    const int baseline = last_inked_line('x');
    ASSERT_GT(baseline, 0);
    struct DescenderCase {
        int code;
        bool descends;
    };
    const DescenderCase cases[] = {
        {'g', true},  {'p', true},  {'q', true},  {'y', true},  {'j', true},
        {'a', false}, {'c', false}, {'e', false}, {'A', false}, {'L', false},
    };
    for (const DescenderCase& letter : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(letter.code)) + "\n" + ascii_art(letter.code));
        if (letter.descends) {
            EXPECT_GT(last_inked_line(letter.code), baseline);
        } else {
            // Letters without a descender must end exactly on the baseline; ending above it fails
            // too.
            EXPECT_EQ(last_inked_line(letter.code), baseline);
        }
    }
    EXPECT_GT(last_inked_line('g'), last_inked_line('a'));
    // Underscore sits at the bottom of the cell, caret at the top.
    EXPECT_GE(first_inked_line('_'), baseline);
    // The lowest pixel of the caret must still be above the highest pixel of 'a'.
    EXPECT_LT(last_inked_line('^'), first_inked_line('a'));
}

// A console font in memory: glyph bitmaps and each glyph's Unicode entry.
struct PsfFont {
    // Parallel to entries: entries[i] lists the Unicode values that glyphs[i] stands for, so
    // reordering one without the other changes which character a bitmap belongs to.
    std::vector<std::array<std::uint8_t, 16>> glyphs;
    // The closing 0xFFFF of an entry is not stored; the encoders add a terminator again. The
    // sequence marker 0xFFFE is kept as an ordinary value.
    std::vector<std::vector<std::uint16_t>> entries;
};

// Reads the 256-glyph PSF1 font the table was generated from.
PsfFont read_console_font()
{
    // zlib also reads a file that is not compressed, passing its bytes through, so the font may be
    // given either way. A failed open is recorded and the function goes on with no bytes, since a
    // function that returns a value cannot use the ASSERT macros; callers test for an empty glyph
    // list instead.
    gzFile file = gzopen(VANTOLI_TEST_CONSOLE_FONT, "rb");
    EXPECT_NE(file, nullptr) << VANTOLI_TEST_CONSOLE_FONT;
    std::vector<std::uint8_t> bytes;
    if (file != nullptr) {
        std::array<std::uint8_t, 4096> buffer{};
        int count = 0;
        // gzread returns 0 at the end of the data and a negative number on an error, and both end
        // the loop.
        while ((count = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
            bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
        }
        gzclose(file);
    }
    PsfFont font;
    // The size comes first, so the header bytes are indexed only when they exist. At least 4 +
    // 4096 = 4100 bytes are needed for the header and 256 bitmaps of 16 lines.
    if (bytes.size() < 4 + 256 * 16 || bytes[0] != 0x36 || bytes[1] != 0x04 || bytes[3] != 16) {
        ADD_FAILURE() << "not a 256-glyph 8x16 PSF1 font";
        return font;
    }
    font.glyphs.resize(256);
    for (std::size_t index = 0; index < 256; ++index) {
        // The bitmaps follow the four header bytes without padding: glyph 2 starts at 4 + 32 = 36.
        std::copy_n(bytes.begin() + 4 + index * 16, 16, font.glyphs[index].begin());
    }
    std::vector<std::uint16_t> entry;
    for (std::size_t offset = 4 + 256 * 16; offset + 1 < bytes.size(); offset += 2) {
        // Values are stored low byte first, so the bytes 02 23 read as 0x2302. The value 0xFFFF
        // closes an entry, even an empty one, so the entries stay in step with the glyphs and must
        // number 256.
        const auto value = static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
        if (value == 0xFFFF) {
            font.entries.push_back(entry);
            entry.clear();
        } else {
            entry.push_back(value);
        }
    }
    EXPECT_EQ(font.entries.size(), 256u);
    return font;
}

// The same font with glyphs and table entries in reverse order.
PsfFont reversed(PsfFont font)
{
    // Both lists are turned round together, so glyph i moves to 255 - i along with its entry. The
    // characters keep their bitmaps and only the positions change. The font came in by value,
    // which leaves the caller's copy as it was.
    std::reverse(font.glyphs.begin(), font.glyphs.end());
    std::reverse(font.entries.begin(), font.entries.end());
    return font;
}

// Encodes the font as an uncompressed PSF1 file.
std::string encode_psf1(const PsfFont& font)
{
    // The two magic bytes, the mode and the glyph height. Mode 0x02 announces a Unicode table, and
    // 0x10 is 16 lines per glyph.
    std::string bytes = {0x36, 0x04, 0x02, 0x10};
    for (const auto& glyph : font.glyphs) {
        bytes.append(glyph.begin(), glyph.end());
    }
    for (const auto& entry : font.entries) {
        for (const std::uint16_t value : entry) {
            // Low byte first, so 0x2302 is written as 02 23. RejectsBadFontsWithOneLineAndNoOutput
            // searches for exactly that pair.
            bytes += static_cast<char>(value & 0xFF);
            bytes += static_cast<char>(value >> 8);
        }
        bytes += "\xFF\xFF";
    }
    return bytes;
}

// Appends a little-endian 32-bit value.
void append_u32(std::string& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        // Writing byte by byte from the low end makes the result independent of the host's byte
        // order: 256 becomes 00 01 00 00.
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

// Encodes the font as an uncompressed PSF2 file with a UTF-8 table.
std::string encode_psf2(const PsfFont& font)
{
    // After the four magic bytes come seven fields: version, header size, flags (1 for a Unicode
    // table), glyph count, bytes per glyph, height and width. That makes 4 + 7 * 4 = 32 bytes,
    // which must agree with the header size written here and with the table offset the rejection
    // test computes.
    std::string bytes = "\x72\xB5\x4A\x86";
    append_u32(bytes, 0);
    append_u32(bytes, 32);
    append_u32(bytes, 1);
    append_u32(bytes, static_cast<std::uint32_t>(font.glyphs.size()));
    append_u32(bytes, 16);
    append_u32(bytes, 16);
    append_u32(bytes, 8);
    for (const auto& glyph : font.glyphs) {
        bytes.append(glyph.begin(), glyph.end());
    }
    for (const auto& entry : font.entries) {
        for (const std::uint16_t value : entry) {
            // In PSF2 the sequence marker is the single byte FE and the end of an entry is FF.
            // Neither byte occurs in UTF-8, so they cannot be mistaken for part of a character.
            if (value == 0xFFFE) {
                bytes += '\xFE';
            } else if (value < 0x80) {
                bytes += static_cast<char>(value);
            } else if (value < 0x800) {
                // Two bytes hold values up to 0x7FF: 0xE9 becomes C3 A9.
                bytes += static_cast<char>(0xC0 | (value >> 6));
                bytes += static_cast<char>(0x80 | (value & 0x3F));
            } else {
                // Three bytes are enough for the remaining 16-bit values: 0x2302 becomes E2 8C 82.
                bytes += static_cast<char>(0xE0 | (value >> 12));
                bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
                bytes += static_cast<char>(0x80 | (value & 0x3F));
            }
        }
        bytes += '\xFF';
    }
    return bytes;
}

// Writes bytes to a file.
void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    // Binary mode keeps the bytes unchanged, and an earlier file is replaced. The stream is
    // flushed and closed when the function returns, so a generator started afterwards finds the
    // whole file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Pulls the 256x16 table out of a generated source, skipping its comments.
std::vector<std::uint8_t> parse_generated(const std::string& source)
{
    std::vector<std::uint8_t> values;
    // Starting at the declaration leaves out anything before it. If it is not found the result is
    // empty, which cannot equal the 4096 values of compiled_table.
    const std::size_t start = source.find("kFontGlyphs[256][16] = {");
    if (start == std::string::npos) {
        return values;
    }
    std::istringstream lines(source.substr(start));
    std::string line;
    while (std::getline(lines, line)) {
        // Comments go first, because a hexadecimal code in one would be counted as a table byte.
        // Without a comment, find returns npos and the line stays whole.
        line = line.substr(0, line.find("//"));
        // Takes two digits after each 0x, so "0x7E" gives 126, and searches on behind the prefix.
        // Reading runs to the end of the source, so further hexadecimal numbers after the table
        // would make the comparison fail.
        for (std::size_t at = line.find("0x"); at != std::string::npos; at = line.find("0x", at + 2)) {
            values.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(at + 2, 2), nullptr, 16)));
        }
    }
    return values;
}

// The compiled-in table flattened in the order the generator writes it.
std::vector<std::uint8_t> compiled_table()
{
    // Line l of code c lands at index c * 16 + l.
    return std::vector<std::uint8_t>(&kFontGlyphs[0][0], &kFontGlyphs[0][0] + 256 * 16);
}

// Runs the generator in a scratch directory and inspects what it leaves behind.
class FontGenerator : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing is written or run
    // without a scratch directory.
    void SetUp() override { ASSERT_FALSE(m_directory.empty()); }

    // Runs the generator on input, writing output.
    ::test::Finished run(const std::filesystem::path& input, const std::filesystem::path& output)
    {
        return ::test::run_program(VANTOLI_TEST_FONTGEN, {input.string(), output.string()});
    }

    ::test::ScratchFolder m_scratch{"vantoli-fontgen"};
    // Has to stay below m_scratch: members are initialised in the order of declaration, and this
    // one asks m_scratch for its path.
    const std::filesystem::path& m_directory = m_scratch.path();
};

TEST_F(FontGenerator, FollowsTheUnicodeTableRatherThanGlyphPositions)
{
    // In the reversed font the bitmap of 'A', code 65, sits at position 190. A generator that
    // copied by position would put another glyph at 65, while one that looks characters up in the
    // Unicode table still yields the compiled-in table.
    const PsfFont font = reversed(read_console_font());
    ASSERT_FALSE(font.glyphs.empty());
    struct FormatCase {
        const char* name;
        std::string bytes;
    };
    const FormatCase cases[] = {
        {"reversed.psf", encode_psf1(font)},
        {"reversed.psfu", encode_psf2(font)},
    };
    for (const FormatCase& format : cases) {
        SCOPED_TRACE(format.name);
        const auto input = m_directory / format.name;
        const auto output = m_directory / "glyphs.cpp";
        write_bytes(input, format.bytes);
        const ::test::Finished finished = run(input, output);
        ASSERT_EQ(finished.status, 0) << finished.err;
        const std::string source = ::test::read_file(output);
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the source begins with the text. The next check wants the input's file name on that same
        // first line.
        EXPECT_EQ(source.rfind("// Generated", 0), 0u);
        EXPECT_NE(source.substr(0, source.find('\n')).find(format.name), std::string::npos);
        EXPECT_EQ(parse_generated(source), compiled_table());
        // The exact set of names also shows that no temporary file was left behind.
        EXPECT_EQ(::test::names_in(m_directory), (std::set<std::string>{"glyphs.cpp", format.name}));
        // Both files are removed so that the second format cannot pass on the first one's output
        // and finds only its own files in the directory.
        std::filesystem::remove(input);
        std::filesystem::remove(output);
    }
}

TEST_F(FontGenerator, RejectsBadFontsWithOneLineAndNoOutput)
{
    const PsfFont font = read_console_font();
    ASSERT_FALSE(font.glyphs.empty());
    const std::string good = encode_psf1(font);

    std::string bad_magic = good;
    bad_magic[1] = 0x05;
    std::string short_glyphs = good;
    // Changes only the height in the header; the bitmaps keep their 16 lines.
    short_glyphs[3] = 14;
    std::string no_table = good;
    no_table[2] = 0x00;
    std::string missing_house = good;
    // Steps of two from the start of the table keep to whole values, so the high byte of one and
    // the low byte of the next are never taken for 0x2302. Each 0x2302 becomes 0xE000, which keeps
    // the file's length but leaves code 0x7F without a glyph.
    for (std::size_t offset = 4 + 256 * 16; offset + 1 < missing_house.size(); offset += 2) {
        if (missing_house[offset] == '\x02' && missing_house[offset + 1] == '\x23') {
            missing_house[offset] = '\x00';
            missing_house[offset + 1] = '\xE0';
        }
    }

    // PSF2 tables broken inside a UTF-8 character: cut after the last one's
    // first byte, that byte made a stray continuation byte, and an 'A' in the
    // overlong two-byte form.
    const std::string good_psf2 = encode_psf2(font);
    // Here the table starts at 32 + 256 * 16 = 4128.
    const std::size_t table = 32 + font.glyphs.size() * 16;
    std::size_t last_lead = good_psf2.size();
    for (std::size_t offset = table; offset < good_psf2.size(); ++offset) {
        const auto byte = static_cast<unsigned char>(good_psf2[offset]);
        // Accepts the first byte of a multi-byte character: continuation bytes lie below 0xC0, and
        // FE and FF are the table's own markers. Each hit overwrites the one before, so the last
        // one remains.
        if (byte >= 0xC0 && byte < 0xFE)
            last_lead = offset;
    }
    // last_lead starts at the size of the file, which here means that no such byte was found and
    // that it must not be used as an index.
    ASSERT_LT(last_lead, good_psf2.size());
    const std::string psf2_cut_in_character = good_psf2.substr(0, last_lead + 1);
    std::string psf2_stray_continuation = good_psf2;
    psf2_stray_continuation[last_lead] = '\x80';
    std::string psf2_overlong = good_psf2;
    // The search begins at the table because a bitmap row may also be 0x41. Within the table that
    // byte can only be the letter, as all bytes of longer characters are 0x80 or above.
    const std::size_t letter_a = psf2_overlong.find('A', table);
    ASSERT_NE(letter_a, std::string::npos);
    // C1 81 carries the bits 1 and 000001, which make 0x41 again: the right value in a form UTF-8
    // forbids.
    psf2_overlong.replace(letter_a, 1, "\xC1\x81");

    // A gzip stream cut off halfway through.
    const auto gzip_path = m_directory / "whole.gz";
    gzFile gzip = gzopen(gzip_path.c_str(), "wb");
    ASSERT_NE(gzip, nullptr);
    gzwrite(gzip, good.data(), static_cast<unsigned>(good.size()));
    // Closing writes out the rest of the compressed stream, so the file has to be closed before it
    // is read back.
    gzclose(gzip);
    std::string cut_gzip = ::test::read_file(gzip_path);
    cut_gzip.resize(cut_gzip.size() / 2);
    std::filesystem::remove(gzip_path);

    struct BadCase {
        const char* name;
        bool exists;
        std::string bytes;
        // Text the error line must contain; the rest of the wording is left free.
        const char* message;
    };
    // Each case spoils one thing. Cutting 7 bytes off the PSF1 table removes the last terminator
    // and, being an odd number, also splits a value in two.
    const BadCase cases[] = {
        {"missing file", false, "", "cannot open"},
        {"empty file", true, "", "bad magic"},
        {"bad magic", true, bad_magic, "bad magic"},
        {"header cut short", true, good.substr(0, 3), "truncated"},
        {"bitmaps cut short", true, good.substr(0, 4 + 100 * 16), "truncated"},
        {"Unicode table cut short", true, good.substr(0, good.size() - 7), "truncated"},
        {"14-line glyphs", true, short_glyphs, "16"},
        {"no Unicode table", true, no_table, "no Unicode table"},
        {"no glyph for U+2302", true, missing_house, "0x7F"},
        {"gzip stream cut short", true, cut_gzip, "cannot read"},
        {"PSF2 table cut inside a character", true, psf2_cut_in_character, "truncated"},
        {"PSF2 table with a stray continuation byte", true, psf2_stray_continuation, "bad UTF-8"},
        {"PSF2 table with an overlong character", true, psf2_overlong, "bad UTF-8"},
    };
    const auto input = m_directory / "font.psf";
    const auto output = m_directory / "glyphs.cpp";
    for (const BadCase& bad : cases) {
        SCOPED_TRACE(bad.name);
        if (bad.exists) {
            write_bytes(input, bad.bytes);
        }
        // Each bad font is run twice, since a failed run must neither create an output nor touch
        // one that is already there.
        for (const bool output_existed : {false, true}) {
            SCOPED_TRACE(output_existed ? "over an earlier output" : "with no earlier output");
            const std::string earlier = "// earlier output\n";
            if (output_existed) {
                write_bytes(output, earlier);
            }
            const ::test::Finished finished = run(input, output);
            EXPECT_NE(finished.status, 0);
            // Checked apart from the status, so that a generator killed by a signal does not count
            // as one that refused the font.
            EXPECT_EQ(finished.signal, 0) << "the generator crashed";
            const std::string& error = finished.err;
            EXPECT_NE(error.find(bad.message), std::string::npos) << error;
            // The count is tested first, so back() is reached only when there is a newline and the
            // text is not empty.
            EXPECT_TRUE(std::count(error.begin(), error.end(), '\n') == 1 && error.back() == '\n')
                << "stderr should be one line: " << error;
            std::set<std::string> expected;
            if (output_existed) {
                EXPECT_EQ(::test::read_file(output), earlier);
                expected.insert("glyphs.cpp");
            }
            if (bad.exists) {
                expected.insert("font.psf");
            }
            // Comparing the whole listing catches a partial output or a forgotten temporary file
            // under any name.
            EXPECT_EQ(::test::names_in(m_directory), expected);
            // Removing a file that does not exist is no error here, so the pass without an earlier
            // output and the missing-file case need no special treatment.
            std::filesystem::remove(output);
        }
        std::filesystem::remove(input);
    }
}

}  // namespace
