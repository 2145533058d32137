// The running measurement and the interface grid.
#include "ui/main_form.h"

#include "monitor/formatting.h"
#include "monitor/poll_cycle.h"
#include "ui/port_table_model.h"
#include "ui/qt_text.h"
#include "ui/traffic_chart.h"
#include "ui/ui_thread.h"
#include "util/ole_date.h"
#include "util/text_util.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <unordered_set>

namespace Ui {

void TfrmMain::StartPolling()
{
    // While a load is running, starting does nothing; a load started with AAutoStart starts the
    // measurement itself when it finishes.
    if (FLoading)
        return;
    Snmp::TSnmpSettings settings;
    if (!ReadSettings(settings))
        return;
    // The ports were loaded for another connection, or never loaded: the list is loaded first, and
    // the measurement starts once the load succeeds.
    if (FPorts.empty() || ConnectionKey(settings) != FLoadedKey) {
        LoadInterfaces(true);
        return;
    }
    StopPolling();
    PurgeOldThreads();
    const std::vector<Snmp::TPollTarget> targets = Snmp::PollTargetsOf(FPorts);
    for (Snmp::TPortInfo& port : FPorts)
        port.ResetCounters();
    // Each start takes a new generation, and StopPolling raises it again. For example, a thread
    // started as 3 is stopped, FPollGen becomes 4, and any cycle of 3 still in the queue is
    // ignored.
    const int32_t generation = ++FPollGen;
    const auto onData = [generation](const std::vector<Snmp::TPollResult>& AResults, const std::string& AError) {
        // The window is looked up when the data arrives rather than captured, so data that
        // outlives the window is dropped.
        TfrmMain* window = MainWindow();
        if (window == nullptr || generation != window->FPollGen)
            return;
        window->Guarded([&] { window->OnPollData(AResults, AError); });
    };
    const int32_t interval = IntervalMs(FPanel->IntervalIndex());
    // PostToUiThread is handed to the thread so that onData runs on the UI thread.
    FPollThread = std::make_unique<Snmp::TPollThread>(settings, targets, interval, onData, PostToUiThread);
    UpdateControls();
    SetStatus(Q(Snmp::PollStartText(interval)));
}

void TfrmMain::StopPolling()
{
    if (FPollThread) {
        ++FPollGen;
        FPollThread->Terminate();
        // The stopped thread is kept in FOldThreads until its Finished returns true;
        // PurgeOldThreads then removes it.
        FOldThreads.push_back(std::move(FPollThread));
        // No more data comes for any row, so every row is shown as stale.
        std::unordered_set<const Snmp::TPortInfo*> all;
        for (const Snmp::TPortInfo& port : FPorts)
            all.insert(&port);
        FModel->SetStale(std::move(all));
    }
    // FPanel may still be null here; UpdateControls runs only once the panel exists.
    if (FPanel != nullptr)
        UpdateControls();
}

void TfrmMain::PurgeOldThreads()
{
    // Going backwards keeps the indices still to be visited valid after an erase; with an empty
    // list the loop body never runs.
    for (size_t i = FOldThreads.size(); i-- > 0;) {
        if (FOldThreads[i]->Finished())
            FOldThreads.erase(FOldThreads.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TfrmMain::OnPollData(const std::vector<Snmp::TPollResult>& AResults, const std::string& AError)
{
    // Without a poll thread the interval passed is 0.
    const int32_t read = Snmp::ApplyPollResults(FPorts, AResults, FPollThread ? FPollThread->IntervalMs() : 0);
    // The device line follows the polled uptime instead of showing that of the load.
    if (const uint64_t uptime = Snmp::CycleUptime(AResults); uptime > 0) {
        FDevice.UptimeTicks = uptime;
        ShowDevice(FDevice);
    }
    std::unordered_set<const Snmp::TPortInfo*> stale;
    for (size_t i = 0; i < FPorts.size(); ++i) {
        // Results are matched to ports by position, and a port is live only if the result at its
        // index has the same IfIndex and is Valid. For example, with 5 ports and 3 results, ports
        // 3 and 4 are stale.
        const bool live = i < AResults.size() && AResults[i].IfIndex == FPorts[i].IfIndex && AResults[i].Valid;
        if (!live)
            stale.insert(&FPorts[i]);
    }
    FModel->SetStale(std::move(stale));
    const double now = Util::NowOleDate();
    const bool restarted = Snmp::CycleRestarted(AResults);
    const QString text = Q(Snmp::PollStatusText(FPorts, read, AError, now, restarted));
    // A value of -1 tells SetStatus there is no error part; otherwise it is the offset where the
    // error text begins.
    qsizetype failure = -1;
    if (!AError.empty()) {
        // The report of the failure follows what the line says without it, after a separator.
        failure = Q(Snmp::PollStatusText(FPorts, read, {}, now, restarted)).size();
        while (failure < text.size() && (text[failure] == QLatin1Char(' ') || text[failure] == QLatin1Char('|')))
            ++failure;
    }
    SetStatus(text, failure);
    RefreshGrid();
    FChart->update();
}

void TfrmMain::RefreshGrid()
{
    const std::string filter = Util::AsciiLower(Std(FEdtFilter->text().trimmed()));
    FVisible.clear();
    for (Snmp::TPortInfo& port : FPorts) {
        if (FChkOnlyUp->isChecked() && !port.IsUp())
            continue;
        if (!filter.empty()) {
            // The fields are joined with spaces, so a filter may span two of them. For example, "1
            // eth" matches a port with index 1 named "eth0".
            const std::string haystack = Util::AsciiLower(std::to_string(port.IfIndex) + " " + port.Name + " " +
                                                          port.Descr + " " + port.Alias + " " + port.IpText());
            if (haystack.find(filter) == std::string::npos)
                continue;
        }
        FVisible.push_back(&port);
    }
    SortVisible();

    // While this flag is set, CellSelected ignores the selection changes caused by the model reset
    // and by setCurrentIndex. It is also cleared when an exception is rethrown.
    FUpdatingGrid = true;
    try {
        FModel->SetRows(FVisible);
        const auto selected = std::find(FVisible.begin(), FVisible.end(), FSelected);
        if (selected != FVisible.end()) {
            const int row = static_cast<int>(selected - FVisible.begin());
            // The current index is moved only when the selected port's row has changed, so
            // unchanged rows cause no scrolling.
            if (FGrid->currentIndex().row() != row) {
                const QModelIndex index = FModel->index(row, std::max(0, FGrid->currentIndex().column()));
                FGrid->selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                FGrid->scrollTo(index);
            }
        }
    } catch (...) {
        FUpdatingGrid = false;
        throw;
    }
    FUpdatingGrid = false;
}

void TfrmMain::SortVisible()
{
    // Rates equal within rounding noise make the comparison non-transitive; a stable merge sort
    // copes with that where an introsort may not.
    std::stable_sort(FVisible.begin(), FVisible.end(), [this](const Snmp::TPortInfo* A, const Snmp::TPortInfo* B) {
        int r = CompareByColumn(*A, *B, FSortCol);
        if (FSortDesc)
            r = -r;
        // Ties are broken by ascending IfIndex whatever the direction, so equal rows keep a fixed
        // order.
        if (r == 0)
            r = A->IfIndex < B->IfIndex ? -1 : A->IfIndex > B->IfIndex ? 1 : 0;
        return r < 0;
    });
}

void TfrmMain::UpdateSortHeaders()
{
    FModel->SetSortMark(FSortCol, FSortDesc);
}

void TfrmMain::HeaderClicked(int AColumn)
{
    if (AColumn < 0 || AColumn >= ColumnCount)
        return;
    // Clicking the sorted column again reverses the direction.
    if (AColumn == FSortCol) {
        FSortDesc = !FSortDesc;
    } else {
        FSortCol = AColumn;
        // Speeds, rates and counts are most interesting largest first.
        FSortDesc = AColumn >= colSpeed;
    }
    UpdateSortHeaders();
    RefreshGrid();
    // RefreshGrid scrolls only when the row changes, so the view is brought back to the selected
    // port here as well.
    ScrollToSelected();
}

void TfrmMain::ScrollToSelected()
{
    const auto selected = std::find(FVisible.begin(), FVisible.end(), FSelected);
    if (selected != FVisible.end())
        FGrid->scrollTo(FModel->index(static_cast<int>(selected - FVisible.begin()),
                                      std::max(0, FGrid->currentIndex().column())));
}

void TfrmMain::CellSelected(const QModelIndex& ACurrent)
{
    // A current index beyond FVisible, which a model reset can leave behind, is ignored.
    if (FUpdatingGrid || !ACurrent.isValid() || ACurrent.row() >= static_cast<int>(FVisible.size()))
        return;
    SelectPort(FVisible[static_cast<size_t>(ACurrent.row())]);
}

void TfrmMain::SelectPort(Snmp::TPortInfo* APort)
{
    FSelected = APort;
    FChart->SetPort(APort);
}

void TfrmMain::ResetStatistics()
{
    // Hidden ports are reset too, not only the rows the filter shows.
    for (Snmp::TPortInfo& port : FPorts)
        port.ResetStats();
    RefreshGrid();
    FChart->update();
}

} // namespace Ui
