#include "platform/picture/quoted_path.h"

#include "platform/command_line.h"

#include <string_view>

namespace vantoli::headless {

std::string quoted_path(const std::filesystem::path& path)
{
    // Whole: a name cut short would name another file.
    return command_line::quoted(path.native(), std::string_view::npos);
}

}  // namespace vantoli::headless
