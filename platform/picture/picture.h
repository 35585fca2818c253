#pragma once

// Frames as files: an indexed PNG with the 16-colour palette, or raw colour
// indices. A frame is written to a temporary file beside the target and renamed
// over it, so a failed write never leaves a partial file where the frame should
// be; a file it replaces keeps its permission bits.

#include "services/framebuffer.h"

#include <filesystem>
#include <string>

namespace vantoli::headless {

// "-" and "/dev/stdout" stand for standard output, which is written in place.
bool is_standard_output(const std::filesystem::path& path);

// How hard a PNG's deflate works: the smallest file, for a picture on its own
// (about a twentieth smaller than quick, at ten times its deflate time), or
// quick, for a run of frames.
enum class Deflate { smallest, quick };

// Whether a frame could be written at `path` as far as can be known before
// it is made: the folder, the name's length, the right to replace a file;
// false and why (as a write would say it) otherwise.
bool can_write(const std::filesystem::path& path, std::string& error);

// Each returns false and says why on failure.
bool write_png(const std::filesystem::path& path, const Framebuffer& screen, std::string& error,
               Deflate deflate = Deflate::smallest);
bool write_raw(const std::filesystem::path& path, const Framebuffer& screen, std::string& error);

}  // namespace vantoli::headless
