#pragma once

// A file written under a short hidden name (".vt-XXXXXX") beside its target and
// renamed over the target once complete, so that the target never holds a
// partial file and any name the file system takes is accepted. Unless kept, it
// is removed when it goes out of scope, and, once the handlers are installed,
// when a signal that ends the process (kEndingSignals) ends it.

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace vantoli::headless {

// The signals that end the process as SIGTERM does, a temporary file removed
// first: a terminal's (SIGINT, SIGHUP), a kill's (SIGTERM), a CPU-time limit
// (SIGXCPU), a timer's or a user's (SIGALRM, SIGUSR1) and a reader gone (SIGPIPE).
inline constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGXCPU, SIGUSR1, SIGALRM, SIGPIPE};

// Holds off the ending signals on this thread while it lives. A thread started
// meanwhile holds them off for good, so that only the main thread takes them
// and never while a file and its record in the handlers' list disagree.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t m_before;
};

class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // What putting a file at `target` needs that can be known before it is
    // written: a name the folder takes, a folder a new file can be made in,
    // and the right to replace the file there is; false and why otherwise.
    static bool can_replace(const std::filesystem::path& target, std::string& error);

    // Checks the target as can_replace does and creates the file, writable by
    // its owner whatever the mask; false and why on failure.
    bool open(std::string& error);
    std::FILE* stream() const { return m_stream; }
    // Closes the stream and leaves the file to be written by a library that
    // opens it by name: that name. It is still removed unless kept.
    const std::string& hand_over();
    // Flushes and closes the file, gives it the permission bits of the file it
    // replaces, or those an ordinary new file gets, and renames it over the
    // target; false and why on failure, when the file is removed.
    bool keep(std::string& error);

private:
    void remove();

    std::filesystem::path m_target;
    std::string m_name;
    std::FILE* m_stream = nullptr;
    mode_t m_mode = 0;  // the bits the kept file gets
    int m_slot = -1;    // where a signal handler finds the name; -1 when there is no file
};

// Has every ending signal remove the temporary files still open and then end
// the process as the signal would have. A signal that was ignored when the
// process started (nohup) stays ignored. A CPU-time limit whose soft value is
// its hard one (as `ulimit -t` sets it) would end the process with SIGKILL,
// which nothing can catch: its soft value is lowered a second, so that SIGXCPU
// comes first.
void remove_temporary_files_on_signals();

}  // namespace vantoli::headless
