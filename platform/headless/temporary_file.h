#pragma once

// A file written under a temporary name beside its target and renamed over the
// target once complete, so that the target never holds a partial file. Unless
// kept, it is removed when it goes out of scope.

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

    // Creates the file, with the permissions an ordinary new file gets; false
    // and why on failure.
    bool open(std::string& error);
    std::FILE* stream() const { return m_stream; }
    // Flushes and closes the file and renames it over the target; false and why
    // on failure, when the file is removed.
    bool keep(std::string& error);

private:
    std::filesystem::path m_target;
    std::string m_name;
    std::FILE* m_stream = nullptr;
    bool m_created = false;
};

}  // namespace vantoli::headless
