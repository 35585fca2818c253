#pragma once

// The pace measured on a real clock: what a machine at a speed achieves, and
// what it costs.

namespace vantoli::bench {

struct PacedRun {
    double seconds = 0;        // real time measured, from the first globe's completion
    double globes = 0;         // globes drawn in it, in 496ths
    double paced_seconds = 0;  // the time the pace clock charged for them
    double cpu_seconds = 0;    // the process's CPU time in it
};

// Runs the program at `speed` globes a second for `seconds` after its first globe.
PacedRun run_paced(double speed, double seconds);

}  // namespace vantoli::bench
