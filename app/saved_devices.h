#pragma once

#include "snmp/protocols.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace App {

class TIniFile;

// One device of the host drop-down: where it is and how it was reached.
struct TSavedDevice {
    std::string Host;
    int32_t Port = Snmp::DefaultPort;
    Snmp::TSnmpVersion Version = Snmp::TSnmpVersion::snmpV2c;
    std::string Community = Snmp::DefaultCommunity;
    // SNMPv3 only.
    std::string User;
    std::string Context;
    Snmp::TSnmpAuthProtocol AuthProtocol = Snmp::TSnmpAuthProtocol::authSHA1;
    Snmp::TSnmpPrivProtocol PrivProtocol = Snmp::TSnmpPrivProtocol::privAES128;
    std::string AuthPassword;
    std::string PrivPassword;

    bool operator==(const TSavedDevice&) const = default;
};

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
    // with a port, version or protocol number out of range or not a number is damaged and
    // skipped. Missing keys take the defaults. Sealed passwords are opened only when
    // AWithPasswords is set.
    void Load(const TIniFile& AIni, bool AWithPasswords);
    // Writes the entries and removes the keys of the numbers beyond them. Passwords are sealed
    // (secure_store.h) when ASavePasswords is set, and removed from the file otherwise.
    void Save(TIniFile& AIni, bool ASavePasswords) const;

private:
    std::vector<TSavedDevice> FItems;
};

} // namespace App
