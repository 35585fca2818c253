#pragma once

// A path as an error line shows it: in single quotes, with control characters,
// the quote and the backslash escaped, so that any name keeps the line one
// line and reads back unambiguously.

#include <filesystem>
#include <string>

namespace vantoli::headless {

std::string quoted_path(const std::filesystem::path& path);

}  // namespace vantoli::headless
