#pragma once

#include "snmp/protocols.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace App {

class TIniFile;

// The SNMPv3 protocols of a connection for which none were chosen yet.
inline constexpr Snmp::TSnmpAuthProtocol DefaultAuthProtocol = Snmp::TSnmpAuthProtocol::authSHA1;
inline constexpr Snmp::TSnmpPrivProtocol DefaultPrivProtocol = Snmp::TSnmpPrivProtocol::privAES128;

// A connection as the window keeps it: the one in the connection panel and every device of the
// host drop-down. Texts are kept as typed.
struct TSavedDevice {
    std::string Host;
    int32_t Port = Snmp::DefaultPort;
    Snmp::TSnmpVersion Version = Snmp::TSnmpVersion::snmpV2c;
    std::string Community = Snmp::DefaultCommunity;
    // SNMPv3 only.
    std::string User;
    std::string Context;
    Snmp::TSnmpAuthProtocol AuthProtocol = DefaultAuthProtocol;
    Snmp::TSnmpPrivProtocol PrivProtocol = DefaultPrivProtocol;
    std::string AuthPassword;
    std::string PrivPassword;

    bool operator==(const TSavedDevice&) const = default;
};

// Where a device lies in the settings file: the section of its general values, the section of
// its SNMPv3 values and what follows every key name. The panel's connection lies in "SNMP" and
// "SNMPv3" under the plain names (Host, Port, ...), a saved device in "Devices" with its number
// appended (Host1, Port1, ...).
struct TDeviceKeys {
    std::string_view Section;
    std::string_view V3Section;
    std::string Suffix;
};

// Reads the device under AKeys. Missing or empty values give the defaults; sealed passwords are
// opened only when AWithPasswords is set. Returns false when a number is damaged: one that is no
// whole number gives the default, a version or protocol out of range is clamped into it, a port
// outside 1..65535 is kept as stored.
bool ReadDevice(const TIniFile& AIni, const TDeviceKeys& AKeys, bool AWithPasswords, TSavedDevice& ADevice);
// Sets the values of the device under AKeys. Passwords are sealed (secure_store.h) when
// ASavePasswords is set, and removed from the file otherwise.
void WriteDevice(TIniFile& AIni, const TDeviceKeys& AKeys, const TSavedDevice& ADevice, bool ASavePasswords);
// Removes every value of a device under AKeys.
void DeleteDevice(TIniFile& AIni, const TDeviceKeys& AKeys);

} // namespace App
