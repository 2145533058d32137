#include "app/panel_settings.h"

#include "app/ini_file.h"
#include "app/secure_store.h"

#include <algorithm>

namespace App {

namespace {

constexpr const char* kSnmp = "SNMP";
constexpr const char* kSnmpV3 = "SNMPv3";
constexpr const char* kView = "View";
constexpr const char* kExport = "Export";

constexpr const char* kHost = "Host";
constexpr const char* kCommunity = "Community";
constexpr const char* kVersion = "Version";
constexpr const char* kPort = "Port";
constexpr const char* kInterval = "Interval";
constexpr const char* kUser = "User";
constexpr const char* kAuthProtocol = "AuthProtocol";
constexpr const char* kPrivProtocol = "PrivProtocol";
constexpr const char* kContext = "Context";
constexpr const char* kSavePasswords = "SavePasswords";
constexpr const char* kAuthPassword = "AuthPassword";
constexpr const char* kPrivPassword = "PrivPassword";
constexpr const char* kOnlyUp = "OnlyUp";
constexpr const char* kScaleSpeed = "ScaleSpeed";
constexpr const char* kFolder = "Folder";

template <typename TEnum>
TEnum ReadEnum(const TIniFile& AIni, const char* ASection, const char* AKey, TEnum ADefault, TEnum AMax)
{
    return static_cast<TEnum>(std::clamp(AIni.ReadInteger(ASection, AKey, static_cast<int32_t>(ADefault)), 0,
                                         static_cast<int32_t>(AMax)));
}

} // namespace

void TPanelSettings::Load(const TIniFile& AIni)
{
    const TPanelSettings defaults;
    Host = AIni.ReadString(kSnmp, kHost, defaults.Host);
    Community = AIni.ReadString(kSnmp, kCommunity, defaults.Community);
    Version = ReadEnum(AIni, kSnmp, kVersion, defaults.Version, Snmp::TSnmpVersion::snmpV3);
    Port = AIni.ReadInteger(kSnmp, kPort, defaults.Port);
    IntervalIndex = std::clamp(AIni.ReadInteger(kSnmp, kInterval, defaults.IntervalIndex), 0, 5);
    User = AIni.ReadString(kSnmpV3, kUser, defaults.User);
    AuthProtocol = ReadEnum(AIni, kSnmpV3, kAuthProtocol, defaults.AuthProtocol, Snmp::TSnmpAuthProtocol::authSHA512);
    PrivProtocol = ReadEnum(AIni, kSnmpV3, kPrivProtocol, defaults.PrivProtocol, Snmp::TSnmpPrivProtocol::privAES256C);
    Context = AIni.ReadString(kSnmpV3, kContext, defaults.Context);
    SavePasswords = AIni.ReadBool(kSnmpV3, kSavePasswords, false) && ProtectionAvailable();
    AuthPassword = SavePasswords ? UnprotectString(AIni.ReadString(kSnmpV3, kAuthPassword, "")) : std::string();
    PrivPassword = SavePasswords ? UnprotectString(AIni.ReadString(kSnmpV3, kPrivPassword, "")) : std::string();
    OnlyUp = AIni.ReadBool(kView, kOnlyUp, defaults.OnlyUp);
    ScaleSpeed = AIni.ReadBool(kView, kScaleSpeed, defaults.ScaleSpeed);
    Devices.Load(AIni, SavePasswords);
    ExportFolder = AIni.ReadString(kExport, kFolder, defaults.ExportFolder);
}

void TPanelSettings::Save(TIniFile& AIni) const
{
    // The order of the writes is the order in which keys appear in a new file.
    AIni.WriteString(kSnmp, kHost, Host);
    AIni.WriteString(kSnmp, kCommunity, Community);
    AIni.WriteInteger(kSnmp, kVersion, static_cast<int32_t>(Version));
    AIni.WriteString(kSnmpV3, kUser, User);
    AIni.WriteInteger(kSnmpV3, kAuthProtocol, static_cast<int32_t>(AuthProtocol));
    AIni.WriteInteger(kSnmpV3, kPrivProtocol, static_cast<int32_t>(PrivProtocol));
    AIni.WriteString(kSnmpV3, kContext, Context);
    AIni.WriteBool(kSnmpV3, kSavePasswords, SavePasswords);
    if (SavePasswords) {
        AIni.WriteString(kSnmpV3, kAuthPassword, ProtectString(AuthPassword));
        AIni.WriteString(kSnmpV3, kPrivPassword, ProtectString(PrivPassword));
    } else {
        AIni.DeleteKey(kSnmpV3, kAuthPassword);
        AIni.DeleteKey(kSnmpV3, kPrivPassword);
    }
    AIni.WriteInteger(kSnmp, kPort, Port);
    AIni.WriteInteger(kSnmp, kInterval, IntervalIndex);
    AIni.WriteBool(kView, kOnlyUp, OnlyUp);
    AIni.WriteBool(kView, kScaleSpeed, ScaleSpeed);
    Devices.Save(AIni, SavePasswords);
    if (!ExportFolder.empty())
        AIni.WriteString(kExport, kFolder, ExportFolder);
}

} // namespace App
