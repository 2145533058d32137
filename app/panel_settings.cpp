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

constexpr const char* kInterval = "Interval";
constexpr const char* kSavePasswords = "SavePasswords";
constexpr const char* kOnlyUp = "OnlyUp";
constexpr const char* kScaleSpeed = "ScaleSpeed";
constexpr const char* kFolder = "Folder";

TDeviceKeys ConnectionKeys()
{
    return {kSnmp, kSnmpV3, ""};
}

} // namespace

void TPanelSettings::Load(const TIniFile& AIni)
{
    const TPanelSettings defaults;
    SavePasswords = AIni.ReadBool(kSnmpV3, kSavePasswords, false) && ProtectionAvailable();
    // The panel takes damaged numbers as ReadDevice leaves them: clamped, or the port as stored.
    ReadDevice(AIni, ConnectionKeys(), SavePasswords, Connection);
    IntervalIndex = std::clamp(AIni.ReadInteger(kSnmp, kInterval, defaults.IntervalIndex), 0, 5);
    OnlyUp = AIni.ReadBool(kView, kOnlyUp, defaults.OnlyUp);
    ScaleSpeed = AIni.ReadBool(kView, kScaleSpeed, defaults.ScaleSpeed);
    Devices.Load(AIni, SavePasswords);
    ExportFolder = AIni.ReadString(kExport, kFolder, defaults.ExportFolder);
}

void TPanelSettings::Save(TIniFile& AIni) const
{
    // The order of the writes is the order in which keys appear in a new file.
    WriteDevice(AIni, ConnectionKeys(), Connection, SavePasswords);
    AIni.WriteBool(kSnmpV3, kSavePasswords, SavePasswords);
    AIni.WriteInteger(kSnmp, kInterval, IntervalIndex);
    AIni.WriteBool(kView, kOnlyUp, OnlyUp);
    AIni.WriteBool(kView, kScaleSpeed, ScaleSpeed);
    Devices.Save(AIni, SavePasswords);
    if (!ExportFolder.empty())
        AIni.WriteString(kExport, kFolder, ExportFolder);
}

} // namespace App
