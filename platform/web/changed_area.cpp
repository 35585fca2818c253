#include "platform/web/changed_area.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vantoli::web {

namespace {

// Word by word: the web compiler's memcmp goes a byte at a time.
bool same_row(const Framebuffer& a, const Framebuffer& b, int y)
{
    const Colour* left = a.row(y).data();
    const Colour* right = b.row(y).data();
    for (int x = 0; x < kScreenWidth; x += 8) {
        std::uint64_t one;
        std::uint64_t other;
        std::memcpy(&one, left + x, sizeof one);
        std::memcpy(&other, right + x, sizeof other);
        if (one != other)
            return false;
    }
    return true;
}

}  // namespace

std::optional<Area> changed_area(const Framebuffer& shown, const Framebuffer& now)
{
    int top = 0;
    while (top < kScreenHeight && same_row(shown, now, top))
        ++top;
    if (top == kScreenHeight)
        return std::nullopt;
    int bottom = kScreenHeight;
    while (same_row(shown, now, bottom - 1))
        --bottom;
    // Within the changed rows, the columns from the first change to the last.
    int left = kScreenWidth;
    int right = 0;
    for (int y = top; y < bottom; ++y) {
        const auto a = shown.row(y);
        const auto b = now.row(y);
        int x = 0;
        while (x < left && a[x] == b[x])
            ++x;
        left = std::min(left, x);
        int end = kScreenWidth;
        while (end > right && a[end - 1] == b[end - 1])
            --end;
        right = std::max(right, end);
    }
    return Area{left, top, right, bottom};
}

}  // namespace vantoli::web
