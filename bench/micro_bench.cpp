// Fixed-size cases of the display operations and the demo's routines, each on a
// freshly attached machine with nothing pressed.

#include "demo/program.h"
#include "demo/program_state.h"
#include "services/display.h"
#include "services/keyboard_events.h"
#include "services/machine.h"
#include "services/sines.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace vantoli {
namespace {

// A machine that is never waited on and never asked for anything.
class QuietMachine final : public Machine {
public:
    std::int32_t hundredths_since_midnight() override { return 0; }
    void wait_for_input() override {}
    void attend(std::uint32_t) override {}
};

QuietMachine machine;

// A blue screen, as the sky leaves it, and the demo's variables cleared.
void start_afresh()
{
    attach_machine(machine);
    demo::clear_program_state();
    border_fill(1, 1, 1);
}

// The check before every step, with nothing pressed: per check, 64 to a round.
void check_events_idle(benchmark::State& state)
{
    start_afresh();
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i)
            check_events();
    }
    state.SetItemsProcessed(state.iterations() * 64);
    state.counters["time_per_check"] = benchmark::Counter(static_cast<double>(state.iterations() * 64),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(check_events_idle);

// A segment as long as a globe's typical one, back and forth.
void line_to_short(benchmark::State& state)
{
    start_afresh();
    set_pixel(300, 200, 15);
    bool out = true;
    for (auto _ : state) {
        line_to(out ? 309 : 300, out ? 204 : 200);
        out = !out;
    }
}
BENCHMARK(line_to_short);

// The screen's diagonal, back and forth.
void line_to_long(benchmark::State& state)
{
    start_afresh();
    set_pixel(0, 0, 15);
    bool out = true;
    for (auto _ : state) {
        line_to(out ? 639 : 0, out ? 479 : 0);
        out = !out;
    }
}
BENCHMARK(line_to_long);

void draw_circle_radius_90(benchmark::State& state)
{
    start_afresh();
    for (auto _ : state)
        draw_circle(320, 240, 90, 8);
}
BENCHMARK(draw_circle_radius_90);

// The inside of a radius-90 ring, repainted in alternating colours.
void border_fill_disc_radius_90(benchmark::State& state)
{
    start_afresh();
    draw_circle(320, 240, 90, 8);
    bool grey = false;
    for (auto _ : state) {
        border_fill(320, 240, grey ? 7 : 2, 8);
        grey = !grey;
    }
}
BENCHMARK(border_fill_disc_radius_90);

// The whole screen, repainted in alternating colours.
void border_fill_full_screen(benchmark::State& state)
{
    start_afresh();
    bool blue = false;
    for (auto _ : state) {
        border_fill(1, 1, blue ? 1 : 2, 8);
        blue = !blue;
    }
}
BENCHMARK(border_fill_full_screen);

void print_line_80_characters(benchmark::State& state)
{
    start_afresh();
    const std::string text(80, 'W');
    for (auto _ : state) {
        locate(14, 1);
        print_line(text);
    }
}
BENCHMARK(print_line_80_characters);

// One globe of the given radius at the screen's centre, drawn again and again.
void draw_globe_of_radius(benchmark::State& state, float radius)
{
    start_afresh();
    demo::radius = radius;
    demo::center_x = 320;
    demo::center_y = 240;
    for (auto _ : state) {
        demo::pass = 1;
        demo::draw_globe();
    }
}

void draw_globe_radius_150(benchmark::State& state)
{
    draw_globe_of_radius(state, 150);
}
BENCHMARK(draw_globe_radius_150);

// A globe of radius 0: 496 vertex steps whose lines are the one pixel at its
// centre. A point takes the batch's careful path, so this is not the vertex
// steps alone: each line costs a call of the single-line code too.
void draw_globe_radius_0(benchmark::State& state)
{
    draw_globe_of_radius(state, 0);
}
BENCHMARK(draw_globe_radius_0);

// The sine and cosine look-ups of a globe's arguments: the 31 angles and the
// eight inclinations, as stored radians; per look-up.
void sine_and_cosine_of_the_globe_arguments(benchmark::State& state)
{
    std::array<demo::Single, 39> arguments;
    std::size_t count = 0;
    for (int degrees = 0; degrees <= 360; degrees += 12)
        arguments[count++] = static_cast<double>(degrees) * demo::DEGREE_FACTOR;
    for (int degrees = 90; degrees >= 6; degrees -= 12)
        arguments[count++] = static_cast<double>(degrees) * demo::DEGREE_FACTOR;
    for (auto _ : state)
        for (const demo::Single& radians : arguments) {
            benchmark::DoNotOptimize(sine(radians));
            benchmark::DoNotOptimize(cosine(radians));
        }
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<std::int64_t>(arguments.size()));
}
BENCHMARK(sine_and_cosine_of_the_globe_arguments);

void prepare_disc_radius_90(benchmark::State& state)
{
    start_afresh();
    demo::radius = 90;
    demo::center_x = 320.25;
    demo::center_y = 240.5;
    demo::color_index = 15;
    for (auto _ : state)
        demo::prepare_disc();
}
BENCHMARK(prepare_disc_radius_90);

}  // namespace
}  // namespace vantoli

BENCHMARK_MAIN();
