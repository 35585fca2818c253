#include "platform/picture/temporary_file.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vantoli::headless {

namespace {

// The names of the temporary files now open, where a signal handler can read
// them: a name is written before its slot is marked in use, with the signals
// held off, so the handler never sees half a name.
constexpr std::size_t kSlots = 4;
std::array<std::array<char, PATH_MAX>, kSlots> g_names;
std::array<volatile std::sig_atomic_t, kSlots> g_in_use{};

// Removes the files still open, then lets the signal end the process.
extern "C" void remove_and_end(int signal)
{
    for (std::size_t slot = 0; slot < kSlots; ++slot)
        if (g_in_use[slot] != 0)
            ::unlink(g_names[slot].data());
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

// The mode an ordinary new file gets (mkstemp's is private to its owner).
mode_t new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The permission bits the finished file should have: the replaced file's, or a new file's.
mode_t mode_for(const std::filesystem::path& target)
{
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        return status.st_mode & 0777;
    return new_file_mode();
}

// Puts SIGXCPU a second before the SIGKILL of a CPU-time limit.
void warn_before_the_cpu_limit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_CPU, &limit) != 0 || limit.rlim_max == RLIM_INFINITY || limit.rlim_max < 2 ||
        limit.rlim_cur < limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max - 1;
    ::setrlimit(RLIMIT_CPU, &limit);
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals)
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &m_before);
}

EndingSignalsHeld::~EndingSignalsHeld()
{
    pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}

void remove_temporary_files_on_signals()
{
    for (const int signal : kEndingSignals) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler {};
        handler.sa_handler = remove_and_end;
        sigfillset(&handler.sa_mask);
        sigaction(signal, &handler, nullptr);
        if (signal == SIGXCPU)
            warn_before_the_cpu_limit();
    }
}

bool TemporaryFile::can_replace(const std::filesystem::path& target, std::string& error)
{
    const std::filesystem::path parent = target.parent_path();
    const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
    const auto fail = [&error](int code) {
        error = std::strerror(code);
        return false;
    };
    if (target.native().size() >= PATH_MAX)
        return fail(ENAMETOOLONG);
    struct stat place {};
    if (::stat(folder.c_str(), &place) != 0)
        return fail(errno);
    if (!S_ISDIR(place.st_mode))
        return fail(ENOTDIR);
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest > 0 && target.filename().native().size() > static_cast<std::size_t>(longest))
        return fail(ENAMETOOLONG);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return fail(errno);
    // In a sticky folder (/tmp) only the owner of a file, of the folder, or
    // the superuser may replace it.
    struct stat old {};
    const uid_t user = ::geteuid();
    if ((place.st_mode & S_ISVTX) != 0 && ::lstat(target.c_str(), &old) == 0 && user != 0 && old.st_uid != user &&
        place.st_uid != user)
        return fail(EPERM);
    return true;
}

TemporaryFile::TemporaryFile(std::filesystem::path target)
    : m_target(std::move(target))
{
}

TemporaryFile::~TemporaryFile()
{
    if (m_stream != nullptr)
        std::fclose(m_stream);
    remove();
}

void TemporaryFile::remove()
{
    if (m_slot < 0)
        return;
    const EndingSignalsHeld held;
    ::unlink(m_name.c_str());
    g_in_use[static_cast<std::size_t>(m_slot)] = 0;
    m_slot = -1;
}

bool TemporaryFile::open(std::string& error)
{
    const std::filesystem::path folder = m_target.parent_path();
    m_name = (folder.empty() ? std::filesystem::path(".vt-XXXXXX") : folder / ".vt-XXXXXX").string();
    if (m_name.size() >= PATH_MAX) {
        error = std::strerror(ENAMETOOLONG);
        return false;
    }
    if (!can_replace(m_target, error))
        return false;
    m_mode = mode_for(m_target);
    int descriptor = -1;
    {
        const EndingSignalsHeld held;
        std::size_t slot = 0;
        while (slot < kSlots && g_in_use[slot] != 0)
            ++slot;
        if (slot == kSlots) {
            error = "too many files open at once";
            return false;
        }
        descriptor = ::mkstemp(m_name.data());
        if (descriptor < 0) {
            error = std::strerror(errno);
            return false;
        }
        std::memcpy(g_names[slot].data(), m_name.c_str(), m_name.size() + 1);
        g_in_use[slot] = 1;
        m_slot = static_cast<int>(slot);
    }
    // mkstemp's bits are the mask's to narrow (222 leaves 0400), and a library
    // that opens the file by name must be able to write it.
    ::fchmod(descriptor, S_IRUSR | S_IWUSR);
    m_stream = ::fdopen(descriptor, "wb");
    if (m_stream == nullptr) {
        error = std::strerror(errno);
        ::close(descriptor);
        remove();
        return false;
    }
    return true;
}

const std::string& TemporaryFile::hand_over()
{
    if (m_stream != nullptr)
        std::fclose(m_stream);
    m_stream = nullptr;
    return m_name;
}

bool TemporaryFile::keep(std::string& error)
{
    const bool handed_over = m_stream == nullptr;
    const bool flushed = handed_over || std::fflush(m_stream) == 0;
    int saved = errno;
    // The final bits once the last byte is written, which they may forbid.
    const bool moded = handed_over ? ::chmod(m_name.c_str(), m_mode) == 0 : ::fchmod(::fileno(m_stream), m_mode) == 0;
    if (flushed && !moded)
        saved = errno;
    const bool closed = handed_over || std::fclose(m_stream) == 0;
    m_stream = nullptr;
    if (flushed && moded && !closed)
        saved = errno;
    if (!flushed || !moded || !closed) {
        error = std::strerror(saved);
        remove();
        return false;
    }
    const EndingSignalsHeld held;
    if (std::rename(m_name.c_str(), m_target.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    g_in_use[static_cast<std::size_t>(m_slot)] = 0;
    m_slot = -1;
    return true;
}

}  // namespace vantoli::headless
