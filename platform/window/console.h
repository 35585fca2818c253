#pragma once

namespace vantoli::window {

// Waits for one key on the terminal when standard input is one and the process
// is its foreground job, and returns at once otherwise. The terminal's modes
// are restored before it returns, also when a signal ends the wait.
void wait_for_terminal_key();

}  // namespace vantoli::window
