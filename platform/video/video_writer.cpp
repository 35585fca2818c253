#include "platform/video/video_writer.h"

#include "platform/picture/temporary_file.h"
#include "platform/video/encoding.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace vantoli::video {

namespace {

// The folder the running renderer lives in: from /proc, or where /proc is
// not mounted (a bare chroot), from the name it was started by.
std::filesystem::path own_folder()
{
    std::array<char, PATH_MAX> name{};
    const ssize_t length = ::readlink("/proc/self/exe", name.data(), name.size() - 1);
    if (length > 0)
        return std::filesystem::path(std::string(name.data(), static_cast<std::size_t>(length))).parent_path();
    const auto* started_as = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    std::error_code problem;
    const std::filesystem::path program =
        started_as == nullptr ? std::filesystem::path() : std::filesystem::canonical(started_as, problem);
    return problem ? std::filesystem::path() : program.parent_path();
}

// The processor this program was built for, as an ELF header names it (0: not known here).
constexpr int kOwnMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__i386__)
    EM_386;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__powerpc64__)
    EM_PPC64;
#elif defined(__s390x__)
    EM_S390;
#else
    0;
#endif

// Whether `size` bytes hold `count` entries of `entry` bytes from `offset` on.
bool fits(std::uint64_t offset, std::uint64_t count, std::uint64_t entry, std::uint64_t size)
{
    return offset <= size && count <= (size - offset) / std::max<std::uint64_t>(entry, 1);
}

// Whether the file is a shared object for this processor whose headers and
// loaded parts all lie within it. The loader maps what the headers name, and
// a page beyond the end of a cut-short file kills the process with SIGBUS:
// this is checked first, so that such a file is one line. Nothing is run.
bool looks_loadable(const std::filesystem::path& path, std::string& error)
{
    const auto refuse = [&](const std::string& why) {
        error = "cannot load the video module " + path.string() + ": " + why;
        return false;
    };
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return refuse(std::strerror(errno));
    struct stat status {};
    ElfW(Ehdr) header{};
    const bool read = ::fstat(descriptor, &status) == 0 &&
        ::pread(descriptor, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const bool ours = read && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) && header.e_type == ET_DYN &&
        (kOwnMachine == 0 || header.e_machine == kOwnMachine) && header.e_phentsize == sizeof(ElfW(Phdr)) &&
        header.e_phnum > 0;
    std::vector<ElfW(Phdr)> segments;
    bool whole = ours && fits(header.e_phoff, header.e_phnum, sizeof(ElfW(Phdr)), size) &&
        (header.e_shnum == 0 || fits(header.e_shoff, header.e_shnum, header.e_shentsize, size));
    if (whole) {
        segments.resize(header.e_phnum);
        const auto bytes = static_cast<ssize_t>(segments.size() * sizeof(ElfW(Phdr)));
        whole = ::pread(descriptor, segments.data(), static_cast<std::size_t>(bytes),
                        static_cast<off_t>(header.e_phoff)) == bytes;
    }
    ::close(descriptor);
    for (const ElfW(Phdr) & segment : segments)
        whole = whole && (segment.p_type != PT_LOAD || fits(segment.p_offset, segment.p_filesz, 1, size));
    if (!ours)
        return refuse("not a shared object for this machine");
    if (!whole)
        return refuse("cut short, at " + std::to_string(size) + " bytes");
    return true;
}

// The module's entry point, loaded once: beside the renderer, as in the build,
// or where it is installed.
StartEncoding load_module(std::string& error)
{
    static StartEncoding start = nullptr;
    if (start != nullptr)
        return start;
    // Only ever from the renderer's own folder: a module found by a relative
    // name could be any file where the renderer happens to run.
    const std::filesystem::path folder = own_folder();
    if (!folder.is_absolute()) {
        error = "cannot find the video module: the renderer's own folder is unknown";
        return nullptr;
    }
    const std::filesystem::path candidates[] = {folder / kModuleName,
                                                (folder / VANTOLI_VIDEO_MODULE_DIR / kModuleName).lexically_normal()};
    for (const std::filesystem::path& candidate : candidates) {
        if (!std::filesystem::exists(candidate))
            continue;
        if (!looks_loadable(candidate, error))
            return nullptr;
        // Whatever threads the libraries start as they load hold the ending signals off too.
        const headless::EndingSignalsHeld held;
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* problem = ::dlerror();
            error = "cannot load the video module: " + std::string(problem != nullptr ? problem : candidate.c_str());
            return nullptr;
        }
        start = reinterpret_cast<StartEncoding>(::dlsym(module, kStartEncoding));
        if (start == nullptr)
            error = "cannot load the video module: " + candidate.string() + " has no " + kStartEncoding;
        return start;
    }
    error = "the video module " + candidates[1].string() + " is not installed";
    return nullptr;
}

}  // namespace

std::optional<Format> format_for(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    if (extension == ".mp4")
        return Format::Mp4;
    if (extension == ".webm")
        return Format::WebM;
    if (extension == ".mkv")
        return Format::Matroska;
    if (extension == ".gif")
        return Format::Gif;
    return std::nullopt;
}

const char* extension_of(Format format)
{
    switch (format) {
    case Format::Mp4: return ".mp4";
    case Format::WebM: return ".webm";
    case Format::Matroska: return ".mkv";
    case Format::Gif: return ".gif";
    }
    return "";
}

int default_scale(Format format)
{
    return format == Format::Mp4 || format == Format::WebM ? 2 : 1;
}

FrameRates frame_rates(Format format)
{
    // A GIF counts each frame's time in hundredths of a second, up to 65535,
    // and browsers show a frame of less than 2 for 10: from 100 s a frame to
    // 50 frames a second. The others' time bases hold a frame every 1000 s.
    if (format == Format::Gif)
        return {0.01, 50};
    return {0.001, 1000};
}

VideoWriter::VideoWriter() = default;

VideoWriter::~VideoWriter()
{
    {
        const headless::EndingSignalsHeld held;
        m_encoding.reset();
    }
    m_file.reset();
}

bool VideoWriter::open(const std::filesystem::path& path, const VideoSettings& settings, std::string& error)
{
    m_encoding.reset();
    m_file.reset();
    if (format_for(path) != settings.format) {
        error = "not a video name (.mp4, .webm, .mkv or .gif)";
        return false;
    }
    // A video is put in place by a rename, which a device or a pipe cannot
    // take, and its container is written out of order, which they cannot hold.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? "it is a directory" : "not a regular file";
        return false;
    }
    // The file first: a name or a folder it cannot have is found before the
    // libraries load.
    m_file = std::make_unique<headless::TemporaryFile>(path);
    if (!m_file->open(error)) {
        m_file.reset();
        return false;
    }
    const StartEncoding start = load_module(error);
    if (start == nullptr) {
        m_file.reset();
        return false;
    }
    // The encoder's threads start here and inherit the held signals: only
    // this thread ever takes them, and never inside the libraries.
    const headless::EndingSignalsHeld held;
    m_encoding.reset(start(m_file->hand_over().c_str(), settings, error));
    if (!m_encoding) {
        m_file.reset();
        return false;
    }
    return true;
}

bool VideoWriter::add(const Framebuffer& screen, std::string& error)
{
    {
        const headless::EndingSignalsHeld held;
        if (m_encoding->add(screen, error))
            return true;
        m_encoding.reset();
    }
    m_file.reset();
    return false;
}

bool VideoWriter::finish(std::string& error)
{
    bool finished = false;
    {
        const headless::EndingSignalsHeld held;
        finished = m_encoding->finish(error);
        m_encoding.reset();
    }
    const bool kept = finished && m_file->keep(error);
    m_file.reset();
    return kept;
}

}  // namespace vantoli::video
