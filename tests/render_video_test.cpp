// vantoli-render --video: the files it writes, read back with ffprobe and
// ffmpeg, against the renderer's own frames and last screen.

#include "services/framebuffer.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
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

constexpr std::size_t kFrameBytes = 640 * 480 * 3;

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
                  "stream=codec_name,width,height,pix_fmt,color_range,color_space,color_primaries,color_transfer,"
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

// Every frame of a video or of a sequence of pictures, decoded to R, G, B bytes.
std::vector<std::string> decoded_frames(const std::string& input)
{
    const std::string bytes = output_of("ffmpeg -nostdin -v error -i " + input + " -f rawvideo -pix_fmt rgb24 -");
    std::vector<std::string> frames;
    for (std::size_t at = 0; at + kFrameBytes <= bytes.size(); at += kFrameBytes)
        frames.push_back(bytes.substr(at, kFrameBytes));
    EXPECT_EQ(bytes.size() % kFrameBytes, 0u);
    return frames;
}

// A raw screen of colour indices as R, G, B bytes in the palette's colours.
std::string in_colours(const std::string& indices)
{
    std::string rgb;
    for (const char index : indices) {
        const std::uint32_t colour = vantoli::kPalette[static_cast<unsigned char>(index) & 15];
        rgb += static_cast<char>(colour >> 16);
        rgb += static_cast<char>(colour >> 8);
        rgb += static_cast<char>(colour);
    }
    return rgb;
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

// An .mp4 is H.264 at 640x480 in yuv420p, tagged BT.709 in limited range, with
// one frame for each of the folder's and a duration ffprobe reads as their
// count at 30 a second. Decoded as tagged, the sky away from any edge comes
// back as the palette's blue within the codec's rounding (another matrix
// would be off by 7 or more in a channel, full range by far more).
TEST_F(RenderVideo, Mp4IsH264At640x480WithTheSkysBlue)
{
    const Finished finished = render({"--keys", "a", "--globes", "3", "--speed", "2", "--video", "clip.mp4", "--frames",
                                      "frames", "--raw", "last.raw"});
    ASSERT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(finished.out, "outcome=globes globes=3\n");
    EXPECT_EQ(names_in(m_folder), (std::set<std::string>{"clip.mp4", "frames", "last.raw"}));

    const auto fields = probe(m_folder / "clip.mp4");
    EXPECT_EQ(fields.at("codec_name"), "h264");
    EXPECT_EQ(fields.at("width"), "640");
    EXPECT_EQ(fields.at("height"), "480");
    EXPECT_EQ(fields.at("pix_fmt"), "yuv420p");
    EXPECT_EQ(fields.at("color_range"), "tv");
    EXPECT_EQ(fields.at("color_space"), "bt709");
    EXPECT_EQ(fields.at("color_primaries"), "bt709");
    const std::size_t frames = names_in(m_folder / "frames").size();
    ASSERT_GT(frames, 30u);
    EXPECT_EQ(fields.at("nb_read_frames"), std::to_string(frames));
    EXPECT_NEAR(std::stod(fields.at("duration")), static_cast<double>(frames) / 30, 0.04);

    const std::vector<std::string> decoded = decoded_frames("'" + (m_folder / "clip.mp4").string() + "'");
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
                reinterpret_cast<const unsigned char*>(&last[static_cast<std::size_t>(y * 640 + x) * 3]);
            close += pixel[0] <= 2 && pixel[1] <= 2 && std::abs(pixel[2] - 0xAA) <= 2;
        }
    ASSERT_GT(sky, 100'000u);
    EXPECT_GT(static_cast<double>(close), 0.95 * static_cast<double>(sky)) << close << " of " << sky;
}

// A .webm is VP9 at 640x480 in the same colours, with the same frames and duration.
TEST_F(RenderVideo, WebmIsVp9)
{
    const Finished finished = render(
        {"--keys", "a", "--globes", "2", "--speed", "2", "--fps", "10", "--video", "clip.webm", "--frames", "frames"});
    ASSERT_EQ(finished.status, 0) << finished.err;
    const auto fields = probe(m_folder / "clip.webm");
    EXPECT_EQ(fields.at("codec_name"), "vp9");
    EXPECT_EQ(fields.at("width"), "640");
    EXPECT_EQ(fields.at("height"), "480");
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

// A bad --video name or a missing --speed is a bad command line, a place the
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
        {{"--video", "clip.mp4"}, 2, "--speed"},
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
