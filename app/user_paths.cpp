/*
 * Finds the user's configuration and data folders by the XDG variables, falling back to folders
 * below the home folder, which comes from HOME or the password database. It also creates folder
 * chains whose new folders are private to the owner. HomeDir throws when neither source gives an
 * absolute path.
 */
#include "app/user_paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace App {

namespace {

std::filesystem::path HomeDir()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A record too large for the 16384-byte buffer makes the call fail, which ends at the throw
    // below.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    throw std::runtime_error("Kein Benutzerverzeichnis bekannt");
}

// The XDG variables count only when they hold an absolute path.
std::filesystem::path XdgDir(const char* AVariable, const char* ADefaultBelowHome)
{
    if (const char* value = std::getenv(AVariable); value != nullptr && value[0] == '/')
        return value;
    return HomeDir() / ADefaultBelowHome;
}

} // namespace

std::filesystem::path UserConfigDir()
{
    return XdgDir("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path UserDataDir()
{
    return XdgDir("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path IniPath()
{
    return UserConfigDir() / "Tarnwell.ini";
}

void CreatePrivateDirectories(const std::filesystem::path& APath)
{
    std::filesystem::path folder;
    for (const std::filesystem::path& part : APath) {
        folder /= part;
        // New folders get mode 0700, further narrowed by the umask; folders that already exist
        // keep their mode.
        if (::mkdir(folder.c_str(), 0700) == 0)
            continue;
        // Saved before stat, which may overwrite errno.
        const int error = errno;
        // Existing folders (also one that another process has just made) are fine.
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        // A file in the way makes mkdir report EEXIST, which is turned into ENOTDIR; the message
        // names the prefix that failed.
        throw std::system_error(error == EEXIST ? ENOTDIR : error, std::generic_category(), folder.string());
    }
}

} // namespace App
