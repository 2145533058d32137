/*
 * Converts between a saved device and the SNMP settings used to reach it, and turns a port field's
 * text into a port number.
 */
#include "app/device_conversions.h"

#include "util/text_util.h"

#include <string>

namespace App {

int32_t PortFromText(std::string_view AText)
{
    // For example, "" gives Snmp::DefaultPort, "70000" stays 70000 and "abc" gives 0;
    // ConnectionSettings later turns both of the last two into 0.
    return AText.empty() ? Snmp::DefaultPort : Util::IntOrZero(AText);
}

Snmp::TSnmpSettings ConnectionSettings(const TSavedDevice& ADevice, const TAppOptions& AOptions)
{
    Snmp::TSnmpSettings s;
    s.Host = ADevice.Host;
    // The range is checked before the narrowing cast, so 70000 becomes 0 rather than wrapping to
    // 4464.
    s.Port = Snmp::PortRange.Contains(ADevice.Port) ? static_cast<uint16_t>(ADevice.Port) : 0;
    s.Community = ADevice.Community.empty() ? std::string(Snmp::DefaultCommunity) : ADevice.Community;
    s.Version = ADevice.Version;
    s.TimeoutMs = AOptions.TimeoutMs;
    s.Retries = AOptions.Retries;
    s.MaxRepetitions = AOptions.MaxRepetitions;
    s.UserName = ADevice.User;
    s.AuthProtocol = ADevice.AuthProtocol;
    s.PrivProtocol = ADevice.PrivProtocol;
    s.AuthPassword = ADevice.AuthPassword;
    s.PrivPassword = ADevice.PrivPassword;
    s.ContextName = ADevice.Context;
    return s;
}

TSavedDevice SavedDevice(const Snmp::TSnmpSettings& ASettings)
{
    TSavedDevice device;
    device.Host = ASettings.Host;
    device.Port = ASettings.Port;
    device.Version = ASettings.Version;
    device.Community = ASettings.Community;
    // For other versions the SNMPv3 fields keep TSavedDevice's defaults, so no user or password
    // from the settings reaches the saved device.
    if (ASettings.Version == Snmp::TSnmpVersion::snmpV3) {
        device.User = ASettings.UserName;
        device.Context = ASettings.ContextName;
        device.AuthProtocol = ASettings.AuthProtocol;
        device.PrivProtocol = ASettings.PrivProtocol;
        device.AuthPassword = ASettings.AuthPassword;
        device.PrivPassword = ASettings.PrivPassword;
    }
    return device;
}

} // namespace App
