/*
 * Works out sizes in whole numbers: one function places the picture inside an output, the other
 * picks a window size for a desktop. They share no state, so the order of calls is free.
 */
#include "platform/window/layout.h"

#include "services/framebuffer.h"

#include <algorithm>

namespace vantoli::window {

PictureRect place_picture(int width, int height, Scaling scaling)
{
    if (width <= 0 || height <= 0)
        return {};
    PictureRect picture;
    const int factor = std::min(width / kScreenWidth, height / kScreenHeight);
    if (scaling == Scaling::integer && factor >= 1) {
        picture.width = kScreenWidth * factor;
        picture.height = kScreenHeight * factor;
    } else if (static_cast<long long>(width) * kScreenHeight >= static_cast<long long>(height) * kScreenWidth) {
        // Wider than 4:3: full height, bars left and right; the width rounded to the nearest pixel.
        picture.height = height;
        // Half the divisor is added before dividing: a height of 500 gives 640480 / 960, so 667.
        picture.width = static_cast<int>((2LL * height * kScreenWidth + kScreenHeight) / (2LL * kScreenHeight));
    } else {
        picture.width = width;
        picture.height = static_cast<int>((2LL * width * kScreenHeight + kScreenWidth) / (2LL * kScreenWidth));
    }
    picture.width = std::clamp(picture.width, 1, width);
    picture.height = std::clamp(picture.height, 1, height);
    // An odd leftover pixel goes to the right or bottom bar.
    picture.x = (width - picture.width) / 2;
    picture.y = (height - picture.height) / 2;
    return picture;
}

WindowFit fit_window(int width, int height, int requested)
{
    // 640k <= 0.9 w and 480k <= 0.9 h, in whole numbers.
    const long long fits =
        std::min(9LL * std::max(width, 0) / (10LL * kScreenWidth), 9LL * std::max(height, 0) / (10LL * kScreenHeight));
    // A 1920 x 1080 area gives min(2, 2), so 2x; an empty or negative one gives 0, raised to 1.
    const int largest = static_cast<int>(std::max(fits, 1LL));
    WindowFit fit;
    fit.scale = requested > 0 ? std::min(requested, largest) : largest;
    // Since largest is at least 1, a request of zero or less never counts as clamped.
    fit.clamped = requested > largest;
    fit.width = kScreenWidth * fit.scale;
    fit.height = kScreenHeight * fit.scale;
    return fit;
}

}  // namespace vantoli::window
