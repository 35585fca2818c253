#pragma once

// Full-colour pictures with transparency as PNG, for the application icon.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vantoli::icon {

// Writes width x height pixels of 8-bit R, G, B, A, row-major. Returns false and
// says why on failure, leaving the file as it was.
bool write_rgba_png(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba,
                    std::string& error);

// The same picture as the bytes of a PNG file, for a container such as an icon
// file. Returns false and says why on failure.
bool encode_rgba_png(int width, int height, std::span<const std::uint8_t> rgba, std::vector<std::uint8_t>& png,
                     std::string& error);

}  // namespace vantoli::icon
