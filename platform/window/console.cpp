#include "platform/window/console.h"

#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace vantoli::window {

namespace {

volatile std::sig_atomic_t ending_signal = 0;

// Remembers the signal; the wait ends and the terminal is restored first.
void note_signal(int signal)
{
    ending_signal = signal;
}

// Waits until standard input is readable within `timeout` (nullptr: without end)
// or one of the blocked signals arrives; `open_mask` is the mask to wait under.
bool wait_readable(const timespec* timeout, const sigset_t& open_mask)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        const int ready = ::ppoll(&input, 1, timeout, &open_mask);
        if (ready > 0)
            return true;
        if (ready == 0 || ending_signal != 0)
            return false;
    }
}

}  // namespace

void wait_for_terminal_key()
{
    if (::isatty(STDIN_FILENO) == 0)
        return;
    // A background job that touched the terminal's modes would be stopped by
    // SIGTTOU, and would never read a key either: only the foreground job waits.
    if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp())
        return;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0)
        return;

    // The signals that end a process are caught for the wait, so the terminal
    // is never left raw; each is raised again once the modes are back.
    constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    sigset_t ending{};
    sigset_t original_mask{};
    sigemptyset(&ending);
    for (int signal : kEndingSignals)
        sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &original_mask);
    sigset_t open_mask = original_mask;
    struct sigaction catcher {};
    catcher.sa_handler = note_signal;
    sigemptyset(&catcher.sa_mask);
    struct sigaction previous[4]{};
    for (int i = 0; i < 4; ++i)
        ::sigaction(kEndingSignals[i], &catcher, &previous[i]);
    for (int signal : kEndingSignals)
        sigdelset(&open_mask, signal);

    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    ::tcflush(STDIN_FILENO, TCIFLUSH);

    unsigned char byte = 0;
    if (wait_readable(nullptr, open_mask) && ::read(STDIN_FILENO, &byte, 1) == 1 && byte == 27) {
        // The rest of an escape sequence (a function or arrow key) belongs to the same key.
        const timespec rest{0, 30'000'000};
        unsigned char swallowed[32];
        while (wait_readable(&rest, open_mask) && ::read(STDIN_FILENO, swallowed, sizeof swallowed) > 0) {}
    }

    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    for (int i = 0; i < 4; ++i)
        ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    ::sigprocmask(SIG_SETMASK, &original_mask, nullptr);
    if (ending_signal != 0)
        ::raise(ending_signal);
}

}  // namespace vantoli::window
