#pragma once

#include "app/saved_device.h"
#include "app/saved_devices.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace App {

class TIniFile;

// What a page of the main window keeps of its connection panel, view bar, grid and chart, in the
// sections "SNMP", "SNMPv3" and "View" of the settings file (the first page; the next ones in
// "SNMP 2", "SNMPv3 2", "View 2", ...), with what all pages share: the saved devices, the
// folder of the last export ("Devices", "Export"), whether passwords are kept, the devices told
// their interval and the window's state.
struct TPanelSettings {
    // As typed; the port as stored, not range-checked.
    TSavedDevice Connection;
    int32_t IntervalIndex = 2;   // index into the panel's interval choices
    // The SNMPv3 passwords, the connection's and the saved devices', are kept only when this is
    // set, and then only sealed (secure_store.h).
    bool SavePasswords = false;
    bool OnlyUp = false;
    bool Maximized = false;   // the window was maximised when it closed
    // The devices (lower-case host, port, version: "host:161:1") already told which interval
    // suits their counter refresh.
    std::set<std::string> IntervalHinted;
    bool ScaleSpeed = false;
    // The view as the user left it; 0, -1 or empty: none recorded, the window's own layout.
    int32_t ChartHeight = 0;
    std::vector<int32_t> ColumnWidths;   // by column
    std::vector<int32_t> ColumnOrder;    // the columns left to right
    int32_t SortColumn = -1;
    // The page's alarms at all, and the interfaces (by name) that raise none.
    bool Alarms = true;
    std::set<std::string> AlarmsMuted;
    bool SortDescending = false;
    TSavedDevices Devices;
    std::string ExportFolder;   // empty: none yet

    // Replaces every field; missing keys give the defaults, indices are clamped into range.
    // Saved passwords are unsealed, and only when password protection is available here.
    void Load(const TIniFile& AIni, int32_t APage = 0);
    // Sets the values in AIni; passwords are sealed when SavePasswords is set and removed from
    // the file otherwise.
    void Save(TIniFile& AIni, int32_t APage = 0) const;
};

// The pages the window had open and the one shown ("Pages": "Count" 1 to MaxPages, "Current").
constexpr int32_t MaxPages = 32;
struct TPages {
    int32_t Count = 1;
    int32_t Current = 0;   // within Count
};
TPages ReadPages(const TIniFile& AIni);
// Keeps APages and removes the sections of the pages beyond them, up to AFormerCount.
void SavePages(TIniFile& AIni, const TPages& APages, int32_t AFormerCount);

} // namespace App
