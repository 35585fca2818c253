#include "platform/window/screen_picture.h"

#include "platform/picture/picture.h"
#include "platform/picture/quoted_path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vantoli::window {

namespace {

bool is_folder(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// XDG_PICTURES_DIR's folder in a user-dirs.dirs file, or nothing. Its lines
// are shell assignments of a double-quoted path, absolute or "$HOME/...".
std::filesystem::path xdg_pictures_dir(const std::filesystem::path& file, const std::filesystem::path& home)
{
    std::ifstream lines(file);
    std::string line;
    std::filesystem::path found;
    while (std::getline(lines, line)) {
        std::string_view text = line;
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
        if (!text.starts_with(kKey))
            continue;
        text.remove_prefix(kKey.size());
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < text.size() && !closed; ++i) {
            if (text[i] == '\\' && i + 1 < text.size())
                value += text[++i];
            else if (text[i] == '"')
                closed = true;
            else
                value += text[i];
        }
        if (!closed)
            continue;
        if (value == "$HOME" || value == "$HOME/")
            found = home;
        else if (value.starts_with("$HOME/"))
            found = home / value.substr(6);
        else if (value.starts_with('/'))
            found = value;
    }
    return found;
}

// The reason at the end of a write error ("cannot write 'PATH': REASON").
std::string reason_of(const std::string& error)
{
    const std::size_t at = error.rfind("': ");
    return at == std::string::npos ? error : error.substr(at + 3);
}

// Moves `from` to `to` unless `to` exists; false with errno EEXIST if it does.
bool move_unless_taken(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails as surely when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

std::filesystem::path pictures_folder(const std::filesystem::path& home, const char* config_home)
{
    const std::filesystem::path config =
        config_home != nullptr && *config_home == '/' ? std::filesystem::path(config_home) : home / ".config";
    if (const auto xdg = xdg_pictures_dir(config / "user-dirs.dirs", home); !xdg.empty() && is_folder(xdg))
        return xdg;
    if (is_folder(home / "Pictures"))
        return home / "Pictures";
    return home;
}

std::filesystem::path users_pictures_folder()
{
    std::filesystem::path home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && *variable != '\0')
        home = variable;
    else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        home = entry->pw_dir;
    else
        home = ".";
    return pictures_folder(home, std::getenv("XDG_CONFIG_HOME"));
}

std::string picture_name(const std::tm& local, int number)
{
    char name[64];
    std::snprintf(name, sizeof name, "vantoli-%04d-%02d-%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string text = name;
    if (number > 1)
        text += "-" + std::to_string(number);
    return text + ".png";
}

SavedPicture save_picture(const Framebuffer& screen, const std::filesystem::path& folder, std::time_t moment)
{
    std::tm local{};
    ::localtime_r(&moment, &local);
    SavedPicture result;
    const auto fail = [&](const std::string& name, const std::string& why) {
        result.error = "cannot save " + headless::quoted_path(folder / name) + ": " + why;
        return result;
    };

    // Written whole under a hidden name of its own first, then given the
    // first free name: the rename never replaces a file that took it meanwhile.
    const std::filesystem::path written = folder / (".vt-picture-" + std::to_string(::getpid()) + ".png");
    std::string error;
    // Quick: the window's thread writes it, and must not miss its frames.
    if (!headless::write_png(written, screen, error, headless::Deflate::quick))
        return fail(picture_name(local, 1), reason_of(error));
    for (int number = 1; number < 10'000; ++number) {
        const std::string name = picture_name(local, number);
        if (move_unless_taken(written, folder / name)) {
            result.saved = true;
            result.name = name;
            return result;
        }
        if (errno != EEXIST) {
            const int why = errno;
            ::unlink(written.c_str());
            return fail(name, std::strerror(why));
        }
    }
    ::unlink(written.c_str());
    return fail(picture_name(local, 1), "every name of that second is taken");
}

}  // namespace vantoli::window
