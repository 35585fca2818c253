/*
 * Gives a file its final name only when its contents are written out. The order is open(), writes
 * through stream(), then keep(); m_stream and m_created record how far that got, so the destructor
 * knows what is left to close and delete.
 */
#include "platform/headless/temporary_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vantoli::headless {

namespace {

// The mode an ordinary new file gets (mkstemp's is private to its owner).
mode_t new_file_mode()
{
    // umask can only be read by setting it, so it is put back at once; a mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

TemporaryFile::TemporaryFile(std::filesystem::path target)
    : m_target(std::move(target))
{
}

TemporaryFile::~TemporaryFile()
{
    if (m_stream != nullptr)
        std::fclose(m_stream);
    if (m_created)
        ::unlink(m_name.c_str());
}

bool TemporaryFile::open(std::string& error)
{
    m_name = m_target.string() + ".XXXXXX";
    const int descriptor = ::mkstemp(m_name.data());
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    m_created = true;
    ::fchmod(descriptor, new_file_mode());
    m_stream = ::fdopen(descriptor, "wb");
    if (m_stream == nullptr) {
        error = std::strerror(errno);
        ::close(descriptor);
        return false;
    }
    return true;
}

bool TemporaryFile::keep(std::string& error)
{
    const bool flushed = std::fflush(m_stream) == 0;
    // fclose may overwrite errno, so the reason for a failed flush is saved first.
    int saved = errno;
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    if (flushed && !closed)
        saved = errno;
    if (!flushed || !closed) {
        error = std::strerror(saved);
        return false;
    }
    if (std::rename(m_name.c_str(), m_target.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // The temporary name is gone after the rename, so the destructor has nothing to unlink.
    m_created = false;
    return true;
}

}  // namespace vantoli::headless
