/*
 * Reads and writes one page's panel settings in the settings file, along with the page count and
 * the current page. Connection values and the view go into page-numbered sections built by
 * PageSection. The password switch, the maximized state, the interval hints, the saved devices and
 * the export folder sit in shared sections that every page reads and writes. Save leaves out or
 * deletes several keys whose value is unset or the default, and SavePages erases the sections of
 * closed pages.
 */
#include "app/panel_settings.h"

#include "app/ini_file.h"
#include "app/secure_store.h"
#include "util/percent_encoding.h"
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
constexpr const char* kPages = "Pages";
constexpr const char* kCount = "Count";
constexpr const char* kCurrent = "Current";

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
constexpr const char* kAlarms = "Alarms";
constexpr const char* kAlarmsMuted = "AlarmsMuted";

// Interface names are the device's text: kept as %XX where they could break the file's lines or
// the list, letters, digits and "/._:-" as they are.
constexpr std::string_view kNameKept = "/._:-";

// The first page keeps its connection and view in the sections of a window of one device; the
// next ones in "SNMP 2", "SNMPv3 2", "View 2" and so on.
std::string PageSection(const char* ABase, int32_t APage)
{
    // Page 0 gives "SNMP", page 1 "SNMP 2" and page 2 "SNMP 3"; a negative page also gives the
    // plain name.
    return APage <= 0 ? std::string(ABase) : std::string(ABase) + " " + std::to_string(APage + 1);
}

// Comma-separated whole numbers; empty when one of them is none.
std::vector<int32_t> ReadIntegers(const TIniFile& AIni, const std::string& AView, const char* AKey)
{
    const std::string text = AIni.ReadString(AView, AKey, "");
    std::vector<int32_t> numbers;
    if (text.empty())
        return numbers;
    for (const std::string_view part : Util::SplitText(text, ",")) {
        // A single bad part, such as "x" in "120,x,80", discards the whole list rather than moving
        // the remaining numbers to other positions.
        const std::optional<int64_t> number = Util::IntegerInRange(Util::TrimBlanks(part), INT32_MIN, INT32_MAX);
        if (!number)
            return {};
        numbers.push_back(static_cast<int32_t>(*number));
    }
    return numbers;
}

void WriteIntegers(TIniFile& AIni, const std::string& AView, const char* AKey, const std::vector<int32_t>& ANumbers)
{
    std::string text;
    for (const int32_t number : ANumbers)
        text += (text.empty() ? "" : ",") + std::to_string(number);
    AIni.WriteString(AView, AKey, text);
}

} // namespace

void TPanelSettings::Load(const TIniFile& AIni, int32_t APage)
{
    const TPanelSettings defaults;
    const std::string snmp = PageSection(kSnmp, APage);
    const std::string view = PageSection(kView, APage);
    // Read from the shared SNMPv3 section, not the page's own, and off whenever
    // ProtectionAvailable returns false.
    SavePasswords = AIni.ReadBool(kSnmpV3, kSavePasswords, false) && ProtectionAvailable();
    // The panel takes damaged numbers as ReadDevice leaves them: clamped, or the port as stored.
    ReadDevice(AIni, {snmp, PageSection(kSnmpV3, APage), ""}, SavePasswords, Connection);
    // A stored 9 becomes 5 and -1 becomes 0.
    IntervalIndex = std::clamp(AIni.ReadInteger(snmp, kInterval, defaults.IntervalIndex), 0, 5);
    OnlyUp = AIni.ReadBool(view, kOnlyUp, defaults.OnlyUp);
    Maximized = AIni.ReadBool(kView, kMaximized, defaults.Maximized);
    IntervalHinted.clear();
    // Maximized and the interval hints sit in the plain View section shared by all pages; the
    // hints are blank-separated, and empty parts from doubled blanks are skipped.
    const std::string hinted = AIni.ReadString(kView, kIntervalHinted, "");
    for (const std::string_view device : Util::SplitText(hinted, " "))
        if (!device.empty())
            IntervalHinted.emplace(device);
    ScaleSpeed = AIni.ReadBool(view, kScaleSpeed, defaults.ScaleSpeed);
    // A negative stored height becomes 0, which Save treats as not set.
    ChartHeight = std::max(0, AIni.ReadInteger(view, kChartHeight, defaults.ChartHeight));
    ColumnWidths = ReadIntegers(AIni, view, kColumnWidths);
    ColumnOrder = ReadIntegers(AIni, view, kColumnOrder);
    SortColumn = AIni.ReadInteger(view, kSortColumn, defaults.SortColumn);
    SortDescending = AIni.ReadBool(view, kSortDescending, defaults.SortDescending);
    Alarms = AIni.ReadBool(view, kAlarms, defaults.Alarms);
    AlarmsMuted.clear();
    const std::string muted = AIni.ReadString(view, kAlarmsMuted, "");
    for (const std::string_view name : Util::SplitText(muted, ","))
        if (!name.empty())
            AlarmsMuted.insert(Util::PercentDecode(name, false).value_or(std::string(name)));
    // The devices and the export folder are shared by every page as well.
    Devices.Load(AIni, SavePasswords);
    ExportFolder = AIni.ReadString(kExport, kFolder, defaults.ExportFolder);
}

void TPanelSettings::Save(TIniFile& AIni, int32_t APage) const
{
    const std::string snmp = PageSection(kSnmp, APage);
    const std::string view = PageSection(kView, APage);
    // The order of the writes is the order in which keys appear in a new file.
    WriteDevice(AIni, {snmp, PageSection(kSnmpV3, APage), ""}, Connection, SavePasswords);
    AIni.WriteBool(kSnmpV3, kSavePasswords, SavePasswords);
    AIni.WriteInteger(snmp, kInterval, IntervalIndex);
    AIni.WriteBool(view, kOnlyUp, OnlyUp);
    AIni.WriteBool(view, kScaleSpeed, ScaleSpeed);
    // 0 counts as unset: no key is written, and any value already in the file is left as it
    // stands.
    if (ChartHeight > 0)
        AIni.WriteInteger(view, kChartHeight, ChartHeight);
    if (!ColumnWidths.empty())
        WriteIntegers(AIni, view, kColumnWidths, ColumnWidths);
    if (!ColumnOrder.empty())
        WriteIntegers(AIni, view, kColumnOrder, ColumnOrder);
    // Only the true state is stored; false removes the key, so a missing key reads back as Load's
    // default.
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
    // A negative column means no sort, and then neither sort key is written.
    if (SortColumn >= 0) {
        AIni.WriteInteger(view, kSortColumn, SortColumn);
        AIni.WriteBool(view, kSortDescending, SortDescending);
    }
    // The inverse of Maximized: only switched-off alarms are stored, and true removes the key.
    if (Alarms)
        AIni.DeleteKey(view, kAlarms);
    else
        AIni.WriteBool(view, kAlarms, false);
    std::string muted;
    for (const std::string& name : AlarmsMuted)
        muted += (muted.empty() ? "" : ",") + Util::PercentEncode(name, kNameKept);
    if (muted.empty())
        AIni.DeleteKey(view, kAlarmsMuted);
    else
        AIni.WriteString(view, kAlarmsMuted, muted);
    Devices.Save(AIni, SavePasswords);
    if (!ExportFolder.empty())
        AIni.WriteString(kExport, kFolder, ExportFolder);
}

TPages ReadPages(const TIniFile& AIni)
{
    TPages pages;
    // Count 0 gives 1, and Current 7 with Count 3 gives 2.
    pages.Count = std::clamp(AIni.ReadInteger(kPages, kCount, 1), 1, MaxPages);
    pages.Current = std::clamp(AIni.ReadInteger(kPages, kCurrent, 0), 0, pages.Count - 1);
    return pages;
}

void SavePages(TIniFile& AIni, const TPages& APages, int32_t AFormerCount)
{
    AIni.WriteInteger(kPages, kCount, APages.Count);
    AIni.WriteInteger(kPages, kCurrent, APages.Current);
    // A page closed leaves nothing behind, its sealed passwords least of all.
    for (int32_t page = std::max(APages.Count, 1); page < AFormerCount; ++page)
        for (const char* section : {kSnmp, kSnmpV3, kView})
            AIni.EraseSection(PageSection(section, page));
}

} // namespace App
