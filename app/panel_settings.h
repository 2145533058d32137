#pragma once

#include "app/saved_devices.h"
#include "snmp/protocols.h"

#include <cstdint>
#include <string>

namespace App {

class TIniFile;

// What the main window keeps of its connection panel and view bar, in the sections "SNMP",
// "SNMPv3" and "View" of the settings file, with the saved devices and the folder of the last
// CSV export ("Devices", "Export"). Texts are kept exactly as typed.
struct TPanelSettings {
    std::string Host;
    std::string Community = Snmp::DefaultCommunity;
    Snmp::TSnmpVersion Version = Snmp::TSnmpVersion::snmpV2c;
    int32_t Port = Snmp::DefaultPort;   // as stored, not range-checked
    int32_t IntervalIndex = 2;          // index into the panel's interval choices
    std::string User;
    Snmp::TSnmpAuthProtocol AuthProtocol = Snmp::TSnmpAuthProtocol::authSHA1;
    Snmp::TSnmpPrivProtocol PrivProtocol = Snmp::TSnmpPrivProtocol::privAES128;
    std::string Context;
    // The SNMPv3 passwords are kept only when this is set, and then only sealed (secure_store.h).
    bool SavePasswords = false;
    std::string AuthPassword;
    std::string PrivPassword;
    bool OnlyUp = false;
    bool ScaleSpeed = false;
    // Their passwords follow SavePasswords as well.
    TSavedDevices Devices;
    std::string ExportFolder;   // empty: none yet

    // Replaces every field; missing keys give the defaults, indices are clamped into range.
    // Saved passwords are unsealed, and only when password protection is available here.
    void Load(const TIniFile& AIni);
    // Sets the values in AIni; passwords are sealed when SavePasswords is set and removed from
    // the file otherwise.
    void Save(TIniFile& AIni) const;
};

} // namespace App
