#include "demo/program.h"
#include "demo/program_state.h"
#include "services/display.h"
#include "services/sines.h"

namespace vantoli::demo {

namespace {

// One family of eight ellipses, 31 vertices each, all starting and ending at the
// family's common vertex, where the graphics cursor already stands.
void draw_curves()
{
    for (inclination = 90; inclination >= 0; inclination = inclination - 12) {
        inclination_rad = inclination * DEGREE_FACTOR;
        for (angle = 0; angle <= 360; angle = angle + 12) {
            angle_rad = angle * DEGREE_FACTOR;
            if (pass == 1) {
                px = cosine(angle_rad) * radius + center_x;
                py = center_y - sine(angle_rad) * sine(inclination_rad) * radius;
            } else {
                px = center_x - sine(angle_rad) * sine(inclination_rad) * radius;
                py = cosine(angle_rad) * radius + center_y;
            }
            line_to(px, py);
        }
    }
}

}  // namespace

// The current globe as a wireframe: great circles through its horizontal
// diameter, then through its vertical one. Kept out of line, the one fast path
// left in the program: the whole workload measures it (docs/speed.md).
[[gnu::noinline]] void draw_globe()
{
    set_pixel(center_x + radius, center_y);  // right end: where the first family starts
    for (;;) {
        draw_curves();
        pass = pass + 1;
        if (pass == 2)
            set_pixel(center_x, center_y + radius);  // bottom point: no line joins the families
        else
            return;
    }
}

}  // namespace vantoli::demo
