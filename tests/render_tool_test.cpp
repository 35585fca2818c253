// vantoli-render end to end: the binary run over a few command lines, its
// printed outcome, and the pictures it writes, read back with a PNG reader of
// the test's own and compared with the raw frame and an in-process run.

#include "demo_support.h"
#include "tests/run_program.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef VANTOLI_RENDER
#error "VANTOLI_RENDER must name the vantoli-render executable"
#endif

namespace vantoli::demo_tests {
namespace {

namespace fs = std::filesystem;

using ::test::read_file;
using Result = ::test::Finished;

// Reads four bytes from `at`, most significant first, as PNG stores its numbers: 00 00 02 80 gives
// 640. There is no bounds check here, so the caller must know that at + 4 lies within the bytes.
std::uint32_t big_endian(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // The cast to unsigned char matters where char is signed: a byte of 0x80 or more would
    // otherwise be sign-extended and fill the upper bits of the value with ones.
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// An indexed PNG, as far as the test needs one.
struct IndexedPng {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    // One entry for each pixel whatever the file's bit depth, so pixel (x, y) is at y * width + x
    // and the vector compares directly with a raw frame.
    std::vector<std::uint8_t> indices;   // row-major
};

// Reads a non-interlaced palette PNG of bit depth 1, 2, 4 or 8; says why not on failure.
::testing::AssertionResult read_png(const fs::path& path, IndexedPng& png)
{
    const std::string bytes = read_file(path);
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return ::testing::AssertionFailure() << path << ": no PNG signature";
    std::string compressed;
    int depth = 0;
    bool ended = false;
    // A chunk is a length, a type, its data and a CRC, which makes 12 bytes besides the data. The
    // loop needs at least those 12 to read a header, and stops at IEND, so bytes after it are not
    // looked at.
    for (std::size_t at = 8; at + 12 <= bytes.size() && !ended;) {
        const std::uint32_t length = big_endian(bytes, at);
        // Checked before the data is cut out and the CRC read, since the length comes from the
        // file itself.
        if (at + 12 + length > bytes.size())
            return ::testing::AssertionFailure() << path << ": chunk runs past the end";
        const std::string type = bytes.substr(at + 4, 4);
        const std::string data = bytes.substr(at + 8, length);
        // The CRC covers the type and the data but not the length. The first call's result seeds
        // the second, which gives the same value as one call over both; an empty chunk such as
        // IEND ends with the CRC of its type alone.
        const auto crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4),
                               reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(length));
        if (crc != big_endian(bytes, at + 8 + length))
            return ::testing::AssertionFailure() << path << ": bad CRC in " << type;
        if (type == "IHDR") {
            png.width = big_endian(data, 0);
            png.height = big_endian(data, 4);
            depth = static_cast<unsigned char>(data[8]);
            // Byte 9 is the colour type, where 3 means palette. Bytes 10 to 12 are the compression
            // method, the filter method and the interlacing; the unpacking below handles only zero
            // in each.
            if (data[9] != 3 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return ::testing::AssertionFailure() << path << ": not a plain palette PNG";
        } else if (type == "PLTE") {
            // Three bytes an entry, red first. Testing i + 2 leaves out an incomplete entry at the
            // end instead of reading past it.
            for (std::size_t i = 0; i + 2 < data.size(); i += 3)
                png.palette.push_back(static_cast<std::uint32_t>(static_cast<unsigned char>(data[i]) << 16 |
                                                                 static_cast<unsigned char>(data[i + 1]) << 8 |
                                                                 static_cast<unsigned char>(data[i + 2])));
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of a single zlib stream that may be cut anywhere, so they
            // are joined in file order and inflated together afterwards.
            compressed += data;
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // Depth is still 0 if no IHDR was seen, and testing that first keeps the remainder from
    // dividing by zero. Of the depths up to 8, those that divide 8 are 1, 2, 4 and 8.
    if (!ended || depth == 0 || (8 % depth) != 0)
        return ::testing::AssertionFailure() << path << ": missing IEND or IHDR, or depth " << depth;

    // Rows are padded to a whole byte, hence the rounding up: 640 pixels at depth 4 take 320
    // bytes, and 10 pixels at depth 1 take 2.
    const std::size_t row_bytes = (png.width * static_cast<std::size_t>(depth) + 7) / 8;
    // Each row is preceded by a byte naming its filter, so 480 rows of 320 bytes inflate to 480 *
    // 321 = 154,080 bytes.
    std::vector<unsigned char> raw((row_bytes + 1) * png.height);
    uLongf raw_size = static_cast<uLongf>(raw.size());
    // raw_size goes in as the room available and comes out as the bytes produced. Data too long
    // for the buffer makes uncompress fail; data too short succeeds, and only the comparison of
    // sizes catches it.
    if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        raw_size != raw.size())
        return ::testing::AssertionFailure() << path << ": image data does not inflate to its size";

    // Undo the row filters (one byte per unit below depth 8), then unpack.
    std::vector<unsigned char> previous(row_bytes, 0), row(row_bytes);
    // `previous` starts as zeros because the filters treat the row above the first as all zero.
    for (std::uint32_t y = 0; y < png.height; ++y) {
        const unsigned char* line = raw.data() + y * (row_bytes + 1);
        for (std::size_t i = 0; i < row_bytes; ++i) {
            // The neighbours are bytes already unfiltered: a to the left, b above, c above and to
            // the left. Outside the picture they count as 0.
            const int a = i > 0 ? row[i - 1] : 0, b = previous[i], c = i > 0 ? previous[i - 1] : 0;
            int predictor = 0;
            switch (line[0]) {
            case 0: break;
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: {
                // The Paeth predictor picks the neighbour nearest to a + b - c, and on a tie
                // prefers a, then b. With a = 10, b = 20 and c = 15, p is 15 and the distances are
                // 5, 5 and 0, so c is chosen.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: return ::testing::AssertionFailure() << path << ": filter " << int(line[0]);
            }
            // The sum wraps modulo 256, as the filters require: a stored 250 with a predictor of
            // 10 gives 4.
            row[i] = static_cast<unsigned char>(line[1 + i] + predictor);
        }
        for (std::uint32_t x = 0; x < png.width; ++x) {
            // The leftmost pixel sits in the highest bits of its byte. At depth 4, pixel 0 is
            // shifted down by 4 and pixel 1 by 0, and the mask of 15 keeps just that pixel.
            const std::size_t bit = x * static_cast<std::size_t>(depth);
            const int shift = 8 - depth - static_cast<int>(bit % 8);
            png.indices.push_back(static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1 << depth) - 1)));
        }
        // Copied only once the row is complete, since the next row's filter needs this row's
        // unfiltered bytes while `row` is being overwritten.
        previous = row;
    }
    return ::testing::AssertionSuccess();
}

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.empty()); }

    fs::path file(const std::string& name) const { return m_folder / name; }

    // Runs vantoli-render in the test's folder.
    Result render(const std::vector<std::string>& arguments) const
    {
        ::test::Launch launch;
        launch.folder = m_folder;
        return ::test::run_program(VANTOLI_RENDER, arguments, launch);
    }

    ::test::ScratchFolder m_scratch{"vantoli-render-test"};
    const fs::path& m_folder = m_scratch.path();
};

// The name of a numbered frame, padded to six digits: 7 gives frame-000007.png.
std::string frame_name(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", number);
    return name;
}

// The reference picture: the same keys and number of globes run inside the test, without the tool.
// The clock is given in hundredths of a second since midnight. The result holds one palette index
// for each pixel, like the raw file.
std::vector<std::uint8_t> in_process_frame(std::vector<ScriptItem> keys, std::uint64_t globes,
                                           std::int32_t hundredths = 0)
{
    const DemoRun run = run_demo(std::move(keys), globes, hundredths);
    return {run.screen->pixels.begin(), run.screen->pixels.end()};
}

// Checks size, palette and pixels. A failed ASSERT returns from this function only, so the calling
// test goes on.
void expect_standard_png(const fs::path& path, const std::vector<std::uint8_t>& expected_indices)
{
    SCOPED_TRACE(path.filename().string());
    IndexedPng png;
    ASSERT_TRUE(read_png(path, png));
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 480u);
    // The file's palette may be longer than the program's; the size is checked first because the
    // loop below indexes into it.
    ASSERT_GE(png.palette.size(), 16u);
    for (std::size_t index = 0; index < kPalette.size(); ++index)
        EXPECT_EQ(png.palette[index], kPalette[index]) << "palette entry " << index;
    // Compared as a bool so that a mismatch does not print the contents of two large vectors.
    EXPECT_TRUE(png.indices == expected_indices);
}

// With no keys there is nothing to leave the title with, so the run stops there with no globe
// drawn, which counts as success.
TEST_F(RenderTool, StopsAtTheTitleByDefault)
{
    const Result result = render({});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "outcome=waiting globes=0\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(RenderTool, PrintsTheOutcomeOfEachRun)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* printed;
    };
    const Case cases[] = {
        {{"--keys", "a", "--globes", "3"}, "outcome=globes globes=3\n"},
        {{"--keys=a", "--globes=1"}, "outcome=globes globes=1\n"},
        {{"--keys", "a,F1@g2,x"}, "outcome=ended globes=2\n"},
        {{"--keys", "a,F1@g2"}, "outcome=waiting globes=2\n"},
        {{"--keys", "a,F2@g3.17", "--globes", "5"}, "outcome=waiting globes=2\n"},
        {{"--keys", "a,F2@g3.17,Space", "--globes", "5"}, "outcome=globes globes=5\n"},
        {{"--keys", "F1,Enter"}, "outcome=ended globes=0\n"},
        {{"--clock", "23:59:59.99", "--keys", "Esc", "--globes", "2"}, "outcome=globes globes=2\n"},
    };
    for (const Case& test_case : cases) {
        std::string line;
        for (const auto& argument : test_case.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        const Result result = render(test_case.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, test_case.printed);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(RenderTool, WritesThePngAndTheRawFrameOfTheRun)
{
    const Result result = render({"--keys", "a", "--globes", "3", "--out", "globes.png", "--raw", "globes.raw"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "outcome=globes globes=3\n");

    const std::string raw = read_file(file("globes.raw"));
    // 640 * 480 pixels at one byte each, with no header.
    ASSERT_EQ(raw.size(), 307200u);
    EXPECT_TRUE(
        std::all_of(raw.begin(), raw.end(), [](char value) { return static_cast<unsigned char>(value) <= 15; }));
    const std::vector<std::uint8_t> raw_indices(raw.begin(), raw.end());
    // The raw file is checked against the in-process run and the PNG then against the raw file, so
    // all three must agree.
    EXPECT_TRUE(raw_indices == in_process_frame({typed(letter('a'))}, 3));
    expect_standard_png(file("globes.png"), raw_indices);
}

// A picture written to standard output ("-" or /dev/stdout, a file or a pipe)
// is all that goes there: the outcome line goes to stderr instead.
TEST_F(RenderTool, APictureOnStandardOutputKeepsItToItself)
{
    const std::vector<std::uint8_t> expected = in_process_frame({typed(letter('a'))}, 2);
    const std::string expected_raw(expected.begin(), expected.end());
    for (const char* name : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(name);
        // render() sends standard output to a regular file; the piped command further down covers
        // the other kind.
        const Result raw = render({"--keys", "a", "--globes", "2", "--raw", name});
        EXPECT_EQ(raw.status, 0) << raw.err;
        EXPECT_EQ(raw.err, "outcome=globes globes=2\n");
        EXPECT_TRUE(raw.out == expected_raw) << raw.out.size() << " bytes";

        // With the picture on standard output, a second picture can still go to a named file in
        // the same run.
        const Result png = render({"--keys", "a", "--globes", "2", "--out", name, "--raw", "beside.raw"});
        EXPECT_EQ(png.status, 0) << png.err;
        EXPECT_EQ(png.err, "outcome=globes globes=2\n");
        // read_png takes a path, so the captured bytes go back into a file. The temporary stream
        // closes at the end of this statement, before the file is read.
        std::ofstream(file("stdout.png"), std::ios::binary) << png.out;
        expect_standard_png(file("stdout.png"), expected);
        EXPECT_TRUE(read_file(file("beside.raw")) == expected_raw);

        const std::string piped = "cd '" + m_folder.string() + "' && '" VANTOLI_RENDER "' --keys a --globes 2 --raw " +
            name + " 2>piped.err | cat >piped.raw";
        // The status of a pipeline is that of its last command, here cat, so a failure of the
        // renderer would show only in the two files checked next.
        ASSERT_EQ(std::system(piped.c_str()), 0);
        EXPECT_EQ(read_file(file("piped.err")), "outcome=globes globes=2\n");
        EXPECT_TRUE(read_file(file("piped.raw")) == expected_raw);
    }
}

// The picture's name ends in .png in either case; the frame is the same.
TEST_F(RenderTool, TakesAPngNameInEitherCase)
{
    ASSERT_EQ(render({"--keys", "a", "--globes", "1", "--out", "SHOUTED.PNG"}).status, 0);
    expect_standard_png(file("SHOUTED.PNG"), in_process_frame({typed(letter('a'))}, 1));
}

TEST_F(RenderTool, ReadsTheClock)
{
    ASSERT_EQ(render({"--clock", "12:00:00.00", "--keys", "a", "--globes", "2", "--raw", "noon.raw"}).status, 0);
    const std::string raw = read_file(file("noon.raw"));
    const std::vector<std::uint8_t> indices(raw.begin(), raw.end());
    // Noon is 12 * 3600 * 100 = 4,320,000 hundredths.
    EXPECT_TRUE(indices == in_process_frame({typed(letter('a'))}, 2, 4320000));
    // The picture at midnight must differ; otherwise the match above would also hold for a tool
    // that ignored the option.
    EXPECT_FALSE(indices == in_process_frame({typed(letter('a'))}, 2, 0));
}

TEST_F(RenderTool, WritesNumberedFramesEveryKGlobes)
{
    const Result result = render({"--keys", "a", "--globes", "5", "--frames", "frames", "--every", "2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "outcome=globes globes=5\n");
    // Frames are numbered from 1 and come after globes 2 and 4. The fifth globe completes no pair,
    // so there is no third frame.
    expect_standard_png(file("frames/frame-000001.png"), in_process_frame({typed(letter('a'))}, 2));
    expect_standard_png(file("frames/frame-000002.png"), in_process_frame({typed(letter('a'))}, 4));
    EXPECT_FALSE(fs::exists(file("frames/frame-000003.png")));
    EXPECT_FALSE(fs::exists(file("frames/frame-000000.png")));
}

// A picture on its own is deflated harder than a run's frames: the same screen
// as --out and as the run's last frame reads back the same, the picture in the
// smaller file.
TEST_F(RenderTool, APictureIsNoLargerThanTheFrameOfTheSameScreen)
{
    const Result result =
        render({"--keys", "a", "--globes", "40", "--frames", "frames", "--every", "40", "--out", "last.png"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::uint8_t> expected = in_process_frame({typed(letter('a'))}, 40);
    expect_standard_png(file("last.png"), expected);
    expect_standard_png(file("frames/frame-000001.png"), expected);
    EXPECT_LT(fs::file_size(file("last.png")), fs::file_size(file("frames/frame-000001.png")));
}

// The pixels of one colour in a frame.
std::size_t count_of(const IndexedPng& frame, std::uint8_t colour)
{
    return static_cast<std::size_t>(std::count(frame.indices.begin(), frame.indices.end(), colour));
}

// At --speed 2 and 30 frames a second the frames show what a watcher sees of
// the second globe (green, of radius 75 at the default clock): its disc grey, then blue, then its
// lines a few at a time, the family around the horizontal axis before the
// other, each for as long as the model charges: an area pixel 1 / 129,600 s at
// this speed, a stroke pixel eight times that, a circle of radius r eight
// pixels for each of its r / sqrt(2) steps.
TEST_F(RenderTool, PacedFramesShowEachDiscGreyThenBlueThenTheGlobeDrawn)
{
    const Result result = render({"--keys", "a", "--globes", "2", "--frames", "frames", "--speed", "2", "--fps", "30"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "outcome=globes globes=2\n");
    std::vector<IndexedPng> frames;
    // Collects frames up to the first missing number, so a gap in the numbering would cut the list
    // short.
    for (int number = 1; fs::exists(file("frames/" + frame_name(number))); ++number) {
        frames.emplace_back();
        ASSERT_TRUE(read_png(file("frames/" + frame_name(number)), frames.back()));
    }
    ASSERT_GT(frames.size(), 30u);
    EXPECT_TRUE(frames.back().indices == in_process_frame({typed(letter('a'))}, 2));

    // The second run of frames that hold grey is the second globe's disc.
    constexpr double kAreaSeconds = 1.0 / 129'600;
    // Finds the first frame of the second grey disc: the first pass skips to the first globe's
    // grey and then past it, the second skips to the next frame with grey.
    std::size_t first = 0;
    for (int run = 0; run < 2; ++run) {
        while (first < frames.size() && count_of(frames[first], 8) == 0)
            ++first;
        if (run == 0)
            while (first < frames.size() && count_of(frames[first], 8) != 0)
                ++first;
    }
    std::size_t after_grey = first;
    std::size_t grey = 0;
    // The bounds start at the opposite edges, so the first grey pixel found sets all four.
    int left = kScreenWidth, right = -1, top = kScreenHeight, bottom = -1;
    for (; after_grey < frames.size() && count_of(frames[after_grey], 8) != 0; ++after_grey) {
        // The grey area grows while it is filled and shrinks as blue covers it, so the largest
        // count seen stands for the area of the disc.
        grey = std::max(grey, count_of(frames[after_grey], 8));
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (frames[after_grey].indices[static_cast<std::size_t>(y * kScreenWidth + x)] == 8) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
    }
    // Also fails when no second grey disc was found, since `first` is then already at the end. It
    // guards the frame indices used from here on.
    ASSERT_LT(after_grey, frames.size());
    // A circle of radius 75 reaches 75 pixels to either side of its centre, so right - left is 150
    // and r comes out as 75.
    const int r = (right - left) / 2, center_x = (left + right) / 2, center_y = (top + bottom) / 2;
    SCOPED_TRACE("disc of radius " + std::to_string(r) + " at (" + std::to_string(center_x) + ", " +
                 std::to_string(center_y) + ")");
    EXPECT_EQ(bottom - top, right - left);
    // Eight pixels a step, each charged as eight area pixels; 181 / 256 approximates 1 / sqrt(2)
    // in whole numbers. For r = 75 that is 54 steps, or 3,456 area pixels, about 0.027 s.
    const double circle_seconds = 8 * 8 * (r * 181 / 256 + 1) * kAreaSeconds;
    // Grey from its ring to the blue fill: the ring, the grey fill, the blue ring.
    const double grey_seconds = 2 * circle_seconds + static_cast<double>(grey) * kAreaSeconds;
    // A radius of 75 encloses some 17,670 pixels, about 4.1 frames of filling, and the two rings
    // add 1.6. A stage can begin and end anywhere between two frames, so the count may differ from
    // the time by up to a frame.
    EXPECT_NEAR(static_cast<double>(after_grey - first), grey_seconds * 30, 1.5);

    // Blue: no grey and no line yet, for as long as the blue fill's charge.
    std::size_t lines_begin = after_grey;
    // Works because the second globe's lines bring the first pixels of colour 2 to the screen.
    while (lines_begin < frames.size() && count_of(frames[lines_begin], 2) == 0)
        ++lines_begin;
    EXPECT_NEAR(static_cast<double>(lines_begin - after_grey), static_cast<double>(grey) * kAreaSeconds * 30, 1.5);

    // Then the lines, part-drawn over many frames: at least their distinct
    // pixels' charge, the first family alone first (nothing in the middle of
    // the centre row, which only the second family crosses), then the other.
    const std::size_t final_green = count_of(frames.back(), 2);
    const auto middle_of_centre_row = [&](const IndexedPng& frame) {
        // Three pixels are left out at each end to stay clear of the disc's rim. For r = 75 this
        // looks at the 145 pixels from 72 left of the centre to 72 right of it.
        for (int x = center_x - r + 3; x <= center_x + r - 3; ++x)
            if (frame.indices[static_cast<std::size_t>(center_y * kScreenWidth + x)] == 2)
                return true;
        return false;
    };
    std::size_t part_drawn = 0, first_family_alone = 0, both_families = 0;
    std::size_t previous = 0;
    // The last frame is the finished picture, so it is left out of the count of part-drawn ones.
    for (std::size_t i = lines_begin; i + 1 < frames.size(); ++i) {
        const std::size_t green = count_of(frames[i], 2);
        // Lines are only added, so the green never shrinks from one frame to the next. The message
        // gives i + 1 because the files are numbered from 1.
        EXPECT_GE(green, previous) << "frame " << i + 1;
        previous = green;
        if (green > 0 && green < final_green) {
            ++part_drawn;
            ++(middle_of_centre_row(frames[i]) ? both_families : first_family_alone);
        }
    }
    // A lower bound, since a pixel crossed by two lines is charged twice but counted once. For
    // 1,000 green pixels it is 8,000 area charges, about 1.85 frames, less one for where the
    // frames happen to fall.
    EXPECT_GE(static_cast<double>(part_drawn), 8.0 * static_cast<double>(final_green) * kAreaSeconds * 30 - 1);
    EXPECT_GE(first_family_alone, 3u);
    EXPECT_GE(both_families, 3u);
}

TEST_F(RenderTool, HelpDescribesEveryOption)
{
    const Result result = render({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    for (const char* option : {"--clock", "--keys", "--globes", "--out", "--raw", "--frames", "--every", "--video",
                               "--video-scale", "--speed", "--fps", "--seconds", "--max-frames", "--help", "--version"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    EXPECT_NE(result.out.find("outcome="), std::string::npos);
    EXPECT_NE(result.out.find("xample"), std::string::npos);
}

}  // namespace
}  // namespace vantoli::demo_tests
