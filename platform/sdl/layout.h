#pragma once

namespace vantoli::sdl {

// How the 640 x 480 picture is scaled into the window.
enum class Scaling {
    fit,      // as large as fits at 4:3
    integer,  // the largest whole factor that fits, for even pixels
};

// A rectangle of the window's output, in pixels.
struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// Where the picture goes in an output of `width` x `height` pixels: centred,
// 4:3, black bars around it. Integer scaling that cannot reach 1x falls back
// to the 4:3 fit, so a small output still shows the whole picture.
PictureRect place_picture(int width, int height, Scaling scaling);

}  // namespace vantoli::sdl
