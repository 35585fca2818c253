// vantoli-render --video: the files it writes, read back with ffprobe and
// ffmpeg, against the renderer's own frames and last screen.

#include "services/framebuffer.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#ifndef VANTOLI_RENDER
#error "VANTOLI_RENDER must name the vantoli-render executable"
#endif

namespace {

namespace fs = std::filesystem;
using test::Finished;
using test::names_in;
using test::read_file;

// One frame of R, G, B bytes, at the screen's size or enlarged `scale` times.
constexpr std::size_t frame_bytes(int scale = 1)
{
    return static_cast<std::size_t>(640 * scale) * static_cast<std::size_t>(480 * scale) * 3;
}

// What a shell command printed on stdout; empty if it failed.
std::string output_of(const std::string& command)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    return ::pclose(pipe) == 0 ? output : std::string();
}

// ffprobe's KEY=VALUE lines for the video's stream and container.
std::map<std::string, std::string> probe(const fs::path& video)
{
    const std::string printed =
        output_of("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                  "stream=codec_name,width,height,sample_aspect_ratio,pix_fmt,color_range,color_space,color_primaries,"
                  "color_transfer,"
                  "nb_read_frames:format=duration -of default=noprint_wrappers=1 '" +
                  video.string() + "'");
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = printed.substr(start, end - start);
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

// Every frame of a video or of a sequence of pictures, decoded to R, G, B
// bytes, frames of the screen enlarged `scale` times.
std::vector<std::string> decoded_frames(const std::string& input, int scale = 1)
{
    const std::string bytes = output_of("ffmpeg -nostdin -v error -i " + input + " -f rawvideo -pix_fmt rgb24 -");
    const std::size_t size = frame_bytes(scale);
    std::vector<std::string> frames;
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
        frames.push_back(bytes.substr(at, size));
    EXPECT_EQ(bytes.size() % size, 0u);
    return frames;
}

// A raw screen of colour indices as R, G, B bytes in the palette's colours,
// each pixel enlarged to `scale` x `scale`.
std::string in_colours(const std::string& indices, int scale = 1)
{
    std::string rgb;
    for (int y = 0; y < 480 * scale; ++y)
        for (int x = 0; x < 640 * scale; ++x) {
            const auto index =
                static_cast<unsigned char>(indices[static_cast<std::size_t>(y / scale * 640 + x / scale)]);
            const std::uint32_t colour = vantoli::kPalette[index & 15];
            rgb += static_cast<char>(colour >> 16);
            rgb += static_cast<char>(colour >> 8);
            rgb += static_cast<char>(colour);
        }
    return rgb;
}

// The peak signal-to-noise ratio of one picture against another of the same
// size, over all three channels, in decibels.
double psnr(const std::string& picture, const std::string& reference)
{
    double squares = 0;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const double difference =
            static_cast<double>(static_cast<unsigned char>(picture[i])) - static_cast<unsigned char>(reference[i]);
        squares += difference * difference;
    }
    const double mean = squares / static_cast<double>(picture.size());
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

class RenderVideo : public testing::Test {
protected:
    void SetUp() override
    {
        if (output_of("command -v ffprobe && command -v ffmpeg").empty())
            GTEST_SKIP() << "ffprobe and ffmpeg (Debian's ffmpeg package) read the videos back";
        ASSERT_FALSE(m_folder.empty());
    }

    Finished render(const std::vector<std::string>& arguments)
    {
        test::Launch launch;
        launch.folder = m_folder;
        return test::run_program(VANTOLI_RENDER, arguments, launch);
    }

    test::ScratchFolder m_scratch{"vantoli-video"};
    const fs::path& m_folder = m_scratch.path();
};

// An .mp4 is H.264 in yuv420p, enlarged twice to 1280x960 with square pixels,
// tagged BT.709 in limited range, with one frame for each of the folder's and
// a duration ffprobe reads as their count at 30 a second. Decoded as tagged,
// the sky away from any edge comes back as the palette's blue within the
// codec's rounding (another matrix would be off by 7 or more in a channel,
// full range by far more).
TEST_F(RenderVideo, Mp4IsH264At1280x960WithTheSkysBlue)
{
    const Finished finished = render({"--keys", "a", "--globes", "3", "--speed", "2", "--video", "clip.mp4", "--frames",
                                      "frames", "--raw", "last.raw"});
    ASSERT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(finished.out, "outcome=globes globes=3\n");
    EXPECT_EQ(names_in(m_folder), (std::set<std::string>{"clip.mp4", "frames", "last.raw"}));

    const auto fields = probe(m_folder / "clip.mp4");
    EXPECT_EQ(fields.at("codec_name"), "h264");
    EXPECT_EQ(fields.at("width"), "1280");
    EXPECT_EQ(fields.at("height"), "960");
    EXPECT_EQ(fields.at("sample_aspect_ratio"), "1:1");
    EXPECT_EQ(fields.at("pix_fmt"), "yuv420p");
    EXPECT_EQ(fields.at("color_range"), "tv");
    EXPECT_EQ(fields.at("color_space"), "bt709");
    EXPECT_EQ(fields.at("color_primaries"), "bt709");
    const std::size_t frames = names_in(m_folder / "frames").size();
    ASSERT_GT(frames, 30u);
    EXPECT_EQ(fields.at("nb_read_frames"), std::to_string(frames));
    EXPECT_NEAR(std::stod(fields.at("duration")), static_cast<double>(frames) / 30, 0.04);

    const std::vector<std::string> decoded = decoded_frames("'" + (m_folder / "clip.mp4").string() + "'", 2);
    ASSERT_EQ(decoded.size(), frames);
    const std::string screen = read_file(m_folder / "last.raw");
    ASSERT_EQ(screen.size(), 640u * 480u);
    const std::string& last = decoded.back();
    std::size_t sky = 0, close = 0;
    for (int y = 4; y < 476; ++y)
        for (int x = 4; x < 636; ++x) {
            bool open_sky = true;
            for (int dy = -4; dy <= 4 && open_sky; ++dy)
                for (int dx = -4; dx <= 4 && open_sky; ++dx)
                    open_sky = screen[static_cast<std::size_t>((y + dy) * 640 + x + dx)] == 1;
            if (!open_sky)
                continue;
            ++sky;
            const auto* pixel =
                reinterpret_cast<const unsigned char*>(&last[static_cast<std::size_t>(2 * y * 1280 + 2 * x) * 3]);
            close += pixel[0] <= 2 && pixel[1] <= 2 && std::abs(pixel[2] - 0xAA) <= 2;
        }
    ASSERT_GT(sky, 100'000u);
    EXPECT_GT(static_cast<double>(close), 0.95 * static_cast<double>(sky)) << close << " of " << sky;
}

// A .webm is VP9 at 1280x960 in the same colours, with the same frames and duration.
TEST_F(RenderVideo, WebmIsVp9)
{
    const Finished finished = render(
        {"--keys", "a", "--globes", "2", "--speed", "2", "--fps", "10", "--video", "clip.webm", "--frames", "frames"});
    ASSERT_EQ(finished.status, 0) << finished.err;
    const auto fields = probe(m_folder / "clip.webm");
    EXPECT_EQ(fields.at("codec_name"), "vp9");
    EXPECT_EQ(fields.at("width"), "1280");
    EXPECT_EQ(fields.at("height"), "960");
    EXPECT_EQ(fields.at("pix_fmt"), "yuv420p");
    EXPECT_EQ(fields.at("color_range"), "tv");
    EXPECT_EQ(fields.at("color_space"), "bt709");
    const std::size_t frames = names_in(m_folder / "frames").size();
    EXPECT_EQ(fields.at("nb_read_frames"), std::to_string(frames));
    EXPECT_NEAR(std::stod(fields.at("duration")), static_cast<double>(frames) / 10, 0.11);
}

// An .mkv is lossless: each frame decodes to the pixels of the renderer's
// frame at that moment, and the last one to its final picture.
TEST_F(RenderVideo, MkvFramesAreTheRenderersPixels)
{
    const Finished finished =
        render({"--clock", "12:00:00.00", "--keys", "a,F2@g2.100,x", "--globes", "3", "--speed", "3", "--fps", "12",
                "--video", "clip.mkv", "--frames", "frames", "--raw", "last.raw"});
    ASSERT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(probe(m_folder / "clip.mkv").at("codec_name"), "ffv1");

    const std::vector<std::string> video = decoded_frames("'" + (m_folder / "clip.mkv").string() + "'");
    const std::vector<std::string> pictures = decoded_frames("'" + (m_folder / "frames").string() + "/frame-%06d.png'");
    ASSERT_GT(video.size(), 12u);
    ASSERT_EQ(video.size(), pictures.size());
    for (std::size_t i = 0; i < video.size(); ++i)
        EXPECT_TRUE(video[i] == pictures[i]) << "frame " << i + 1;
    EXPECT_TRUE(video.back() == in_colours(read_file(m_folder / "last.raw")));
}

// --seconds S ends the run after S seconds of the paced time, with frames for
// exactly that time, and no globe limit unless one is given.
TEST_F(RenderVideo, SecondsEndTheRunAfterThatMuchTime)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* outcome;
        const char* frames;
    };
    const Case cases[] = {
        {{"--seconds", "2", "--fps", "10"}, "outcome=seconds globes=1\n", "20"},
        {{"--seconds", "0.25"}, "outcome=seconds globes=0\n", "8"},
        {{"--seconds", "60", "--speed", "30", "--fps", "1"}, "outcome=seconds globes=", "60"},
        {{"--seconds", "200", "--globes", "2", "--fps", "5"}, "outcome=globes globes=2\n", nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments.front() + " " + test.arguments[1]);
        std::vector<std::string> arguments{"--keys", "a", "--video", "clip.mkv"};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        if (std::find(arguments.begin(), arguments.end(), "--speed") == arguments.end())
            arguments.insert(arguments.end(), {"--speed", "2"});
        const Finished finished = render(arguments);
        ASSERT_EQ(finished.status, 0) << finished.err;
        EXPECT_TRUE(finished.out.starts_with(test.outcome)) << finished.out;
        if (test.frames != nullptr) {
            EXPECT_EQ(probe(m_folder / "clip.mkv").at("nb_read_frames"), test.frames);
        }
    }
}

// Lossy videos are enlarged twice by default and as many times as
// --video-scale asks, nearest-neighbour, so that each screen pixel keeps a
// colour sample of its own: the last frame is at least 32 dB against the renderer's
// last screen enlarged the same way (at 640x480, 4:2:0 gives about 23). The
// lossless formats stay at the screen's size unless asked, and enlarged they
// are exact still.
struct EnlargementCase {
    const char* name;
    std::vector<std::string> scale;
    int factor;
    bool exact;
};

void PrintTo(const EnlargementCase& test, std::ostream* out)
{
    *out << test.name;
}

// One case a test, so that the encodings run side by side.
class RenderVideoEnlargement : public RenderVideo, public testing::WithParamInterface<EnlargementCase> {};

TEST_P(RenderVideoEnlargement, IsTheScreenAtAWholeFactor)
{
    const EnlargementCase& test = GetParam();
    std::vector<std::string> arguments{"--clock", "12:00:00.00", "--keys", "a",        "--globes", "2",
                                       "--fps",   "4",           "--raw",  "last.raw", "--video",  test.name};
    arguments.insert(arguments.end(), test.scale.begin(), test.scale.end());
    const Finished finished = render(arguments);
    ASSERT_EQ(finished.status, 0) << finished.err;
    const auto fields = probe(m_folder / test.name);
    EXPECT_EQ(fields.at("width"), std::to_string(640 * test.factor));
    EXPECT_EQ(fields.at("height"), std::to_string(480 * test.factor));
    const std::vector<std::string> decoded = decoded_frames("'" + (m_folder / test.name).string() + "'", test.factor);
    ASSERT_FALSE(decoded.empty());
    const std::string expected = in_colours(read_file(m_folder / "last.raw"), test.factor);
    if (test.exact) {
        EXPECT_TRUE(decoded.back() == expected);
    } else {
        EXPECT_GE(psnr(decoded.back(), expected), 32.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, RenderVideoEnlargement,
                         testing::Values(EnlargementCase{"clip.mp4", {}, 2, false},
                                         EnlargementCase{"clip.webm", {}, 2, false},
                                         EnlargementCase{"four.mp4", {"--video-scale", "4"}, 4, false},
                                         EnlargementCase{"clip.mkv", {}, 1, true},
                                         EnlargementCase{"clip.gif", {}, 1, true},
                                         EnlargementCase{"two.mkv", {"--video-scale", "2"}, 2, true},
                                         EnlargementCase{"three.gif", {"--video-scale", "3"}, 3, true}),
                         [](const testing::TestParamInfo<EnlargementCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Walks a GIF's blocks: the logical screen's size, its global colour table,
// whether it loops for ever, and each image's rectangle. Empty if it is no GIF.
struct GifLayout {
    int width = 0, height = 0;
    std::string colours;  // the global colour table, R, G, B
    bool loops_for_ever = false;
    std::vector<std::pair<int, int>> images;  // each image's width and height
};

GifLayout gif_layout(const std::string& file)
{
    const auto byte = [&file](std::size_t at) { return at < file.size() ? static_cast<unsigned char>(file[at]) : 0; };
    const auto word = [&byte](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
    // Data sub-blocks, each a length and its bytes, up to an empty one.
    const auto skip_blocks = [&byte, &file](std::size_t at) {
        while (at < file.size() && byte(at) != 0)
            at += 1 + byte(at);
        return at + 1;
    };
    GifLayout layout;
    if (!file.starts_with("GIF89a"))
        return layout;
    layout.width = word(6);
    layout.height = word(8);
    std::size_t at = 13;
    if ((byte(10) & 0x80) != 0) {
        const std::size_t table = 3u << ((byte(10) & 7) + 1);
        layout.colours = file.substr(at, table);
        at += table;
    }
    while (at < file.size() && byte(at) != 0x3B) {
        if (byte(at) == 0x21) {
            if (byte(at + 1) == 0xFF && file.compare(at + 3, 11, "NETSCAPE2.0") == 0)
                layout.loops_for_ever = byte(at + 14) == 3 && byte(at + 15) == 1 && word(at + 16) == 0;
            at = skip_blocks(at + 2);
        } else if (byte(at) == 0x2C) {
            layout.images.emplace_back(word(at + 5), word(at + 7));
            const int flags = byte(at + 9);
            at += 10;
            if ((flags & 0x80) != 0)
                at += 3u << ((flags & 7) + 1);
            at = skip_blocks(at + 1);  // past the code size, then the image's data
        } else {
            return {};
        }
    }
    return layout;
}

// A .gif holds the renderer's frames exactly, one for each of the folder's at
// the frame rate's pace, in the palette's 16 colours, looping for ever; after
// the first, each frame is only the part of the screen that changed.
TEST_F(RenderVideo, GifFramesAreTheRenderersPicturesExactly)
{
    const Finished finished =
        render({"--clock", "12:00:00.00", "--keys", "a,F2@g2.100,x", "--globes", "3", "--speed", "3", "--fps", "12",
                "--video", "clip.gif", "--frames", "frames", "--raw", "last.raw"});
    ASSERT_EQ(finished.status, 0) << finished.err;
    const auto fields = probe(m_folder / "clip.gif");
    EXPECT_EQ(fields.at("codec_name"), "gif");
    const std::size_t frames = names_in(m_folder / "frames").size();
    ASSERT_GT(frames, 12u);
    EXPECT_EQ(fields.at("nb_read_frames"), std::to_string(frames));
    // Each frame's time in hundredths of a second, rounded: within one of the whole.
    EXPECT_NEAR(std::stod(fields.at("duration")), static_cast<double>(frames) / 12, 0.011);

    const std::vector<std::string> video = decoded_frames("'" + (m_folder / "clip.gif").string() + "'");
    const std::vector<std::string> pictures = decoded_frames("'" + (m_folder / "frames").string() + "/frame-%06d.png'");
    ASSERT_EQ(video.size(), pictures.size());
    for (std::size_t i = 0; i < video.size(); ++i)
        EXPECT_TRUE(video[i] == pictures[i]) << "frame " << i + 1;
    EXPECT_TRUE(video.back() == in_colours(read_file(m_folder / "last.raw")));

    const GifLayout layout = gif_layout(read_file(m_folder / "clip.gif"));
    EXPECT_EQ(layout.width, 640);
    EXPECT_EQ(layout.height, 480);
    EXPECT_TRUE(layout.loops_for_ever);
    ASSERT_GE(layout.colours.size(), 16u * 3);
    for (std::size_t index = 0; index < 16; ++index) {
        const std::uint32_t colour = vantoli::kPalette[index];
        EXPECT_EQ(
            layout.colours.substr(3 * index, 3),
            std::string({static_cast<char>(colour >> 16), static_cast<char>(colour >> 8), static_cast<char>(colour)}))
            << "colour " << index;
    }
    ASSERT_EQ(layout.images.size(), frames);
    EXPECT_EQ(layout.images.front(), std::make_pair(640, 480));
    std::size_t partial = 0;
    for (std::size_t i = 1; i < layout.images.size(); ++i)
        partial += layout.images[i].first * layout.images[i].second < 640 * 480;
    EXPECT_GT(partial, frames * 3 / 4) << partial << " of " << frames << " frames are partial";
}

// Without --speed a video is what a window shows at its default pace, two
// globes a second; without --keys it is the title screen waiting for a key,
// written all the same, with one line on stderr that says what to add. A
// picture of the title, or a clip that ends in a pause, is what was asked for:
// nothing is said.
TEST_F(RenderVideo, DefaultsMakeAClip)
{
    const Finished unpaced = render({"--keys", "a", "--globes", "2", "--video", "default.mkv"});
    ASSERT_EQ(unpaced.status, 0) << unpaced.err;
    EXPECT_EQ(unpaced.err, "");
    const Finished paced = render({"--keys", "a", "--globes", "2", "--speed", "2", "--video", "two.mkv"});
    ASSERT_EQ(paced.status, 0) << paced.err;
    EXPECT_TRUE(decoded_frames("'" + (m_folder / "default.mkv").string() + "'") ==
                decoded_frames("'" + (m_folder / "two.mkv").string() + "'"));

    struct Case {
        std::vector<std::string> arguments;
        const char* outcome;
        bool said;
    };
    const Case cases[] = {
        {{"--video", "title.mkv"}, "outcome=waiting globes=0\n", true},
        {{"--video", "title.gif", "--frames", "frames"}, "outcome=waiting globes=0\n", true},
        {{"--out", "title.png"}, "outcome=waiting globes=0\n", false},
        {{"--keys", "a,F2@g1.100", "--video", "paused.mkv"}, "outcome=waiting globes=0\n", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments[1]);
        const Finished finished = render(test.arguments);
        ASSERT_EQ(finished.status, 0) << finished.err;
        EXPECT_EQ(finished.out, test.outcome);
        EXPECT_TRUE(fs::exists(m_folder / test.arguments.back())) << test.arguments.back();
        if (test.said) {
            EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
            EXPECT_NE(finished.err.find("add --keys a"), std::string::npos) << finished.err;
        } else {
            EXPECT_EQ(finished.err, "");
        }
    }
    // The clip is of the title screen, waiting: its last frame is the picture's.
    const std::vector<std::string> title = decoded_frames("'" + (m_folder / "title.mkv").string() + "'");
    ASSERT_FALSE(title.empty());
    EXPECT_TRUE(title.back() == decoded_frames("'" + (m_folder / "title.png").string() + "'").at(0));
}

// A frame rate or an enlargement that the video cannot have is a bad command
// line, status 2, with what it may be; its edges are taken.
TEST_F(RenderVideo, RatesAndScalesOutsideTheEncodersAreRefused)
{
    struct Case {
        const char* video;
        std::vector<std::string> arguments;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {"clip.mp4", {"--fps", "1e-6"}, 2, "bad --fps '1e-6' (frames a second, from 0.001 to 1000 for .mp4)"},
        {"clip.webm", {"--fps", "1001"}, 2, "from 0.001 to 1000 for .webm"},
        {"clip.gif", {"--fps", "60"}, 2, "bad --fps '60' (frames a second, from 0.01 to 50 for .gif)"},
        {"clip.gif", {"--fps", "0.005"}, 2, "from 0.01 to 50 for .gif"},
        {"clip.mp4", {"--video-scale", "0"}, 2, "bad --video-scale '0' (a whole number from 1 to 8)"},
        {"clip.mp4", {"--video-scale", "9"}, 2, "bad --video-scale '9'"},
        {"clip.mkv", {"--video-scale", "1.5"}, 2, "bad --video-scale '1.5'"},
        {"clip.gif", {"--fps", "50"}, 0, nullptr},
        {"clip.mkv", {"--fps", "0.001"}, 0, nullptr},
        {"clip.webm", {"--video-scale", "1"}, 0, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.video) + " " + test.arguments[0] + " " + test.arguments[1]);
        std::vector<std::string> arguments{"--keys", "a", "--globes", "1", "--video", test.video};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        const Finished finished = render(arguments);
        EXPECT_EQ(finished.status, test.status) << finished.err;
        if (test.said != nullptr) {
            EXPECT_NE(finished.err.find(test.said), std::string::npos) << finished.err;
            EXPECT_TRUE(names_in(m_folder).empty());
        } else {
            EXPECT_EQ(names_in(m_folder), std::set<std::string>{test.video});
        }
        for (const std::string& name : names_in(m_folder))
            fs::remove_all(m_folder / name);
    }
    const Finished alone = render({"--keys", "a", "--globes", "1", "--out", "a.png", "--video-scale", "2"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--video-scale goes with --video"), std::string::npos) << alone.err;
}

// A bad --video name or full speed is a bad command line, a place the
// video cannot go is a failed write; neither leaves a file, temporary or not.
TEST_F(RenderVideo, BadVideosLeaveNoFile)
{
    fs::create_directory(m_folder / "a-folder.mp4");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* named;
    };
    const Case cases[] = {
        {{"--video", "clip.avi", "--speed", "2"}, 2, "'clip.avi'"},
        {{"--video", "clip", "--speed", "2"}, 2, "'clip'"},
        {{"--video", "clip.mp4.tmp", "--speed", "2"}, 2, "'clip.mp4.tmp'"},
        {{"--video", "clip\n.mov", "--speed", "2"}, 2, "'clip\\n.mov'"},
        {{"--video", "-", "--speed", "2"}, 2, "'-'"},
        {{"--video=", "--speed", "2"}, 2, "--video"},
        {{"--video", "clip.mp4", "--speed", "max"}, 2, "--speed"},
        {{"--video", "missing/clip.mp4", "--speed", "2"}, 1, "'missing/clip.mp4'"},
        {{"--video", "a-folder.mp4", "--speed", "2"}, 1, "'a-folder.mp4'"},
        {{"--video", "/proc/clip.webm", "--speed", "2"}, 1, "'/proc/clip.webm'"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        std::vector<std::string> arguments{"--keys", "a", "--globes", "2"};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        const Finished finished = render(arguments);
        EXPECT_EQ(finished.status, test.status);
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
        EXPECT_NE(finished.err.find(test.named), std::string::npos) << finished.err;
        EXPECT_EQ(finished.out, "");
        EXPECT_EQ(names_in(m_folder), std::set<std::string>{"a-folder.mp4"});
        EXPECT_TRUE(fs::is_empty(m_folder / "a-folder.mp4"));
    }
}

// A renderer whose video module is missing (copied somewhere without it) still
// draws pictures, and a video is a failed write that names the module, with
// nothing left behind.
TEST_F(RenderVideo, WithoutItsModuleAVideoIsAFailedWrite)
{
    const fs::path alone = m_folder / "bin" / "vantoli-render";
    fs::create_directories(alone.parent_path());
    fs::copy_file(VANTOLI_RENDER, alone);
    test::Launch launch;
    launch.folder = m_folder;
    const Finished picture = test::run_program(alone, {"--keys", "a", "--globes", "1", "--raw", "last.raw"}, launch);
    EXPECT_EQ(picture.status, 0) << picture.err;
    const Finished video =
        test::run_program(alone, {"--keys", "a", "--globes", "1", "--speed", "2", "--video", "clip.mkv"}, launch);
    EXPECT_EQ(video.status, 1);
    EXPECT_EQ(std::count(video.err.begin(), video.err.end(), '\n'), 1) << video.err;
    EXPECT_NE(video.err.find("vantoli-video.so"), std::string::npos) << video.err;
    EXPECT_EQ(names_in(m_folder), (std::set<std::string>{"bin", "last.raw"}));
}

}  // namespace
