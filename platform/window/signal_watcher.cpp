#include "platform/window/signal_watcher.h"

#include <pthread.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vantoli::window {

namespace {

sigset_t closing_signals()
{
    sigset_t signals{};
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// Ends the process when the last resort's time is up: _exit is safe in a handler.
void end_at_last_resort(int)
{
    ::_exit(0);
}

// Arms the last resort: a timer signal rather than a thread, so that it cannot
// fail for want of threads when it is needed.
void start_countdown(std::chrono::milliseconds wait)
{
    struct sigaction ending {};
    ending.sa_handler = end_at_last_resort;
    sigemptyset(&ending.sa_mask);
    ::sigaction(SIGALRM, &ending, nullptr);
    sigset_t alarm{};
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(microseconds / 1'000'000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(microseconds % 1'000'000);
    ::setitimer(ITIMER_REAL, &timer, nullptr);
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

void start_signal_watcher(std::function<void()> on_signal, std::optional<std::chrono::milliseconds> last_resort)
{
    // Detached and never ended: it may wait in sigwait while the process exits.
    std::thread([on_signal = std::move(on_signal), last_resort] {
        const sigset_t signals = closing_signals();
        bool counting_down = false;
        for (;;) {
            int signal = 0;
            if (::sigwait(&signals, &signal) != 0)
                continue;
            // Started before on_signal, which may itself be what is stuck.
            if (last_resort && !counting_down) {
                counting_down = true;
                start_countdown(*last_resort);
            }
            on_signal();
        }
    }).detach();
}

}  // namespace vantoli::window
