#pragma once

#include "app/saved_device.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace App {

class TIniFile;

// A device under the name the user knows it by. Names are unique in the list, letter case of
// A-Z aside.
struct TDeviceProfile {
    std::string Name;
    TSavedDevice Device;

    bool operator==(const TDeviceProfile&) const = default;
};

// Why a profile was not renamed.
enum class TNameProblem { None, Empty, Taken };

// The device profiles of the host drop-down, the one loaded last first, kept in the section
// "Devices" of the settings file as numbered keys (Name1, Host1, Port1, ... Name2, ...).
class TSavedDevices {
public:

    const std::vector<TDeviceProfile>& Items() const { return FItems; }
    // Puts the profile of the device's host (letter case of A-Z aside), port and version first
    // and gives it the device's values; the profiles of the other versions stay as they are.
    // Without one, a new profile comes first, named after ASysName, or the host when that is
    // empty, with the version and then the port added when the name is taken. None drops out:
    // a profile holds credentials, and only the user deletes it.
    void Remember(const TSavedDevice& ADevice, std::string_view ASysName = {});
    // Blanks and control characters around the new name are dropped; a name that is empty then,
    // or that another profile has, leaves the profile as it was.
    TNameProblem Rename(std::string_view AName, std::string_view ANewName);
    void Remove(std::string_view AName);

    // Replaces the list with the entries of the file. An entry without a host is no entry; one
    // with a damaged number (ReadDevice) is skipped. Missing keys take the defaults; an entry
    // without a name (as written before profiles had names) or with a name taken before it is
    // named as Remember names a new one, after its host. Sealed passwords are opened only when
    // AWithPasswords is set.
    void Load(const TIniFile& AIni, bool AWithPasswords);
    // The profiles of one window merged with those the file holds now (ATheirs), ABase being
    // what the window read or wrote last: what the window added, changed, renamed or deleted
    // since ABase wins, and what another window added or changed in the file meanwhile stays.
    // One profile per host, port and version; a name that two profiles have is made unique.
    static TSavedDevices Merged(const TSavedDevices& ABase, const TSavedDevices& AMine, const TSavedDevices& ATheirs);

    // Writes the entries and removes the keys of the numbers beyond them. Passwords are sealed
    // (secure_store.h) when ASavePasswords is set, and removed from the file otherwise.
    void Save(TIniFile& AIni, bool ASavePasswords) const;

private:
    // ABase, or the first of its variants that no profile has.
    std::string FreeName(const std::string& ABase, const TSavedDevice& ADevice) const;

    std::vector<TDeviceProfile> FItems;
};

} // namespace App
