#pragma once

#include "app/app_skin.h"
#include "snmp/snmp_settings.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace App {

class TIniFile;

// An index into Snmp::CsvSeparators (monitor/csv_export.h: characters and settings keys).
enum class TCsvSeparator : uint8_t { csvSemicolon, csvComma, csvTab };

// Indexed by TCsvSeparator: the settings dialog's texts.
inline constexpr std::array<const char*, 3> CsvSeparatorCaptions = {"Semikolon ( ; )", "Komma ( , )", "Tabulator"};

// The whole-number options, in the order of the settings file and the settings dialog.
enum class TNumberOption : uint8_t {
    noTimeoutMs,
    noRetries,
    noMaxRepetitions,
    noHistorySize,
    noWarnPct,
    noAlarmPct,
    noRecordRawDays,
    noRecordMinuteDays,
    noAlarmSeconds
};

// A whole-number option: its key in the section "Optionen", its default, the range it is clamped
// into (bounds included) and the step of the settings dialog's spin box.
struct TNumberOptionEntry {
    const char* Key;
    int32_t Default;
    int32_t Min;
    int32_t Max;
    int32_t Step;
};

// Indexed by TNumberOption.
inline constexpr std::array<TNumberOptionEntry, 9> NumberOptions = {{
    {"TimeoutMs", Snmp::DefaultTimeoutMs, 200, 30000, 100},
    {"Wiederholungen", Snmp::DefaultRetries, 0, 5, 1},
    {"BulkMaxEintraege", Snmp::DefaultMaxRepetitions, 5, 100, 1},
    {"VerlaufMesspunkte", 3600, 60, 86400, 60},
    {"GelbAbProzent", 50, 1, 100, 1},
    {"RotAbProzent", 80, 1, 100, 1},
    {"AufzeichnungMesswerteTage", 7, 1, 366, 1},
    {"AufzeichnungMinutenTage", 400, 1, 3660, 10},
    {"AlarmAuslastungSekunden", 30, 0, 3600, 5},
}};

constexpr const TNumberOptionEntry& NumberOption(TNumberOption AOption)
{
    return NumberOptions[static_cast<size_t>(AOption)];
}

// Program-wide options, kept in the sections "Optionen", "Alarme" and "Darstellung" of the
// settings file.
struct TAppOptions {
    int32_t TimeoutMs = NumberOption(TNumberOption::noTimeoutMs).Default;
    int32_t Retries = NumberOption(TNumberOption::noRetries).Default;
    int32_t MaxRepetitions = NumberOption(TNumberOption::noMaxRepetitions).Default;
    int32_t HistorySize = NumberOption(TNumberOption::noHistorySize).Default;
    int32_t WarnPct = NumberOption(TNumberOption::noWarnPct).Default;
    int32_t AlarmPct = NumberOption(TNumberOption::noAlarmPct).Default;
    // How long the recording keeps the samples, and the 1-minute rows they are rolled up into.
    int32_t RecordRawDays = NumberOption(TNumberOption::noRecordRawDays).Default;
    int32_t RecordMinuteDays = NumberOption(TNumberOption::noRecordMinuteDays).Default;
    // The alarms: utilisation at or above AlarmPct for AlarmSeconds, errors rising, an interface
    // going down, a device not answering; each can be switched off.
    int32_t AlarmSeconds = NumberOption(TNumberOption::noAlarmSeconds).Default;
    bool AlarmUtilisation = true;
    bool AlarmErrors = true;
    bool AlarmDown = true;
    bool AlarmSilent = true;
    // Closing the window leaves it in the tray while a measurement runs, where there is a tray.
    bool CloseToTray = false;
    bool AutoStart = false;
    bool Record = true;   // every measurement of the window is recorded
    TCsvSeparator CsvSeparator = TCsvSeparator::csvSemicolon;
    TAppSkin Skin = TAppSkin::skDark;

    static TAppOptions Defaults();
    // Replaces every field: missing keys and unreadable values give the defaults, then Validate.
    void Load(const TIniFile& AIni);
    // Sets the values in AIni without validating; writing the file is the caller's business.
    void Save(TIniFile& AIni) const;
    // Clamps the numbers into their ranges (NumberOptions); AlarmPct never ends below WarnPct,
    // nor the minutes' keeping time below the samples'.
    void Validate();
    // ';' for every value other than csvComma and csvTab.
    char CsvSeparatorChar() const;

    bool operator==(const TAppOptions&) const = default;
};

} // namespace App
