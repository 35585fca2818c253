#include "platform/picture/quoted_path.h"

namespace vantoli::headless {

std::string quoted_path(const std::filesystem::path& path)
{
    constexpr char kHex[] = "0123456789abcdef";
    std::string quoted = "'";
    for (const char character : path.native()) {
        const auto byte = static_cast<unsigned char>(character);
        switch (character) {
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        case '\'': quoted += "\\'"; break;
        case '\\': quoted += "\\\\"; break;
        default:
            if (byte < 0x20 || byte == 0x7F)
                quoted.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
            else
                quoted += character;
        }
    }
    quoted += "'";
    return quoted;
}

}  // namespace vantoli::headless
