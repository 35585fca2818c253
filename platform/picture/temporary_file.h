#pragma once

// A file written under a short hidden name (".vt-XXXXXX") beside its target and
// renamed over the target once complete, so that the target never holds a
// partial file and any name the file system takes is accepted. Unless kept, it
// is removed when it goes out of scope, and, once the handlers are installed,
// when SIGINT, SIGTERM or SIGHUP ends the process.

#include <cstdio>
#include <filesystem>
#include <string>

namespace vantoli::headless {

class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file, with the permission bits of the file it replaces, or
    // those an ordinary new file gets; false and why on failure.
    bool open(std::string& error);
    std::FILE* stream() const { return m_stream; }
    // Closes the stream and leaves the file to be written by a library that
    // opens it by name: that name. It is still removed unless kept.
    const std::string& hand_over();
    // Flushes and closes the file and renames it over the target; false and why
    // on failure, when the file is removed.
    bool keep(std::string& error);

private:
    void remove();

    std::filesystem::path m_target;
    std::string m_name;
    std::FILE* m_stream = nullptr;
    int m_slot = -1;  // where a signal handler finds the name; -1 when there is no file
};

// Has SIGINT, SIGTERM and SIGHUP remove every temporary file still open and
// then end the process as the signal would have. A signal that was ignored
// when the process started (nohup) stays ignored.
void remove_temporary_files_on_signals();

}  // namespace vantoli::headless
