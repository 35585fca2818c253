#include "platform/video/video_writer.h"

#include "platform/picture/temporary_file.h"
#include "platform/video/encoding.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>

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
    m_encoding.reset();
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
    const StartEncoding start = load_module(error);
    if (start == nullptr)
        return false;
    m_file = std::make_unique<headless::TemporaryFile>(path);
    if (!m_file->open(error)) {
        m_file.reset();
        return false;
    }
    m_encoding.reset(start(m_file->hand_over().c_str(), settings, error));
    if (!m_encoding) {
        m_file.reset();
        return false;
    }
    return true;
}

bool VideoWriter::add(const Framebuffer& screen, std::string& error)
{
    if (m_encoding->add(screen, error))
        return true;
    m_encoding.reset();
    m_file.reset();
    return false;
}

bool VideoWriter::finish(std::string& error)
{
    const bool finished = m_encoding->finish(error);
    m_encoding.reset();
    const bool kept = finished && m_file->keep(error);
    m_file.reset();
    return kept;
}

}  // namespace vantoli::video
