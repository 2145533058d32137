#include "app/panel_settings.h"

#include "app/ini_file.h"
#include "app/secure_store.h"
#include "util/text_util.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>

namespace App {

namespace {

constexpr const char* kSnmp = "SNMP";
constexpr const char* kSnmpV3 = "SNMPv3";
constexpr const char* kView = "View";
constexpr const char* kExport = "Export";

constexpr const char* kInterval = "Interval";
constexpr const char* kSavePasswords = "SavePasswords";
constexpr const char* kOnlyUp = "OnlyUp";
constexpr const char* kMaximized = "Maximized";
constexpr const char* kIntervalHinted = "IntervalHinted";
constexpr const char* kScaleSpeed = "ScaleSpeed";
constexpr const char* kFolder = "Folder";
constexpr const char* kChartHeight = "ChartHeight";
constexpr const char* kColumnWidths = "ColumnWidths";
constexpr const char* kColumnOrder = "ColumnOrder";
constexpr const char* kSortColumn = "SortColumn";
constexpr const char* kSortDescending = "SortDescending";

TDeviceKeys ConnectionKeys()
{
    return {kSnmp, kSnmpV3, ""};
}

// Comma-separated whole numbers; empty when one of them is none.
std::vector<int32_t> ReadIntegers(const TIniFile& AIni, const char* AKey)
{
    const std::string text = AIni.ReadString(kView, AKey, "");
    std::vector<int32_t> numbers;
    if (text.empty())
        return numbers;
    for (const std::string_view part : Util::SplitText(text, ",")) {
        const std::optional<int64_t> number = Util::IntegerInRange(Util::TrimBlanks(part), INT32_MIN, INT32_MAX);
        if (!number)
            return {};
        numbers.push_back(static_cast<int32_t>(*number));
    }
    return numbers;
}

void WriteIntegers(TIniFile& AIni, const char* AKey, const std::vector<int32_t>& ANumbers)
{
    std::string text;
    for (const int32_t number : ANumbers)
        text += (text.empty() ? "" : ",") + std::to_string(number);
    AIni.WriteString(kView, AKey, text);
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
    Maximized = AIni.ReadBool(kView, kMaximized, defaults.Maximized);
    const std::string hinted = AIni.ReadString(kView, kIntervalHinted, "");
    for (const std::string_view device : Util::SplitText(hinted, " "))
        if (!device.empty())
            IntervalHinted.emplace(device);
    ScaleSpeed = AIni.ReadBool(kView, kScaleSpeed, defaults.ScaleSpeed);
    ChartHeight = std::max(0, AIni.ReadInteger(kView, kChartHeight, defaults.ChartHeight));
    ColumnWidths = ReadIntegers(AIni, kColumnWidths);
    ColumnOrder = ReadIntegers(AIni, kColumnOrder);
    SortColumn = AIni.ReadInteger(kView, kSortColumn, defaults.SortColumn);
    SortDescending = AIni.ReadBool(kView, kSortDescending, defaults.SortDescending);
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
    if (ChartHeight > 0)
        AIni.WriteInteger(kView, kChartHeight, ChartHeight);
    if (!ColumnWidths.empty())
        WriteIntegers(AIni, kColumnWidths, ColumnWidths);
    if (!ColumnOrder.empty())
        WriteIntegers(AIni, kColumnOrder, ColumnOrder);
    if (Maximized)
        AIni.WriteBool(kView, kMaximized, true);
    else
        AIni.DeleteKey(kView, kMaximized);
    if (!IntervalHinted.empty()) {
        std::string devices;
        for (const std::string& device : IntervalHinted)
            devices += (devices.empty() ? "" : " ") + device;
        AIni.WriteString(kView, kIntervalHinted, devices);
    }
    if (SortColumn >= 0) {
        AIni.WriteInteger(kView, kSortColumn, SortColumn);
        AIni.WriteBool(kView, kSortDescending, SortDescending);
    }
    Devices.Save(AIni, SavePasswords);
    if (!ExportFolder.empty())
        AIni.WriteString(kExport, kFolder, ExportFolder);
}

} // namespace App
