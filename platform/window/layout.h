#pragma once

namespace vantoli::window {

// How the 640 x 480 picture is scaled into the window.
enum class Scaling {
    fit,      // as large as fits at 4:3
    integer,  // the largest whole factor that fits, for even pixels
};

// How the picture is filtered where the scale is not whole.
enum class Filter {
    sharp,    // the largest whole factor nearest-neighbour, then linear: even pixels, soft edges
    nearest,  // nearest-neighbour throughout: hard edges, pixels of uneven width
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

// A window's size as a whole multiple of the picture.
struct WindowFit {
    int width = 0;
    int height = 0;
    int scale = 1;
    bool clamped = false;  // the multiple asked for did not fit

    friend bool operator==(const WindowFit&, const WindowFit&) = default;
};

// The window for a desktop whose usable area is `width` x `height`: the
// largest whole multiple of 640 x 480 within 90 % of both, and 1x where none
// fits. `requested` (0: none) asks for a multiple, which is clamped to that.
WindowFit fit_window(int width, int height, int requested);

}  // namespace vantoli::window
