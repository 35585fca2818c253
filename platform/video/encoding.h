#pragma once

// The seam between the renderer and its video module. The module alone links
// FFmpeg's libraries and turns screens into a video file; the renderer loads it
// only when a video is asked for, so that a still picture never waits for
// those libraries to load, and names the file and puts it in place itself.

#include "platform/video/video_writer.h"
#include "services/framebuffer.h"

#include <string>

namespace vantoli::video {

// One video being encoded into a file the module opened by name.
class Encoding {
public:
    virtual ~Encoding() = default;
    // Each returns false and says why on failure.
    virtual bool add(const Framebuffer& screen, std::string& error) = 0;
    // Ends the stream and closes the file.
    virtual bool finish(std::string& error) = 0;
};

// The module's one entry point: starts a video as `settings` describe it in
// the file `file_name`, or returns null and says why.
using StartEncoding = Encoding* (*)(const char* file_name, const VideoSettings& settings, std::string& error);
inline constexpr const char* kStartEncoding = "vantoli_video_start_encoding";

// The module's file name, beside the renderer in the build and in
// VANTOLI_VIDEO_MODULE_DIR (relative to the renderer's folder) once installed.
inline constexpr const char* kModuleName = "vantoli-video.so";

}  // namespace vantoli::video
