/*
 * Reads and writes the program-wide options in a settings file. The whole-number options go
 * through two parallel tables indexed by TNumberOption: NumberOptions holds each key, default and
 * range, and NumberFields holds the member that entry fills. The alarm switches go through
 * AlarmSwitches in both directions. Load resets to the defaults, reads every key and then calls
 * Validate, while Save writes the fields as they stand.
 */
#include "app/app_options.h"

#include "app/ini_file.h"
#include "monitor/csv_export.h"
#include "util/text_util.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace App {

namespace {

constexpr const char* SectionOptions = "Optionen";
constexpr const char* SectionLook = "Darstellung";
constexpr const char* SectionAlarms = "Alarme";

// Both separator tables are indexed by the same TCsvSeparator ordinal, so a separator without a
// caption, or a caption without a separator, fails to compile.
static_assert(Snmp::CsvSeparators.size() == CsvSeparatorCaptions.size());

// Indexed by TNumberOption: the field each entry of NumberOptions describes.
constexpr std::array<int32_t TAppOptions::*, NumberOptions.size()> NumberFields = {
    &TAppOptions::TimeoutMs, &TAppOptions::Retries, &TAppOptions::MaxRepetitions,
    &TAppOptions::HistorySize, &TAppOptions::WarnPct, &TAppOptions::AlarmPct,
    &TAppOptions::RecordRawDays, &TAppOptions::RecordMinuteDays, &TAppOptions::AlarmSeconds,
};

// The switches of the section "Alarme", by key.
constexpr std::array<std::pair<const char*, bool TAppOptions::*>, 5> AlarmSwitches = {{
    {"Auslastung", &TAppOptions::AlarmUtilisation},
    {"Fehler", &TAppOptions::AlarmErrors},
    {"InterfaceDown", &TAppOptions::AlarmDown},
    {"KeineAntwort", &TAppOptions::AlarmSilent},
    {"InInfobereichSchliessen", &TAppOptions::CloseToTray},
}};

} // namespace

TAppOptions TAppOptions::Defaults()
{
    return {};
}

// Every field is first reset to its default, so a key missing from AIni never keeps a value from
// an earlier Load.
void TAppOptions::Load(const TIniFile& AIni)
{
    *this = Defaults();
    for (size_t i = 0; i < NumberOptions.size(); ++i)
        this->*NumberFields[i] = AIni.ReadInteger(SectionOptions, NumberOptions[i].Key, NumberOptions[i].Default);
    AutoStart = AIni.ReadBool(SectionOptions, "AutoStart", AutoStart);
    Record = AIni.ReadBool(SectionOptions, "Aufzeichnen", Record);
    for (const auto& [key, field] : AlarmSwitches)
        this->*field = AIni.ReadBool(SectionAlarms, key, this->*field);
    // Compared without trimming: only the exact keys, in any letter case, count.
    const std::string separator = AIni.ReadString(SectionOptions, "CsvTrennzeichen",
                                                  Snmp::CsvSeparators[static_cast<size_t>(CsvSeparator)].SettingsKey);
    // An unknown text matches no key and leaves the default semicolon; a missing key reads back
    // the default separator's own key and so matches it.
    for (size_t i = 0; i < Snmp::CsvSeparators.size(); ++i) {
        if (Util::SameTextAscii(separator, Snmp::CsvSeparators[i].SettingsKey)) {
            CsvSeparator = static_cast<TCsvSeparator>(i);
            break;
        }
    }
    // A missing key reads back the default skin's name and gives skDark, but an unknown name gives
    // skLight.
    Skin = SkinFromName(AIni.ReadString(SectionLook, "Skin", SkinName(Skin)));
    Validate();
}

void TAppOptions::Save(TIniFile& AIni) const
{
    for (size_t i = 0; i < NumberOptions.size(); ++i)
        AIni.WriteInteger(SectionOptions, NumberOptions[i].Key, this->*NumberFields[i]);
    AIni.WriteBool(SectionOptions, "AutoStart", AutoStart);
    AIni.WriteBool(SectionOptions, "Aufzeichnen", Record);
    // at() throws std::out_of_range for a separator ordinal beyond the table, where
    // CsvSeparatorChar falls back to ';' instead.
    AIni.WriteString(SectionOptions, "CsvTrennzeichen",
                     Snmp::CsvSeparators.at(static_cast<size_t>(CsvSeparator)).SettingsKey);
    for (const auto& [key, field] : AlarmSwitches)
        AIni.WriteBool(SectionAlarms, key, this->*field);
    AIni.WriteString(SectionLook, "Skin", SkinName(Skin));
}

void TAppOptions::Validate()
{
    for (size_t i = 0; i < NumberOptions.size(); ++i)
        this->*NumberFields[i] = std::clamp(this->*NumberFields[i], NumberOptions[i].Min, NumberOptions[i].Max);
    // Clamping comes first, so this max stays in range: WarnPct 90 with AlarmPct 70 gives AlarmPct
    // 90, still within 1..100.
    AlarmPct = std::max(AlarmPct, WarnPct);
    RecordMinuteDays = std::max(RecordMinuteDays, RecordRawDays);
}

char TAppOptions::CsvSeparatorChar() const
{
    const auto index = static_cast<size_t>(CsvSeparator);
    return index < Snmp::CsvSeparators.size() ? Snmp::CsvSeparators[index].Separator : ';';
}

} // namespace App
