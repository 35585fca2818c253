#pragma once

// Runs one of the project's executables as a child process and collects what it
// printed and its exit status, for the tests of the command lines.

#include "tests/scratch_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test {

// What a finished run left.
struct Finished {
    int status = -1;  // the exit status, or -1 if the program did not exit normally
    int signal = 0;   // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// How to start the program.
struct Launch {
    std::filesystem::path folder;           // the working folder; empty: the test's own
    bool close_stdin = false;               // otherwise standard input is /dev/null
    bool no_display = false;                // DISPLAY and WAYLAND_DISPLAY unset
    std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE; SIGXFSZ kills a program that does not ignore it
    // RLIMIT_CPU, soft and hard alike as `ulimit -t` sets it (and no core file when it ends the program)
    std::optional<rlim_t> cpu_seconds_limit;
    std::optional<mode_t> mask;  // the umask; otherwise the test's own
    // Run as this user and group, with no other groups (the test must be root to ask).
    std::optional<std::pair<uid_t, gid_t>> user;
};

// A program's argv: its own name, then the arguments, then the null that ends it.
class ArgumentVector {
public:
    ArgumentVector(const std::string& program, const std::vector<std::string>& arguments)
        : m_storage{program}
    {
        m_storage.insert(m_storage.end(), arguments.begin(), arguments.end());
        for (std::string& argument : m_storage)
            m_pointers.push_back(argument.data());
        m_pointers.push_back(nullptr);
    }
    char* const* get() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_storage;
    std::vector<char*> m_pointers;
};

// A program started and not yet waited for; its output goes to files in `capture`.
struct Started {
    pid_t pid = -1;
    std::filesystem::path capture;
};

// Starts `program` with `arguments` as a shell would: every signal at its
// default disposition and none blocked, whatever the test process has set.
// Its output goes through files, so a program that prints a lot never blocks on
// a pipe.
inline Started start_program(const std::string& program, const std::vector<std::string>& arguments,
                             const Launch& launch = {})
{
    namespace fs = std::filesystem;
    static int runs = 0;
    Started started;
    started.capture =
        fs::temp_directory_path() / ("vantoli-capture-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
    fs::create_directories(started.capture);
    const fs::path out_path = started.capture / "stdout";
    const fs::path err_path = started.capture / "stderr";

    const ArgumentVector argv(program, arguments);

    started.pid = ::fork();
    if (started.pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        ::close(in);
        ::close(out);
        ::close(err);
        if (!launch.folder.empty() && ::chdir(launch.folder.c_str()) != 0)
            ::_exit(127);
        if (launch.close_stdin)
            ::close(0);
        if (launch.no_display) {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
        }
        for (int signal = 1; signal < NSIG; ++signal)
            ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (launch.file_size_limit) {
            const rlimit limit{*launch.file_size_limit, *launch.file_size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(127);
        }
        if (launch.cpu_seconds_limit) {
            const rlimit limit{*launch.cpu_seconds_limit, *launch.cpu_seconds_limit};
            const rlimit no_core{0, 0};
            if (::setrlimit(RLIMIT_CPU, &limit) != 0 || ::setrlimit(RLIMIT_CORE, &no_core) != 0)
                ::_exit(127);
        }
        if (launch.mask)
            ::umask(*launch.mask);
        if (launch.user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(launch.user->second) != 0 || ::setuid(launch.user->first) != 0))
            ::_exit(127);
        ::execv(argv.get()[0], argv.get());
        ::_exit(127);
    }
    return started;
}

// Waits for a started program to end and collects what it left.
inline Finished finish_program(const Started& started)
{
    namespace fs = std::filesystem;
    Finished finished;
    int status = 0;
    pid_t waited = -1;
    if (started.pid > 0) {
        do
            waited = ::waitpid(started.pid, &status, 0);
        while (waited < 0 && errno == EINTR);
    }
    if (waited == started.pid) {
        if (WIFEXITED(status))
            finished.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            finished.signal = WTERMSIG(status);
    }
    finished.out = read_file(started.capture / "stdout");
    finished.err = read_file(started.capture / "stderr");
    fs::remove_all(started.capture);
    return finished;
}

// Runs `program` with `arguments` to its end.
inline Finished run_program(const std::string& program, const std::vector<std::string>& arguments,
                            const Launch& launch = {})
{
    return finish_program(start_program(program, arguments, launch));
}

// Runs `program` in `launch.folder` until it has begun writing there, and a
// moment into its frames, then ends it with `signal`.
inline Finished signal_while_writing(const std::string& program, const std::vector<std::string>& arguments,
                                     const Launch& launch, int signal)
{
    const Started started = start_program(program, arguments, launch);
    if (started.pid <= 0)
        return finish_program(started);  // a start that failed: no process to signal
    for (int wait = 0; wait < 1000 && everything_below(launch.folder).empty(); ++wait)
        ::usleep(5'000);
    ::usleep(200'000);  // into the frames
    ::kill(started.pid, signal);
    return finish_program(started);
}

}  // namespace test
