#pragma once

// Print Screen's picture: the screen as a PNG in the user's Pictures folder,
// under a name of its moment that never replaces another file. SDL-free.

#include "services/framebuffer.h"

#include <ctime>
#include <filesystem>
#include <string>

namespace vantoli::window {

// Where pictures go: the XDG_PICTURES_DIR of `config_home`/user-dirs.dirs
// (config_home: XDG_CONFIG_HOME, or `home`/.config when that is null or empty)
// when it is a folder, else `home`/Pictures when that is a folder, else `home`.
std::filesystem::path pictures_folder(const std::filesystem::path& home, const char* config_home);

// The folder for this user as the environment says: HOME (or the password
// database's home) and XDG_CONFIG_HOME.
std::filesystem::path users_pictures_folder();

// "vantoli-YYYY-MM-DD-HHMMSS.png" for `number` 1, with "-2", "-3" and so on
// before ".png" after that.
std::string picture_name(const std::tm& local, int number);

// What save_picture did: the name it took, or why it could not.
struct SavedPicture {
    bool saved = false;
    std::string name;   // the file's name in the folder, once saved
    std::string error;  // one line, once not
};

// Writes `screen` as an indexed PNG into `folder`, named for the local time
// of `moment`, under the first name of that moment that no file has taken.
// A failure leaves no file behind.
SavedPicture save_picture(const Framebuffer& screen, const std::filesystem::path& folder, std::time_t moment);

}  // namespace vantoli::window
