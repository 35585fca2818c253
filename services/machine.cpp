/*
 * Keeps the one machine the services call, as a non-owning pointer that is null until
 * attach_machine runs.
 */
#include "services/machine.h"

#include "services/check_events.h"
#include "services/internal.h"

namespace vantoli {

namespace {

Machine* attached = nullptr;

}  // namespace

Machine& internal::attached_machine()
{
    return *attached;
}

void attach_machine(Machine& machine)
{
    internal::reset_display();
    internal::reset_traps_and_keys();
    internal::reset_random();
    attached = &machine;
    // Cleared before start(), so attention bits the machine raises while starting are kept.
    attention::word.store(0);
    machine.start();
}

void run_program(Machine& machine, void (*program)())
{
    attach_machine(machine);
    try {
        program();
    } catch (const ProgramEnd&) {
    }
}

}  // namespace vantoli
