#pragma once

// The part of the screen that changed between two pictures: what the page
// copies into its canvas. Pure, so it is tested natively.

#include "services/framebuffer.h"

#include <optional>

namespace vantoli::web {

// A rectangle of the screen, inclusive of its first and exclusive of its last
// row and column.
struct Area {
    int left;
    int top;
    int right;
    int bottom;

    friend bool operator==(const Area&, const Area&) = default;
};

// The smallest rectangle holding every pixel in which the two pictures differ;
// nothing when they are the same.
std::optional<Area> changed_area(const Framebuffer& shown, const Framebuffer& now);

}  // namespace vantoli::web
