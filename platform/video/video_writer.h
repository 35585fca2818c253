#pragma once

// Videos of the screen, written with FFmpeg's libraries: H.264 in MP4, VP9 in
// WebM, lossless FFV1 in Matroska, or an exact GIF, chosen by the file's
// extension, each enlarged by a whole factor if asked. Like a
// picture, a video is written under a temporary name beside its target and
// renamed over it once complete, so a failure never leaves half a video. The
// encoding itself is the video module's, loaded with the first video.

#include "services/framebuffer.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vantoli::headless {
class TemporaryFile;
}

namespace vantoli::video {

class Encoding;

enum class Format {
    Mp4,       // H.264, yuv420p, BT.709 limited range, said so in the stream
    WebM,      // VP9, yuv420p, the same colours
    Matroska,  // FFV1 in RGB: every frame decodes to the screen's pixels exactly
    Gif,       // the 16-colour palette, every frame exact, looping
};

// The format a file name's extension asks for (.mp4, .webm, .mkv, .gif, in
// either case), or nothing.
std::optional<Format> format_for(const std::filesystem::path& path);
// The extension a format is named by: ".mp4", ".webm", ".mkv", ".gif".
const char* extension_of(Format format);

// The largest whole factor a video is enlarged by: 5120 x 3840.
inline constexpr int kLargestScale = 8;

// The factor a format is enlarged by unless asked: 4:2:0 keeps one colour
// sample for each 2 x 2 pixels, so a lossy format is enlarged twice and each
// screen pixel keeps a sample of its own; the exact formats stay at 1.
int default_scale(Format format);

// The frame rates a format's encoder and container take, frames a second.
struct FrameRates {
    double lowest;
    double highest;
};
FrameRates frame_rates(Format format);

// A video as asked for.
struct VideoSettings {
    Format format = Format::Matroska;
    double frames_per_second = 30;
    int scale = 1;  // each screen pixel becomes scale x scale pixels
};

class VideoWriter {
public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Starts a video at `path` as `settings` ask (the format must be the one
    // the extension names). Each returns false and says why on failure, after
    // which the video is abandoned and nothing of it is left.
    bool open(const std::filesystem::path& path, const VideoSettings& settings, std::string& error);
    // Adds the screen as the next frame.
    bool add(const Framebuffer& screen, std::string& error);
    // Ends the video and puts it in place.
    bool finish(std::string& error);

private:
    std::unique_ptr<headless::TemporaryFile> m_file;
    std::unique_ptr<Encoding> m_encoding;  // closes its file before m_file may remove it
};

}  // namespace vantoli::video
