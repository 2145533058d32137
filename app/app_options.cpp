#include "app/app_options.h"

#include "app/ini_file.h"
#include "monitor/csv_export.h"
#include "util/text_util.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace App {

namespace {

constexpr const char* SectionOptions = "Optionen";
constexpr const char* SectionLook = "Darstellung";

static_assert(Snmp::CsvSeparators.size() == CsvSeparatorCaptions.size());

} // namespace

TAppOptions TAppOptions::Defaults()
{
    return {};
}

void TAppOptions::Load(const TIniFile& AIni)
{
    *this = Defaults();
    TimeoutMs = AIni.ReadInteger(SectionOptions, "TimeoutMs", TimeoutMs);
    Retries = AIni.ReadInteger(SectionOptions, "Wiederholungen", Retries);
    MaxRepetitions = AIni.ReadInteger(SectionOptions, "BulkMaxEintraege", MaxRepetitions);
    HistorySize = AIni.ReadInteger(SectionOptions, "VerlaufMesspunkte", HistorySize);
    WarnPct = AIni.ReadInteger(SectionOptions, "GelbAbProzent", WarnPct);
    AlarmPct = AIni.ReadInteger(SectionOptions, "RotAbProzent", AlarmPct);
    AutoStart = AIni.ReadBool(SectionOptions, "AutoStart", AutoStart);
    // Compared without trimming: only the exact keys, in any letter case, count.
    const std::string separator = AIni.ReadString(SectionOptions, "CsvTrennzeichen",
                                                  Snmp::CsvSeparators[static_cast<size_t>(CsvSeparator)].SettingsKey);
    for (size_t i = 0; i < Snmp::CsvSeparators.size(); ++i) {
        if (Util::SameTextAscii(separator, Snmp::CsvSeparators[i].SettingsKey)) {
            CsvSeparator = static_cast<TCsvSeparator>(i);
            break;
        }
    }
    Skin = SkinFromName(AIni.ReadString(SectionLook, "Skin", SkinName(Skin)));
    Validate();
}

void TAppOptions::Save(TIniFile& AIni) const
{
    AIni.WriteInteger(SectionOptions, "TimeoutMs", TimeoutMs);
    AIni.WriteInteger(SectionOptions, "Wiederholungen", Retries);
    AIni.WriteInteger(SectionOptions, "BulkMaxEintraege", MaxRepetitions);
    AIni.WriteInteger(SectionOptions, "VerlaufMesspunkte", HistorySize);
    AIni.WriteInteger(SectionOptions, "GelbAbProzent", WarnPct);
    AIni.WriteInteger(SectionOptions, "RotAbProzent", AlarmPct);
    AIni.WriteBool(SectionOptions, "AutoStart", AutoStart);
    AIni.WriteString(SectionOptions, "CsvTrennzeichen",
                     Snmp::CsvSeparators.at(static_cast<size_t>(CsvSeparator)).SettingsKey);
    AIni.WriteString(SectionLook, "Skin", SkinName(Skin));
}

void TAppOptions::Validate()
{
    TimeoutMs = std::clamp(TimeoutMs, 200, 30000);
    Retries = std::clamp(Retries, 0, 5);
    MaxRepetitions = std::clamp(MaxRepetitions, 5, 100);
    HistorySize = std::clamp(HistorySize, 60, 86400);
    WarnPct = std::clamp(WarnPct, 1, 100);
    AlarmPct = std::clamp(AlarmPct, WarnPct, 100);
}

char TAppOptions::CsvSeparatorChar() const
{
    const auto index = static_cast<size_t>(CsvSeparator);
    return index < Snmp::CsvSeparators.size() ? Snmp::CsvSeparators[index].Separator : ';';
}

} // namespace App
