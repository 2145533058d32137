#pragma once

#include "app/app_skin.h"
#include "monitor/records.h"
#include "ui/device_page.h"
#include "ui/dialogs.h"

#include <QMainWindow>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCloseEvent;
class QSystemTrayIcon;
class QTableWidget;
class QTabWidget;

namespace Ui {

class TAlarmList;
class TDesktopNotifier;

// The main window: a page per device in tabs, a summary row per device above them, the menu, the
// alarms (desktop notifications, the alarm list, the tray icon). The pages share the options and
// the settings file; each measures on its own.
class TfrmMain : public QMainWindow {
public:
    // AAutoStart: the command line asked for a measurement right after start-up.
    TfrmMain(std::shared_ptr<IDialogs> ADialogs, bool AAutoStart);
    ~TfrmMain() override;

    // The page shown.
    TDevicePage& CurrentPage() const;
    std::string InfoText() const { return CurrentPage().InfoText(); }
    // One poll cycle of the shown page's measurement, delivered on the UI thread.
    void OnPollData(const std::vector<Snmp::TPollResult>& AResults, const std::string& AError)
    {
        CurrentPage().OnPollData(AResults, AError);
    }

protected:
    // Minutes of measurements that were never exported are not closed away without asking.
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void BuildMenu();
    TDevicePage& AddPage();
    // "Gerät schließen": its unexported measurement is asked for, the last page stays.
    void ClosePage(int AIndex);
    void PageChanged(TDevicePage& APage);
    void FitSummary();
    void ShowTitle();
    void LoadSettings();
    void SaveSettings();
    void ChangeSkin(App::TAppSkin ASkin);
    void EditSettings();
    void OpenIniFile();
    void Guarded(const std::function<void()>& AAction);
    std::vector<TDevicePage*> Pages() const;
    // An alarm of a page began: listed, and told on the desktop.
    void OnAlarm(TDevicePage& APage, const Snmp::TAlarm& AAlarm);
    // The alarms of the last week from the recording, read in the background.
    void LoadRecordedAlarms();
    // The tray icon shows the worst state of all devices.
    void BuildTray();
    void UpdateTray();

    TPageShared FShared;
    QTabWidget* FTabs = nullptr;
    QTableWidget* FSummary = nullptr;   // a row per page, shown from two pages on
    std::array<QAction*, 4> FMiSkin{};
    QAction* FActClosePage = nullptr;
    std::filesystem::path FIniPath;
    int32_t FPagesInFile = 1;    // as many pages as the settings file holds sections for
    bool FOpenMaximized = false;   // as the window was when it closed last
    TAlarmList* FAlarmList = nullptr;
    TDesktopNotifier* FNotifier = nullptr;
    QSystemTrayIcon* FTray = nullptr;   // none where the desktop has no tray
    int FTrayLevel = -1;                // the state the tray icon shows: 0 fine, 1 warning, 2 alarm
    bool FQuitting = false;             // "Beenden": closing ends the program, tray or not
    bool FToldInTray = false;           // the tray said once that measuring goes on there
};

} // namespace Ui
