#pragma once

// The program: its main sequence, routines and key handlers.

#include "services/machine.h"

#include <cstdint>

namespace vantoli::demo {

// Every globe is two families of eight ellipses, 31 vertices each: one line_to
// per vertex.
inline constexpr std::uint64_t kLinesPerGlobe = 2 * 8 * 31;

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
