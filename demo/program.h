#pragma once

// The program: its main sequence, routines and key handlers.

#include "services/machine.h"

namespace vantoli::demo {

// Runs the program from a fresh start on `machine` until end_program. A
// ProgramStop (a display operation that cannot go on) and anything the machine
// throws to stop the run pass through.
void run_program(Machine& machine);

void main_sequence();
void title_screen();
void draw_sky();
void globe_loop();
void draw_globe();
void prepare_disc();
void quit_handler();
void pause_handler();

}  // namespace vantoli::demo
