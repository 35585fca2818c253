/*
 * Takes the program from zeroed variables through screen, title and sky to the globe loop. The
 * generator must be seeded before anything random is drawn, and phase must change once the title
 * is over, because the F1 handler reads it to choose where its farewell goes.
 */
#include "demo/program.h"
#include "demo/program_state.h"
#include "services/display.h"
#include "services/keyboard_events.h"

namespace vantoli::demo {

void clear_program_state()
{
    // Uses clear() because assigning 0 would run check_events(), and with it perhaps a key
    // handler, before the program has begun.
    for (Single* variable :
         {&disc_count, &phase, &radius, &center_x, &center_y, &area_width, &area_height, &star_x, &star_y, &color_index,
          &pass, &inclination, &inclination_rad, &angle, &angle_rad, &px, &py})
        variable->clear();
}

void start_program()
{
    clear_program_state();
    main_sequence();
}

// From start-up to the endless globe loop.
void main_sequence()
{
    set_screen_mode();  // 640 x 480, 16 colours
    set_text_size(80, 30);
    clear_screen();
    seed_random(seconds_since_midnight());
    disc_count = 0;
    phase = 1;
    enable_key_trap(TrapKey::F2);
    enable_key_trap(TrapKey::F1);
    set_key_handler(TrapKey::F1, quit_handler);
    set_key_handler(TrapKey::F2, pause_handler);
    title_screen();
    phase = 2;
    radius = 150;
    center_x = 320;
    center_y = 240;
    area_width = 598;
    area_height = 460;
    draw_sky();
    set_foreground(15);
    color_index = 15;
    pass = 1;
    prepare_disc();
    globe_loop();
}

}  // namespace vantoli::demo
