// The running measurement and the interface grid.
#include "ui/device_page.h"

#include "history/background_recorder.h"

#include "monitor/cycle_exchange.h"
#include "monitor/formatting.h"
#include "monitor/poll_cycle.h"
#include "ui/port_filter_model.h"
#include "ui/port_grid.h"
#include "ui/port_table_model.h"
#include "ui/qt_text.h"
#include "ui/traffic_chart.h"
#include "ui/ui_thread.h"
#include "util/number_format.h"
#include "util/ole_date.h"
#include "util/text_format.h"
#include "util/text_util.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

namespace Ui {

void TDevicePage::StartPolling()
{
    if (FLoading)
        return;
    Snmp::TSnmpSettings settings;
    if (!ReadSettings(settings))
        return;
    if (FPorts.empty() || ConnectionKey(settings) != FLoadedKey) {
        LoadInterfaces(true);
        return;
    }
    StopPolling();
    PurgeOldThreads();
    const std::vector<Snmp::TPollTarget> targets = Snmp::PollTargetsOf(FPorts);
    for (Snmp::TPortInfo& port : FPorts)
        port.ResetCounters();
    const int32_t generation = ++FPollGen;
    const QPointer<TDevicePage> self(this);
    const auto onData = [self, generation](const std::vector<Snmp::TPollResult>& AResults, const std::string& AError) {
        TDevicePage* page = self.data();
        if (page == nullptr || generation != page->FPollGen)
            return;
        page->Guarded([&] { page->OnPollData(AResults, AError); });
    };
    const int32_t interval = IntervalMs(FPanel->IntervalIndex());
    FPollThread = std::make_unique<Snmp::TPollThread>(settings, targets, interval, onData, PostToUiThread);
    ShowSeries();
    FHintDevice = Util::Format("%s:%d:%d", Util::AsciiLower(settings.Host).c_str(), settings.Port,
                               static_cast<int>(settings.Version));
    FHintPeriod = 0;
    FHintSteadyCycles = 0;
    FLastAnswer = Util::NowOleDate();
    FSilent = false;
    FAlarms.Reset();
    FModel->SetAlarmed({});
    BeginRecording(settings);
    UpdateControls();
    SetStatus(Q(Snmp::PollStartText(interval)));
}

void TDevicePage::StopPolling()
{
    if (FPollThread) {
        ++FPollGen;
        FPollThread->Terminate();
        FOldThreads.push_back(std::move(FPollThread));
        std::unordered_set<const Snmp::TPortInfo*> all;
        for (const Snmp::TPortInfo& port : FPorts)
            all.insert(&port);
        FModel->SetStale(std::move(all));
    }
    if (FPanel != nullptr)
        UpdateControls();
}

void TDevicePage::PurgeOldThreads()
{
    for (size_t i = FOldThreads.size(); i-- > 0;) {
        if (FOldThreads[i]->Finished())
            FOldThreads.erase(FOldThreads.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TDevicePage::OnPollData(const std::vector<Snmp::TPollResult>& AResults, const std::string& AError)
{
    const int32_t read = Snmp::ApplyPollResults(FPorts, AResults, FPollThread ? FPollThread->IntervalMs() : 0);
    RecordCycle();
    // The device line follows the polled uptime instead of showing that of the load.
    const Snmp::TCycleFacts facts = Snmp::CycleFacts(AResults);
    if (const uint64_t uptime = facts.Uptime; uptime > 0) {
        FDevice.UptimeTicks = uptime;
        ShowDevice(FDevice);
    }
    std::unordered_set<const Snmp::TPortInfo*> stale;
    std::set<const Snmp::TPortInfo*> live;
    double readAt = 0;   // OLE date of the newest reading
    for (size_t i = 0; i < FPorts.size(); ++i) {
        if (i < AResults.size() && AResults[i].IfIndex == FPorts[i].IfIndex && AResults[i].Valid) {
            live.insert(&FPorts[i]);
            readAt = std::max(readAt, AResults[i].Time);
        } else {
            stale.insert(&FPorts[i]);
        }
    }
    FModel->SetStale(std::move(stale));
    const double now = Util::NowOleDate();
    // While nothing is read, a time that moves on would pretend the values are current.
    const bool silent = read == 0 && !AError.empty();
    FSilent = silent;
    CheckAlarms(live, (readAt > 0 ? readAt : now) * 86400.0);
    if (!silent)
        FLastAnswer = now;
    const QString text = silent ? Q(Snmp::NoAnswerText(FLastAnswer, AError))
                                : Q(Snmp::PollStatusText(FPorts, read, AError, now, facts));
    // The report of the failure ends the line.
    const qsizetype failure = AError.empty() ? -1 : text.size() - Q("FEHLER: " + AError).size();
    // A failure is news enough to replace a message the user has not had time to read.
    if (failure >= 0 || !FMessageShown.isValid() || FMessageShown.elapsed() >= MessageHoldMs)
        SetStatus(text, failure);
    SuggestInterval(facts.RefreshSeconds);
    RefreshGrid();
    FChart->update();
}

void TDevicePage::CheckAlarms(const std::set<const Snmp::TPortInfo*>& ALive, double ASeconds)
{
    const App::TAppOptions& options = FShared.Options;
    Snmp::TAlarmRules rules;
    rules.Enabled = FChkAlarms->isChecked();
    rules.Muted = FMuted;
    rules.Utilisation = options.AlarmUtilisation;
    rules.AlarmPct = options.AlarmPct;
    rules.UtilSeconds = options.AlarmSeconds;
    rules.Errors = options.AlarmErrors;
    rules.Down = options.AlarmDown;
    rules.Silent = options.AlarmSilent;
    const std::vector<Snmp::TAlarm> alarms = FAlarms.Check(rules, FPorts, ALive, FSilent, ASeconds);
    std::unordered_set<const Snmp::TPortInfo*> alarmed;
    for (const Snmp::TPortInfo& port : FPorts)
        if (FAlarms.Raised(port.IfIndex))
            alarmed.insert(&port);
    FModel->SetAlarmed(std::move(alarmed));
    for (const Snmp::TAlarm& alarm : alarms) {
        // Kept in the recording where the measurement is recorded.
        if (FRecorder && FShared.Options.Record)
            FRecorder->RecordAlarm({Util::NowUnixMs(), Std(FDeviceTitle), alarm.Port, alarm.Text});
        if (FShared.Alarmed)
            FShared.Alarmed(*this, alarm);
    }
}

void TDevicePage::MuteAlarms(int ARow, bool AMute)
{
    const Snmp::TPortInfo* port = FFilter->Port(FFilter->index(ARow, 0));
    if (port == nullptr)
        return;
    if (AMute)
        FMuted.insert(port->DisplayName());
    else
        FMuted.erase(port->DisplayName());
    ShowMuted();
    FShared.SaveSettings();
}

void TDevicePage::ShowMuted()
{
    std::unordered_set<const Snmp::TPortInfo*> muted;
    for (const Snmp::TPortInfo& port : FPorts)
        if (FMuted.contains(port.DisplayName()))
            muted.insert(&port);
    FModel->SetMuted(std::move(muted));
}

void TDevicePage::SuggestInterval(double ARefreshSeconds)
{
    if (!FPollThread || ARefreshSeconds <= 0 || FShared.IntervalHinted.contains(FHintDevice))
        return;
    // The first estimates move while the refreshes are being learnt (2.4 s for a 2 s cache
    // would suggest 5 s, which aliases): only one that held for a while is told.
    if (std::abs(ARefreshSeconds - FHintPeriod) > FHintPeriod * 0.02) {
        FHintPeriod = ARefreshSeconds;
        FHintSteadyCycles = 0;
        return;
    }
    if (++FHintSteadyCycles < HintSteadyCycles)
        return;
    const int32_t interval = FPollThread->IntervalMs();
    if (ARefreshSeconds * 1000 <= interval * 1.5)
        return;
    // Once per device, also across restarts, in the status line: the smallest choice that is a
    // whole number of the device's periods, so that every cycle sees as many refreshes (none
    // where no choice up to 10 s is one: the rates are right at any interval, only the load
    // differs).
    FShared.IntervalHinted.insert(FHintDevice);
    const auto multiple = std::find_if(IntervalSeconds.begin(), IntervalSeconds.end(), [&](int32_t ASeconds) {
        const double periods = ASeconds / ARefreshSeconds;
        return periods >= 0.95 && std::abs(periods - std::round(periods)) <= 0.1;
    });
    if (multiple == IntervalSeconds.end() || *multiple > 10 || *multiple * 1000 <= interval)
        return;
    const QString suggested = QString::number(*multiple);
    SetMessage(QStringLiteral("Das Gerät aktualisiert seine Zähler nur alle %1 s: kürzere Intervalle zeigen keine "
                              "neuen Werte, nur mehr Last auf dem Gerät. Empfohlen: Intervall %2 s.")
                   .arg(Q(Util::FormatFixed(ARefreshSeconds, 0)), suggested));
}

void TDevicePage::RefreshGrid()
{
    std::vector<Snmp::TPortInfo*> rows;
    rows.reserve(FPorts.size());
    for (Snmp::TPortInfo& port : FPorts)
        rows.push_back(&port);

    FUpdatingGrid = true;
    try {
        FModel->SetRows(std::move(rows));
        FFilter->SetFilter(FEdtFilter->text(), FChkOnlyUp->isChecked());
        const QModelIndex selected = FFilter->IndexOf(FSelected, std::max(0, FGrid->currentIndex().column()));
        if (selected.isValid() && FGrid->currentIndex().row() != selected.row()) {
            FGrid->selectionModel()->setCurrentIndex(selected,
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            ScrollToSelected();
        }
    } catch (...) {
        FUpdatingGrid = false;
        throw;
    }
    FUpdatingGrid = false;
}

void TDevicePage::HeaderClicked(int AColumn)
{
    FFilter->SortBy(AColumn);
    ScrollToSelected();
}

void TDevicePage::ScrollToSelected()
{
    // A frozen column's cell: the grid moves up or down only, the columns in view stay.
    const QModelIndex selected = FFilter->IndexOf(FSelected, colIdx);
    if (selected.isValid())
        FGrid->scrollTo(selected);
}

void TDevicePage::CellSelected(const QModelIndex& ACurrent)
{
    if (FUpdatingGrid)
        return;
    if (Snmp::TPortInfo* port = FFilter->Port(ACurrent))
        SelectPort(port);
}

void TDevicePage::ShowSeries()
{
    const auto series = static_cast<TChartSeries>(std::clamp(FCbSeries->currentIndex(), 0, 3));
    const bool counts = series != TChartSeries::csBits;
    for (Snmp::TPortInfo& port : FPorts) {
        port.KeepCounts = counts;
        if (!counts)
            port.Counts.clear();
    }
    ReadColumns();
    FChart->SetSeries(series);
}

void TDevicePage::ReadColumns()
{
    // Errors are read anyway; packets only for their chart, discards for theirs and the alarm.
    if (!FPollThread)
        return;
    const auto series = static_cast<TChartSeries>(FCbSeries->currentIndex());
    const bool discards = series == TChartSeries::csDiscards || (FShared.Options.AlarmErrors && FChkAlarms->isChecked());
    FPollThread->SetExtraColumns((series == TChartSeries::csPackets ? Snmp::CyclePackets : 0u) |
                                 (discards ? Snmp::CycleDiscards : 0u));
}

void TDevicePage::ChartSelected()
{
    constexpr size_t kMostShown = 8;
    std::vector<const Snmp::TPortInfo*> shown;
    if (FSelected != nullptr)
        shown.push_back(FSelected);
    for (const QModelIndex& row : FGrid->selectionModel()->selectedRows()) {
        const Snmp::TPortInfo* port = FFilter->Port(row);
        if (port != nullptr && port != FSelected && shown.size() < kMostShown)
            shown.push_back(port);
    }
    FChart->SetPorts(std::move(shown));
}

void TDevicePage::SelectPort(Snmp::TPortInfo* APort)
{
    FSelected = APort;
    // None: the rows may be about to go, and the chart must not keep them.
    if (APort == nullptr)
        FChart->SetPort(nullptr);
    else
        ChartSelected();
    // A stretch of the past follows the interface.
    if (APort != nullptr)
        FChart->WantSpanAgain();
}

void TDevicePage::ResetStatistics()
{
    // The reset empties the histories too.
    if (!MayDropHistory())
        return;
    for (Snmp::TPortInfo& port : FPorts)
        port.ResetStats();
    RefreshGrid();
    FChart->update();
}

} // namespace Ui
