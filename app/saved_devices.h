#pragma once

#include "app/saved_device.h"

#include <cstddef>
#include <vector>

namespace App {

class TIniFile;

// The devices the user worked with last, newest first, kept in the section "Devices" of the
// settings file as numbered keys (Host1, Port1, ... Host2, ...).
class TSavedDevices {
public:
    static constexpr size_t MaxCount = 10;

    const std::vector<TSavedDevice>& Items() const { return FItems; }
    // Puts the device first; an entry for the same host (letter case of A-Z aside) and port
    // gives way to it, and the oldest beyond MaxCount drops out.
    void Remember(const TSavedDevice& ADevice);

    // Replaces the list with the entries of the file. An entry without a host is no entry; one
    // with a damaged number (ReadDevice) is skipped. Missing keys take the defaults. Sealed
    // passwords are opened only when AWithPasswords is set.
    void Load(const TIniFile& AIni, bool AWithPasswords);
    // Writes the entries and removes the keys of the numbers beyond them. Passwords are sealed
    // (secure_store.h) when ASavePasswords is set, and removed from the file otherwise.
    void Save(TIniFile& AIni, bool ASavePasswords) const;

private:
    std::vector<TSavedDevice> FItems;
};

} // namespace App
