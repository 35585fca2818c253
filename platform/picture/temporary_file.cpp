#include "platform/picture/temporary_file.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <signal.h>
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

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// Holds off the ending signals while the slots and the files change together.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kEndingSignals)
            sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &m_before);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &m_before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_before;
};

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
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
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

}  // namespace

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
    }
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
    const SignalsHeld held;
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
    const mode_t mode = mode_for(m_target);
    int descriptor = -1;
    {
        const SignalsHeld held;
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
    ::fchmod(descriptor, mode);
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
    const bool closed = handed_over || std::fclose(m_stream) == 0;
    m_stream = nullptr;
    if (flushed && !closed)
        saved = errno;
    if (!flushed || !closed) {
        error = std::strerror(saved);
        remove();
        return false;
    }
    const SignalsHeld held;
    if (std::rename(m_name.c_str(), m_target.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    g_in_use[static_cast<std::size_t>(m_slot)] = 0;
    m_slot = -1;
    return true;
}

}  // namespace vantoli::headless
