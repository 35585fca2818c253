#pragma once

// The program: its main sequence, routines and key handlers.

#include <cstdint>

namespace vantoli::demo {

// Every globe is two families of eight ellipses, 31 vertices each: one line_to
// per vertex.
inline constexpr std::uint64_t kLinesPerGlobe = 2 * 8 * 31;

// The program from its first step, every variable 0; end_program ends it by
// throwing. A back end runs it with run_program (services/machine.h).
void start_program();

void main_sequence();
void title_screen();
void draw_sky();
void globe_loop();
void draw_globe();
void prepare_disc();
void quit_handler();
void pause_handler();

}  // namespace vantoli::demo
