#include "app/panel_settings.h"

#include "app/connection_keys.h"
#include "app/ini_file.h"
#include "app/secure_store.h"

#include <algorithm>

namespace App {

namespace {

constexpr const char* kSnmp = "SNMP";
constexpr const char* kSnmpV3 = "SNMPv3";
constexpr const char* kView = "View";
constexpr const char* kExport = "Export";

namespace Keys = ConnectionKeys;
constexpr const char* kInterval = "Interval";
constexpr const char* kSavePasswords = "SavePasswords";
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
    Host = AIni.ReadString(kSnmp, Keys::Host, defaults.Host);
    Community = AIni.ReadString(kSnmp, Keys::Community, defaults.Community);
    Version = ReadEnum(AIni, kSnmp, Keys::Version, defaults.Version, Snmp::TSnmpVersion::snmpV3);
    Port = AIni.ReadInteger(kSnmp, Keys::Port, defaults.Port);
    IntervalIndex = std::clamp(AIni.ReadInteger(kSnmp, kInterval, defaults.IntervalIndex), 0, 5);
    User = AIni.ReadString(kSnmpV3, Keys::User, defaults.User);
    AuthProtocol =
        ReadEnum(AIni, kSnmpV3, Keys::AuthProtocol, defaults.AuthProtocol, Snmp::TSnmpAuthProtocol::authSHA512);
    PrivProtocol =
        ReadEnum(AIni, kSnmpV3, Keys::PrivProtocol, defaults.PrivProtocol, Snmp::TSnmpPrivProtocol::privAES256C);
    Context = AIni.ReadString(kSnmpV3, Keys::Context, defaults.Context);
    SavePasswords = AIni.ReadBool(kSnmpV3, kSavePasswords, false) && ProtectionAvailable();
    AuthPassword = SavePasswords ? UnprotectString(AIni.ReadString(kSnmpV3, Keys::AuthPassword, "")) : std::string();
    PrivPassword = SavePasswords ? UnprotectString(AIni.ReadString(kSnmpV3, Keys::PrivPassword, "")) : std::string();
    OnlyUp = AIni.ReadBool(kView, kOnlyUp, defaults.OnlyUp);
    ScaleSpeed = AIni.ReadBool(kView, kScaleSpeed, defaults.ScaleSpeed);
    Devices.Load(AIni, SavePasswords);
    ExportFolder = AIni.ReadString(kExport, kFolder, defaults.ExportFolder);
}

void TPanelSettings::Save(TIniFile& AIni) const
{
    // The order of the writes is the order in which keys appear in a new file.
    AIni.WriteString(kSnmp, Keys::Host, Host);
    AIni.WriteString(kSnmp, Keys::Community, Community);
    AIni.WriteInteger(kSnmp, Keys::Version, static_cast<int32_t>(Version));
    AIni.WriteString(kSnmpV3, Keys::User, User);
    AIni.WriteInteger(kSnmpV3, Keys::AuthProtocol, static_cast<int32_t>(AuthProtocol));
    AIni.WriteInteger(kSnmpV3, Keys::PrivProtocol, static_cast<int32_t>(PrivProtocol));
    AIni.WriteString(kSnmpV3, Keys::Context, Context);
    AIni.WriteBool(kSnmpV3, kSavePasswords, SavePasswords);
    if (SavePasswords) {
        AIni.WriteString(kSnmpV3, Keys::AuthPassword, ProtectString(AuthPassword));
        AIni.WriteString(kSnmpV3, Keys::PrivPassword, ProtectString(PrivPassword));
    } else {
        AIni.DeleteKey(kSnmpV3, Keys::AuthPassword);
        AIni.DeleteKey(kSnmpV3, Keys::PrivPassword);
    }
    AIni.WriteInteger(kSnmp, Keys::Port, Port);
    AIni.WriteInteger(kSnmp, kInterval, IntervalIndex);
    AIni.WriteBool(kView, kOnlyUp, OnlyUp);
    AIni.WriteBool(kView, kScaleSpeed, ScaleSpeed);
    Devices.Save(AIni, SavePasswords);
    if (!ExportFolder.empty())
        AIni.WriteString(kExport, kFolder, ExportFolder);
}

} // namespace App
