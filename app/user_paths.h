#pragma once

#include <filesystem>

namespace App {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config. Throws std::runtime_error when no home folder is known.
std::filesystem::path UserConfigDir();

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::filesystem::path UserDataDir();

// The program's settings file, directly in the configuration folder.
std::filesystem::path IniPath();

// Creates every missing folder of APath with mode 0700; existing folders are left as they are.
// Throws std::system_error when a folder cannot be made.
void CreatePrivateDirectories(const std::filesystem::path& APath);

} // namespace App
