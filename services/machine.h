#pragma once

// The seam between the services and a back end: the machine a back end
// implements, and everything a back end calls. The program never includes it;
// what only tests look at is in services/inspection.h.

#include "services/framebuffer.h"
#include "services/key.h"

#include <cstdint>
#include <optional>

namespace vantoli {

// The attention bits handed to Machine::attend.
inline constexpr std::uint32_t kLineAlarmAttention = 1u << 1;
inline constexpr std::uint32_t kMachineAttention = 0xFFu << 8;  // bits the machine raises for itself

// What the services ask of the machine they run on. A back end implements it and
// hands it to attach_machine(); nothing here is called per pixel or per step.
class Machine {
public:
    virtual ~Machine() = default;

    // The services have just started afresh on this machine; the program's first
    // step comes next.
    virtual void start() {}

    // The local time of day in hundredths of a second since midnight.
    virtual std::int32_t hundredths_since_midnight() = 0;

    // wait_key found no key waiting. Return once a key, a trap press or a request
    // of the machine's own may have arrived (spurious returns are fine), or end
    // the run by throwing.
    virtual void wait_for_input() = 0;

    // check_events found attention bits of the machine's own (kMachineAttention)
    // or a line alarm (kLineAlarmAttention) raised. Runs on the program's thread
    // between two steps, so the screen is whole.
    virtual void attend(std::uint32_t bits) = 0;
};

// Thrown by end_program (or by a machine that ends the run) and caught only by
// the program's entry point, so the whole stack of the program unwinds and the
// display is restored on the way out.
struct ProgramEnd {};

// A display operation that cannot go on stops the program with its message.
struct ProgramStop {
    const char* message;
};

// Starts every service afresh (screen, traps, key buffer, generator) on
// `machine`, which must outlive the run.
void attach_machine(Machine& machine);

// Runs `program` (demo::start_program) from a fresh start on `machine` until
// end_program. A ProgramStop (a display operation that cannot go on) and
// anything the machine throws to stop the run pass through.
void run_program(Machine& machine, void (*program)());

// Thread-safe: from the machine's own thread, at any moment.
void press_key(Key key);
void raise_attention(std::uint32_t machine_bits);
// Takes back bits the machine raised for itself, say one it keeps raised at
// every check, before it sleeps on input_waiting().
void lower_attention(std::uint32_t machine_bits);
// True when a key, a trap press or a request is waiting: the predicate a
// machine's wait_for_input sleeps on. Thread-safe.
bool input_waiting();
// True when an F1 or F2 press waits for check_events to take it. Thread-safe.
bool trap_press_waiting();
// The trap whose handler the program is in, the innermost one where handlers
// nest; empty outside every handler. Thread-safe: a window reads it to show a pause.
std::optional<TrapKey> running_handler();

// The display as the machine (and a test) sees it; read on the program's thread.
const Framebuffer& screen();
// Changes whenever a drawing operation may have changed the screen.
std::uint64_t screen_version();
// What the drawing operations have painted since the services started: the
// work a machine that takes time over its drawing charges for. Each operation
// adds to one of the counts.
struct PaintedWork {
    std::uint64_t area_pixels = 0;    // clears and fills, painted a run at a time
    std::uint64_t stroke_pixels = 0;  // points and circles (on screen or not) and lines (their part on screen)
    std::uint64_t characters = 0;     // text cells, each written whole
    std::uint64_t clears = 0;         // the whole screen cleared (a clear or a mode set), at once

    friend bool operator==(const PaintedWork&, const PaintedWork&) = default;
};
PaintedWork painted_work();
// How many line_to calls have run; when it reaches `count`, the next
// check_events hands kLineAlarmAttention to the machine.
std::uint64_t line_count();
void set_line_alarm(std::uint64_t count);

}  // namespace vantoli
