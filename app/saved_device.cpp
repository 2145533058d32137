/*
 * Reads, writes and deletes one TSavedDevice in the settings file, under the section names and key
 * suffix a TDeviceKeys gives, so the panel's connection and each numbered saved device share one
 * layout. ReadDevice builds the device from its defaults, checks each number through ReadNumber
 * and ReadEnum, and reports damage through its return value. WriteDevice and DeleteDevice touch
 * the same ten keys, so a key added to one of the three must be added to the other two.
 */
#include "app/saved_device.h"

#include "app/ini_file.h"
#include "app/secure_store.h"

#include <algorithm>

namespace App {

namespace {

constexpr const char* kHost = "Host";
constexpr const char* kPort = "Port";
constexpr const char* kVersion = "Version";
constexpr const char* kCommunity = "Community";
constexpr const char* kUser = "User";
constexpr const char* kContext = "Context";
constexpr const char* kAuthProtocol = "AuthProtocol";
constexpr const char* kPrivProtocol = "PrivProtocol";
constexpr const char* kAuthPassword = "AuthPassword";
constexpr const char* kPrivPassword = "PrivPassword";

// Joins a key name to the suffix: "Port" with suffix "3" gives "Port3", and with an empty suffix
// just "Port".
std::string Key(const char* AName, const TDeviceKeys& AKeys)
{
    return AName + AKeys.Suffix;
}

// The number under the key: ADefault when the value is missing or empty. AIntact is cleared when
// the value is no whole number from AMin to AMax; one out of range is returned as stored, one
// that is no number as ADefault.
int32_t ReadNumber(const TIniFile& AIni, std::string_view ASection, const std::string& AKey, int32_t ADefault,
                   int32_t AMin, int32_t AMax, bool& AIntact)
{
    if (AIni.ReadString(ASection, AKey, "").empty())
        return ADefault;
    // AMin - 1 as the fallback lies outside the range, so a value that falls back to it takes the
    // damaged path below, just as an out-of-range one does.
    const int32_t value = AIni.ReadInteger(ASection, AKey, AMin - 1);
    if (value >= AMin && value <= AMax)
        return value;
    AIntact = false;
    // The second read, with ADefault as fallback, returns an out-of-range number as stored: a port
    // of 70000 checked against 1..65535 comes back as 70000.
    return AIni.ReadInteger(ASection, AKey, ADefault);
}

template <typename TEnum>
TEnum ReadEnum(const TIniFile& AIni, std::string_view ASection, const std::string& AKey, TEnum ADefault, TEnum AMax,
               bool& AIntact)
{
    // ReadNumber can return a value outside 0..max, so the clamp keeps the cast inside the enum:
    // with a maximum of 3, a stored 9 becomes 3 and a stored -1 becomes 0.
    const auto max = static_cast<int32_t>(AMax);
    return static_cast<TEnum>(
        std::clamp(ReadNumber(AIni, ASection, AKey, static_cast<int32_t>(ADefault), 0, max, AIntact), 0, max));
}

} // namespace

bool ReadDevice(const TIniFile& AIni, const TDeviceKeys& AKeys, bool AWithPasswords, TSavedDevice& ADevice)
{
    const std::string_view section = AKeys.Section;
    const std::string_view v3 = AKeys.V3Section;
    // Each read passes the current field as its default, so starting from a default-constructed
    // device makes every missing key yield that field's default.
    TSavedDevice device;
    bool intact = true;
    device.Host = AIni.ReadString(section, Key(kHost, AKeys), device.Host);
    device.Community = AIni.ReadString(section, Key(kCommunity, AKeys), device.Community);
    // Version and both protocols are checked from 0 up to the enumerator named here as the
    // maximum; a stored value beyond it counts as damaged and is clamped to it.
    device.Version =
        ReadEnum(AIni, section, Key(kVersion, AKeys), device.Version, Snmp::TSnmpVersion::snmpV3, intact);
    device.Port = ReadNumber(AIni, section, Key(kPort, AKeys), device.Port, 1, 65535, intact);
    device.User = AIni.ReadString(v3, Key(kUser, AKeys), device.User);
    device.AuthProtocol = ReadEnum(AIni, v3, Key(kAuthProtocol, AKeys), device.AuthProtocol,
                                   Snmp::TSnmpAuthProtocol::authSHA512, intact);
    device.PrivProtocol = ReadEnum(AIni, v3, Key(kPrivProtocol, AKeys), device.PrivProtocol,
                                   Snmp::TSnmpPrivProtocol::privAES256C, intact);
    device.Context = AIni.ReadString(v3, Key(kContext, AKeys), device.Context);
    // Without AWithPasswords both passwords stay empty, whatever the file holds.
    if (AWithPasswords) {
        device.AuthPassword = UnprotectString(AIni.ReadString(v3, Key(kAuthPassword, AKeys), ""));
        device.PrivPassword = UnprotectString(AIni.ReadString(v3, Key(kPrivPassword, AKeys), ""));
    }
    // ADevice is assigned only after every read has finished, in a single move.
    ADevice = std::move(device);
    return intact;
}

void WriteDevice(TIniFile& AIni, const TDeviceKeys& AKeys, const TSavedDevice& ADevice, bool ASavePasswords)
{
    // The order of the writes is the order in which keys appear in a new section.
    const std::string_view section = AKeys.Section;
    const std::string_view v3 = AKeys.V3Section;
    AIni.WriteString(section, Key(kHost, AKeys), ADevice.Host);
    AIni.WriteString(section, Key(kCommunity, AKeys), ADevice.Community);
    AIni.WriteInteger(section, Key(kVersion, AKeys), static_cast<int32_t>(ADevice.Version));
    AIni.WriteInteger(section, Key(kPort, AKeys), ADevice.Port);
    AIni.WriteString(v3, Key(kUser, AKeys), ADevice.User);
    AIni.WriteInteger(v3, Key(kAuthProtocol, AKeys), static_cast<int32_t>(ADevice.AuthProtocol));
    AIni.WriteInteger(v3, Key(kPrivProtocol, AKeys), static_cast<int32_t>(ADevice.PrivProtocol));
    AIni.WriteString(v3, Key(kContext, AKeys), ADevice.Context);
    // When passwords are not saved, the keys are deleted rather than written empty, so switching
    // saving off also removes passwords written earlier.
    if (ASavePasswords) {
        AIni.WriteString(v3, Key(kAuthPassword, AKeys), ProtectString(ADevice.AuthPassword));
        AIni.WriteString(v3, Key(kPrivPassword, AKeys), ProtectString(ADevice.PrivPassword));
    } else {
        AIni.DeleteKey(v3, Key(kAuthPassword, AKeys));
        AIni.DeleteKey(v3, Key(kPrivPassword, AKeys));
    }
}

void DeleteDevice(TIniFile& AIni, const TDeviceKeys& AKeys)
{
    // Deletes the same ten keys WriteDevice writes: the general ones from Section and the SNMPv3
    // ones from V3Section.
    for (const char* name : {kHost, kCommunity, kVersion, kPort})
        AIni.DeleteKey(AKeys.Section, Key(name, AKeys));
    for (const char* name : {kUser, kAuthProtocol, kPrivProtocol, kContext, kAuthPassword, kPrivPassword})
        AIni.DeleteKey(AKeys.V3Section, Key(name, AKeys));
}

} // namespace App
