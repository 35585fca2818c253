#pragma once

// Videos of the screen, written with FFmpeg's libraries: H.264 in MP4, VP9 in
// WebM, or lossless FFV1 in Matroska, chosen by the file's extension. Like a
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
};

// The format a file name's extension asks for (.mp4, .webm, .mkv, in either
// case), or nothing.
std::optional<Format> format_for(const std::filesystem::path& path);

class VideoWriter {
public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Starts a video at `path` (its format from the extension) at
    // `frames_per_second`. Each returns false and says why on failure, after
    // which the video is abandoned and nothing of it is left.
    bool open(const std::filesystem::path& path, double frames_per_second, std::string& error);
    // Adds the screen as the next frame.
    bool add(const Framebuffer& screen, std::string& error);
    // Ends the video and puts it in place.
    bool finish(std::string& error);

private:
    std::unique_ptr<headless::TemporaryFile> m_file;
    std::unique_ptr<Encoding> m_encoding;  // closes its file before m_file may remove it
};

}  // namespace vantoli::video
