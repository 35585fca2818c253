#include "demo/program.h"
#include "demo/program_state.h"
#include "services/display.h"
#include "services/keyboard_events.h"

#include <cmath>

namespace vantoli::demo {

// A blue sky with 250 light-cyan stars; their x and y values alternate.
void draw_sky()
{
    clear_screen();
    border_fill(1, 1, 1);
    Single star;
    for (star = 1; star <= 250; star = star + 1) {
        star_x = std::floor(next_random() * 639);
        star_y = std::floor(next_random() * 479);
        set_pixel(star_x, star_y, 11);
    }
}

// Globes for ever, each at a random size and place on its freshly wiped disc.
void globe_loop()
{
    for (;;) {
        draw_globe();
        radius = next_random() * 70 + 20;
        center_x = (radius + 1) + next_random() * (area_width - radius * 2);
        center_y = next_random() * (area_height - radius * 2) + radius;
        prepare_disc();
        pass = 1;
    }
}

// Wipe the disc under the next globe back to sky blue, then pick the globe's colour.
void prepare_disc()
{
    draw_circle(center_x, center_y, radius, 8);
    border_fill(center_x, center_y, 8);  // every pixel inside the grey ring turns grey
    draw_circle(center_x, center_y, radius, 1);
    border_fill(center_x, center_y, 1);
    disc_count = disc_count + 1;
    if (disc_count == 1)
        return;  // the first globe keeps white
    color_index = color_index + 1;
    if (color_index == 8)
        color_index = 9;  // dark grey is the wipe's colour, never a globe's
    if (color_index > 15)
        color_index = 2;
    set_foreground(color_index);
}

}  // namespace vantoli::demo
