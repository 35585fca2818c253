/*
 * Sizes the picture by whole factor or by 4:3 fit, then centres it, in integer arithmetic
 * throughout.
 */
#include "platform/sdl/layout.h"

#include "services/framebuffer.h"

#include <algorithm>

namespace vantoli::sdl {

PictureRect place_picture(int width, int height, Scaling scaling)
{
    // The clamps below need an upper bound of at least 1, so an empty output leaves here with a
    // zero rectangle.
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
        // Adding half the divisor rounds: 1000 x 500 gives 667, not 666.
        picture.width = static_cast<int>((2LL * height * kScreenWidth + kScreenHeight) / (2LL * kScreenHeight));
    } else {
        picture.width = width;
        picture.height = static_cast<int>((2LL * width * kScreenHeight + kScreenWidth) / (2LL * kScreenWidth));
    }
    picture.width = std::clamp(picture.width, 1, width);
    picture.height = std::clamp(picture.height, 1, height);
    // An odd spare pixel goes right or below: 333 spare gives x = 166.
    picture.x = (width - picture.width) / 2;
    picture.y = (height - picture.height) / 2;
    return picture;
}

}  // namespace vantoli::sdl
