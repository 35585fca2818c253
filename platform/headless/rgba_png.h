#pragma once

// Full-colour pictures with transparency as PNG, for the application icon.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace vantoli::headless {

// Writes width x height pixels of 8-bit R, G, B, A, row-major. Returns false and
// says why on failure, leaving no file behind.
bool write_rgba_png(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba,
                    std::string& error);

}  // namespace vantoli::headless
