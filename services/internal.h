#pragma once

// How the services reach each other: the machine they run on, and each one's
// fresh start. Only the services' own files include it.

#include "services/machine.h"

namespace vantoli::internal {

// The machine given to attach_machine.
Machine& attached_machine();

// Each service back to its state at the start of a run.
void reset_display();
void reset_traps_and_keys();
void reset_random();

}  // namespace vantoli::internal
