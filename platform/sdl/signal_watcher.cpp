/*
 * Takes SIGINT and SIGTERM synchronously: the caller blocks them first, the watcher's thread
 * inherits that mask, and sigwait collects them there, so a signal that comes while the callback
 * runs stays pending until the loop returns to the wait.
 */
#include "platform/sdl/signal_watcher.h"

#include <pthread.h>
#include <thread>
#include <utility>

namespace vantoli::sdl {

namespace {

sigset_t closing_signals()
{
    sigset_t signals{};
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

sigset_t block_closing_signals()
{
    const sigset_t signals = closing_signals();
    sigset_t previous{};
    ::pthread_sigmask(SIG_BLOCK, &signals, &previous);
    return previous;
}

void restore_signal_mask(const sigset_t& mask)
{
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

void start_signal_watcher(std::function<void()> on_signal)
{
    // Detached and never ended: it may wait in sigwait while the process exits.
    std::thread([on_signal = std::move(on_signal)] {
        const sigset_t signals = closing_signals();
        for (;;) {
            int signal = 0;
            // The callback runs on this thread, beside the caller's; an exception escaping it
            // would terminate the process.
            if (::sigwait(&signals, &signal) == 0)
                on_signal();
        }
    }).detach();
}

}  // namespace vantoli::sdl
