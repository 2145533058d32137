#pragma once

#include "app/app_skin.h"
#include "snmp/snmp_settings.h"

#include <array>
#include <cstdint>

namespace App {

class TIniFile;

// An index into Snmp::CsvSeparators (monitor/csv_export.h: characters and settings keys).
enum class TCsvSeparator : uint8_t { csvSemicolon, csvComma, csvTab };

// Indexed by TCsvSeparator: the settings dialog's texts.
inline constexpr std::array<const char*, 3> CsvSeparatorCaptions = {"Semikolon ( ; )", "Komma ( , )", "Tabulator"};

// Program-wide options, kept in the sections "Optionen" and "Darstellung" of the settings file.
struct TAppOptions {
    int32_t TimeoutMs = Snmp::DefaultTimeoutMs;
    int32_t Retries = Snmp::DefaultRetries;
    int32_t MaxRepetitions = Snmp::DefaultMaxRepetitions;
    int32_t HistorySize = 3600;
    int32_t WarnPct = 50;
    int32_t AlarmPct = 80;
    bool AutoStart = false;
    TCsvSeparator CsvSeparator = TCsvSeparator::csvSemicolon;
    TAppSkin Skin = TAppSkin::skDark;

    static TAppOptions Defaults();
    // Replaces every field: missing keys and unreadable values give the defaults, then Validate.
    void Load(const TIniFile& AIni);
    // Sets the nine values in AIni without validating; writing the file is the caller's business.
    void Save(TIniFile& AIni) const;
    // Clamps the numbers into their ranges; AlarmPct never ends below WarnPct.
    void Validate();
    // ';' for every value other than csvComma and csvTab.
    char CsvSeparatorChar() const;

    bool operator==(const TAppOptions&) const = default;
};

} // namespace App
