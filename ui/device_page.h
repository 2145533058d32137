#pragma once

#include "app/app_options.h"
#include "monitor/alarm_watch.h"
#include "monitor/poll_thread.h"
#include "monitor/port_info.h"
#include "monitor/records.h"
#include "ui/connection_panel.h"
#include "ui/dialogs.h"

#include <QElapsedTimer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QModelIndex;
class QPushButton;

namespace App {
struct TPanelSettings;
}

namespace History {
class TBackgroundRecorder;
}

namespace Ui {

class TChartSplitter;
class TDevicePage;
class TElidedLabel;
class TPortFilterModel;
class TPortGrid;
class TPortTableModel;
class TTrafficChart;
class TUtilisationDelegate;

// What the pages of one window share.
struct TPageShared {
    std::shared_ptr<IDialogs> Dialogs;
    App::TAppOptions Options;
    std::set<std::string> IntervalHinted;   // devices told of their refresh period (kept in the settings)
    std::string ExportFolder;               // empty: none yet
    // Writes the settings file (after an export: its folder).
    std::function<void()> SaveSettings;
    // A page's device, measurement or status changed: its tab, the title and the summary follow.
    std::function<void(TDevicePage&)> Changed;
    // An alarm of the page's measurement began.
    std::function<void(TDevicePage&, const Snmp::TAlarm&)> Alarmed;
};

// What the tab and the summary show of a device.
struct TPageSummary {
    QString Device;          // sysName or host; empty before the first load
    bool Running = false;
    bool Silent = false;     // measuring, and the last cycle read nothing
    double WorstPct = -1;    // the highest utilisation of an interface that is up; -1: none
    QString WorstPort;
    int64_t Errors = 0;      // in- and out-errors of the last cycle
    bool Alarm = false;      // an alarm of the device stands
    QString Status;          // the status line
};

// One device of the window: connection panel, view bar, interface grid, history chart and status
// line, with a measurement of its own. Everything here runs on the UI thread; workers and the
// poll thread post back.
class TDevicePage : public QWidget {
public:
    // How long the answer to something the user did stands against the status of the cycles.
    static constexpr qint64 MessageHoldMs = 6000;
    TDevicePage(TPageShared& AShared, QWidget* AParent);
    ~TDevicePage() override;

    std::string InfoText() const;
    // One poll cycle of the running measurement, delivered on the UI thread.
    void OnPollData(const std::vector<Snmp::TPollResult>& AResults, const std::string& AError);

    // The page's panel, view and layout as kept in the settings file.
    void LoadSettings(const App::TPanelSettings& ASettings);
    void StoreSettings(App::TPanelSettings& ASettings) const;
    TConnectionPanel& Panel() const { return *FPanel; }
    TPageSummary Summary() const;
    // The window's title while this page is shown: the device loaded last.
    QString DeviceTitle() const { return FDeviceTitle; }
    bool Measuring() const { return FPollThread != nullptr; }

    // The measurement the command line or the options ask for at start-up.
    void AutoStart();
    bool ExportCsv();   // true when the file was written
    // "Diagramm speichern": the chart as shown, as PNG or SVG, in the export's folder.
    void SaveChart();
    // "Auswertung" of the device in the connection fields, over the last 24 hours at first.
    void ShowReport();
    void ApplyOptions();
    // The skin changed: what the palette does not reach is drawn again.
    void Repaint();
    void StopPolling();
    // Before the histories are dropped: true when no measurement of at least AMinSeconds would
    // be lost unexported, or when the user lets it go or has it exported first.
    bool MayDropHistory(double AMinSeconds = 0);
    void Guarded(const std::function<void()>& AAction);
    void SetMessage(const QString& AText, qsizetype AFailureFrom = -1);

private:
    // Layout, enabling rules (device_page.cpp).
    void BuildLayout();
    bool ReadSettings(Snmp::TSnmpSettings& ASettings);
    void UpdateControls();
    // AFailureFrom: where the report of a failure starts in the text, drawn in the alarm colour.
    void SetStatus(const QString& AText, qsizetype AFailureFrom = -1);
    // SetMessage: the answer to something the user did (an export, a description written), held
    // against the status of the cycles for MessageHoldMs, unless a cycle fails.
    // The title names the device loaded last: its sysName, when it has one, and AHost.
    void NameDeviceInTitle(const std::string& ASysName, const std::string& AHost);
    // Return in a connection field: loads the interfaces, or starts when they are loaded.
    void ReturnInPanel();
    void ShowMessage(const QString& AText, TMessageKind AKind);
    // Runs AWork on the shared pool; on the UI thread, guarded and only while this page is still
    // there, ADone(page, result, failure) follows, the failure being AErrorText of what AWork
    // threw, or empty after success (device_page_worker.h).
    template <typename TResult, typename TWork, typename TDone>
    void RunWorker(TWork AWork, std::string (*AErrorText)(const std::exception&), TDone ADone);

    // Loading interfaces (device_page_load.cpp).
    void LoadInterfaces(bool AAutoStart);
    void InterfacesLoaded(std::vector<Snmp::TPortInfo> APorts, bool ASucceeded, const Snmp::TDeviceInfo& ADevice,
                          const Snmp::TSnmpSettings& ASettings, const std::string& AError, bool AAutoStart);
    void ShowDevice(const Snmp::TDeviceInfo& ADevice);
    // Escape or Stop while loading: the page goes on with what it had; the worker's result,
    // when it comes, is left unread.
    void CancelLoad();

    // Measurement and grid (device_page_measure.cpp).
    void StartPolling();
    void PurgeOldThreads();
    void RefreshGrid();
    // Once per device, when it refreshes its counters slower than the interval polls them:
    // a message with the interval that suits it. The interval stays as chosen.
    void SuggestInterval(double ARefreshSeconds);
    void HeaderClicked(int AColumn);
    void CellSelected(const QModelIndex& ACurrent);
    void ResetStatistics();
    void SelectPort(Snmp::TPortInfo* APort);
    void ScrollToSelected();
    // The chart's series as chosen: the counts kept and read only while a chart shows them.
    void ShowSeries();
    // The columns the measurement reads besides the octets, errors and state: as the chart and
    // the alarms need them.
    void ReadColumns();
    // The chart draws the selected interfaces, the current one first (at most eight).
    void ChartSelected();
    // After a cycle: the alarms that begin are told, the rows with alarms marked. ALive: the
    // interfaces the cycle read.
    void CheckAlarms(const std::set<const Snmp::TPortInfo*>& ALive, double ASeconds);
    // The row's interface raises no alarms (AMute), or raises them again.
    void MuteAlarms(int ARow, bool AMute);
    // The grid marks the interfaces whose alarms are muted.
    void ShowMuted();

    // Recording and the recorded past (device_page_record.cpp).
    // A measurement of the device begins: recorded from its first cycle on, where the options
    // say so.
    void BeginRecording(const Snmp::TSnmpSettings& ASettings);
    // After every cycle: what the interfaces gained goes to the recorder.
    void RecordCycle();
    void RecordingSaid(const std::string& AMessage, bool AFailure);
    // The interfaces just loaded get what was recorded of them in the last day, up to the
    // history size, read in the background.
    void LoadRecordedPast(const Snmp::TSnmpSettings& ASettings);
    // The chart's stretch of the past for the selected interface, read in the background.
    void ReadPast(double AFrom, double ATo);

    // Changing an interface description (device_page_rename.cpp).
    void RenameSelected();
    // One confirmation of the description dialog; ADone(true) once the device took it.
    void WriteAlias(const Snmp::TSnmpSettings& ASettings, int32_t AIfIndex, const std::string& APortName,
                    const std::string& ANewAlias, std::function<void(bool)> ADone);
    void GridDoubleClicked(const QModelIndex& AIndex);
    void RenameDone(const std::string& AKey, int32_t AIfIndex, const std::string& ANew, const std::string& ARead,
                    const std::string& AError);

    TPageShared& FShared;
    TConnectionPanel* FPanel = nullptr;
    QLineEdit* FEdtFilter = nullptr;
    QPushButton* FBtnReset = nullptr;
    QPushButton* FBtnRename = nullptr;
    QCheckBox* FChkOnlyUp = nullptr;
    QCheckBox* FChkScaleSpeed = nullptr;
    QComboBox* FCbSeries = nullptr;
    QCheckBox* FChkAlarms = nullptr;
    std::set<std::string> FMuted;   // the interfaces (by name) whose alarms are muted
    TElidedLabel* FLblDevice = nullptr;
    TElidedLabel* FLblStatus = nullptr;
    TPortGrid* FGrid = nullptr;
    TPortTableModel* FModel = nullptr;
    TPortFilterModel* FFilter = nullptr;   // the grid's model, over FModel
    TUtilisationDelegate* FDelegate = nullptr;
    TTrafficChart* FChart = nullptr;
    TChartSplitter* FSplitter = nullptr;

    QString FDeviceTitle;
    std::vector<Snmp::TPortInfo> FPorts;
    Snmp::TPortInfo* FSelected = nullptr;
    std::string FLoadedKey;
    Snmp::TDeviceInfo FDevice;
    std::unique_ptr<Snmp::TPollThread> FPollThread;
    std::unique_ptr<History::TBackgroundRecorder> FRecorder;
    std::pair<int32_t, int32_t> FRecorderRetention;   // the days its store keeps samples and minutes
    std::string FRecordHost;         // the device recorded
    uint16_t FRecordPort = 0;
    std::vector<std::unique_ptr<Snmp::TPollThread>> FOldThreads;
    int32_t FPollGen = 0;
    double FLastAnswer = 0;          // OLE date of the last cycle that read something
    bool FSilent = false;            // the last cycle read nothing
    Snmp::TAlarmWatch FAlarms;
    std::string FHintDevice;         // the device measured, as IntervalHinted names it
    // The device's refresh period as last reported, and for how many cycles it has held.
    static constexpr int32_t HintSteadyCycles = 10;
    double FHintPeriod = 0;
    int32_t FHintSteadyCycles = 0;
    bool FLoading = false;
    int32_t FLoadGen = 0;            // the load whose result is awaited; a cancel moves it on
    QAction* FActCancelLoad = nullptr;
    QAction* FActClearFilter = nullptr;
    bool FUpdatingGrid = false;
    bool FRenaming = false;
    std::string FWriteCommunity;
    // The description a failed write was to set, offered again for that interface.
    struct TUnwrittenAlias {
        std::string Key;
        int32_t IfIndex = 0;
        std::string Text;
    };
    std::optional<TUnwrittenAlias> FUnwrittenAlias;
    QElapsedTimer FMessageShown;   // since SetMessage
};

} // namespace Ui
