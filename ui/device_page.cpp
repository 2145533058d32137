// The main window: start-up, layout, menu, enabling rules and the settings file.
#include "ui/device_page.h"

#include "app/theme/app_theme.h"
#include "app/panel_settings.h"
#include "history/background_recorder.h"
#include "monitor/port_info.h"
#include "ui/bar_layout.h"
#include "ui/chart_splitter.h"
#include "ui/elided_label.h"
#include "ui/port_filter_model.h"
#include "ui/port_grid.h"
#include "ui/port_table_model.h"
#include "ui/protocol_captions.h"
#include "ui/qt_text.h"
#include "ui/traffic_chart.h"
#include "ui/utilisation_delegate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace Ui {

// BuildLayout must run first: ApplyOptions and UpdateControls use the delegate, panel, grid and
// actions it creates, and SetStatus needs the status label.
TDevicePage::TDevicePage(TPageShared& AShared, QWidget* AParent) : QWidget(AParent), FShared(AShared)
{
    BuildLayout();
    ApplyOptions();
    UpdateControls();
    SetStatus(QStringLiteral("Bereit. Host und Community eingeben, dann \"Interfaces laden\" oder \"Start\"."));
}

TDevicePage::~TDevicePage()
{
    // The chart is detached from its port first, so it keeps no pointer into FPorts while polling
    // stops and the ports are cleared below.
    FChart->SetPort(nullptr);
    StopPolling();
    // Destroying a poll thread waits for it to end.
    FOldThreads.clear();
    FModel->SetRows({});
    FPorts.clear();
}

void TDevicePage::BuildLayout()
{
    QWidget* central = this;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    FPanel = new TConnectionPanel(central);

    TBar view(central);
    // Mnemonics beside the panel's: none of the menu's D, E and H, and no letter twice.
    FChkOnlyUp = view.Check(QStringLiteral("nur aktive Ports (up)"), 190, "FChkOnlyUp");
    view.Label(QStringLiteral("&Filter:"), 48);
    FEdtFilter = view.Edit(QStringLiteral("Name, Beschreibung, IP, Index ..."), 200, "FEdtFilter");
    FEdtFilter->setClearButtonEnabled(true);
    // The filter's Escape is a widget shortcut: it clears the filter only while the filter field
    // has the focus.
    FActClearFilter = new QAction(FEdtFilter);
    FActClearFilter->setShortcut(QKeySequence(Qt::Key_Escape));
    FActClearFilter->setShortcutContext(Qt::WidgetShortcut);
    FEdtFilter->addAction(FActClearFilter);
    connect(FActClearFilter, &QAction::triggered, FEdtFilter, &QLineEdit::clear);
    // While loading, Escape anywhere in the window calls the load of the page shown off (a
    // hidden page's shortcut does not count); the filter's Escape yields to it then, as two
    // shortcuts of one key would both stay silent.
    FActCancelLoad = new QAction(this);
    FActCancelLoad->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(FActCancelLoad);
    FChkScaleSpeed = view.Check(QStringLiteral("Dia&gramm-Skala = Portgeschwindigkeit"), 300, "FChkScaleSpeed");
    QStringList series;
    for (const char* caption : ChartSeriesCaptions)
        series << Q(caption);
    FCbSeries = view.Combo(series, 0, 110, "FCbSeries");
    FChkAlarms = view.Check(QStringLiteral("Alarme"), 80, "FChkAlarms");
    FChkAlarms->setChecked(true);
    // Toggling alarms rereads the columns, as ApplyOptions does when the options change.
    connect(FChkAlarms, &QCheckBox::toggled, this, [this] { Guarded([this] { ReadColumns(); }); });
    FChkAlarms->setToolTip(QStringLiteral("Alarme dieses Geräts melden (Regeln unter Einstellungen); einzelne "
                                          "Interfaces über das Menü der Zeile stumm schalten."));
    FCbSeries->setToolTip(QStringLiteral("Was das Diagramm zeigt: Bits, Pakete, Fehler oder Discards je Sekunde. "
                                         "Mit Strg+Klick in der Tabelle mehrere Interfaces in einem Diagramm."));
    FBtnReset = view.Button(QStringLiteral("Statistik &zurücksetzen"), 175, "FBtnReset");
    FBtnRename = view.Button(QStringLiteral("&Beschreibung ändern ..."), 185, "FBtnRename");
    FBtnRename->setToolTip(
        QStringLiteral("ifAlias des ausgewählten Interfaces per SNMP SET ändern (auch per Doppelklick)"));
    FLblDevice = view.Fill(new TElidedLabel(view.Widget()), 14, "FLblDevice");

    // The grid shows the filter model stacked on the table model; the delegate taken from the grid
    // gets the warning and alarm thresholds later, in ApplyOptions.
    FModel = new TPortTableModel(this);
    FFilter = new TPortFilterModel(FModel, this);
    FGrid = new TPortGrid(FFilter, central);
    FGrid->setObjectName(QStringLiteral("FGrid"));
    FDelegate = FGrid->Delegate();

    FChart = new TTrafficChart(central);
    FChart->setObjectName(QStringLiteral("FChart"));
    FChart->setMinimumHeight(120);
    // Guarded runs the action before it returns, so capturing the range by reference is enough; a
    // thrown failure becomes a message box instead of leaving the chart's callback.
    FChart->OnSpanWanted = [this](double AFrom, double ATo) { Guarded([&] { ReadPast(AFrom, ATo); }); };
    // The free-range question goes to the shared dialogs with this page as parent, and their
    // answer is handed back to the chart.
    FChart->OnAskFreeRange = [this](double AFrom, double ATo) { return FShared.Dialogs->AskChartRange(this, AFrom, ATo); };

    auto* gridBox = new QWidget(central);
    auto* gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(4, 0, 4, 0);
    gridLayout->addWidget(FGrid);
    FSplitter = new TChartSplitter(gridBox, FChart, 270, central);

    auto* statusBar = new QWidget(central);
    statusBar->setFixedHeight(26);
    auto* statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(8, 0, 0, 0);
    FLblStatus = new TElidedLabel(statusBar);
    FLblStatus->setObjectName(QStringLiteral("FLblStatus"));
    statusLayout->addWidget(FLblStatus);

    // The panel, the view bar, the splitter with grid and chart, and the status bar stack top to
    // bottom; only the splitter has stretch 1, so it takes all height left over.
    column->addWidget(FPanel);
    column->addWidget(view.Widget());
    column->addWidget(FSplitter, 1);
    column->addWidget(statusBar);

    // Turns an action into a slot that runs it through Guarded; the action is copied into the
    // slot, and each action passed here captures only this, so it stays valid as long as the page.
    const auto guard = [this](auto AAction) { return [this, AAction] { Guarded(AAction); }; };
    connect(FPanel, &TConnectionPanel::LoadClicked, this, guard([this] { LoadInterfaces(false); }));
    connect(FPanel, &TConnectionPanel::StartClicked, this, guard([this] { StartPolling(); }));
    connect(FPanel, &TConnectionPanel::StopClicked, this, guard([this] {
                // While a load runs, the Stop button cancels it instead of stopping the
                // measurement, and no "stopped" status is set.
                if (FLoading) {
                    CancelLoad();
                    return;
                }
                StopPolling();
                SetStatus(QStringLiteral("Messung gestoppt."));
            }));
    connect(FActCancelLoad, &QAction::triggered, this, guard([this] { CancelLoad(); }));
    connect(FPanel, &TConnectionPanel::ExportClicked, this, guard([this] { ExportCsv(); }));
    connect(FPanel, &TConnectionPanel::ReturnPressed, this, guard([this] { ReturnInPanel(); }));
    connect(FBtnReset, &QPushButton::clicked, this, guard([this] { ResetStatistics(); }));
    connect(FBtnRename, &QPushButton::clicked, this, guard([this] { RenameSelected(); }));
    connect(FChkOnlyUp, &QCheckBox::toggled, this, guard([this] { RefreshGrid(); }));
    connect(FEdtFilter, &QLineEdit::textChanged, this, guard([this] { RefreshGrid(); }));
    connect(FCbSeries, &QComboBox::currentIndexChanged, this, guard([this] { ShowSeries(); }));
    connect(FGrid, &TPortGrid::AlarmMuteRequested, this,
            [this](int ARow, bool AMute) { Guarded([&] { MuteAlarms(ARow, AMute); }); });
    // selectionChanged feeds the chart, so a Ctrl+click multi-selection reaches it; the current
    // cell is handled separately through currentRowChanged below.
    connect(FGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, guard([this] { ChartSelected(); }));
    connect(FChkScaleSpeed, &QCheckBox::toggled, this, guard([this] { FChart->SetScaleSpeed(FChkScaleSpeed->isChecked()); }));
    connect(FGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int AColumn) { Guarded([this, AColumn] { HeaderClicked(AColumn); }); });
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& ACurrent) { Guarded([this, ACurrent] { CellSelected(ACurrent); }); });
    connect(FGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& AIndex) { Guarded([this, AIndex] { GridDoubleClicked(AIndex); }); });
    connect(FGrid, &TPortGrid::RenameRequested, this, guard([this] { RenameSelected(); }));
    // Rows sorted by a rate hold still under the pointer; they take their places when it leaves.
    connect(FGrid, &TPortGrid::PointerOverRows, FFilter, &TPortFilterModel::HoldOrder);
}

void TDevicePage::Guarded(const std::function<void()>& AAction)
{
    // Nothing may leave a handler into the event loop: a failure becomes a message box.
    try {
        AAction();
    } catch (const std::exception& e) {
        ShowMessage(Q(e.what()), TMessageKind::Critical);
    } catch (...) {
        ShowMessage(QStringLiteral("Unbekannter Fehler"), TMessageKind::Critical);
    }
}

void TDevicePage::ShowMessage(const QString& AText, TMessageKind AKind)
{
    FShared.Dialogs->ShowMessage(this, AText, AKind);
}

// AFailureFrom goes to the label, which marks the text from there on in the alarm colour. A plain
// status invalidates FMessageShown and only SetMessage starts it again, so the timer runs only
// while a text set by SetMessage stands.
void TDevicePage::SetStatus(const QString& AText, qsizetype AFailureFrom)
{
    FLblStatus->setText(AText);
    FLblStatus->SetMarked(AFailureFrom, QColor::fromRgba(App::AlarmTextColor()));
    FMessageShown.invalidate();
    // The owner's callback is optional; when set, it hears of each status change of this page.
    if (FShared.Changed)
        FShared.Changed(*this);
}

void TDevicePage::SetMessage(const QString& AText, qsizetype AFailureFrom)
{
    SetStatus(AText, AFailureFrom);
    FMessageShown.start();
}

void TDevicePage::NameDeviceInTitle(const std::string& ASysName, const std::string& AHost)
{
    const QString sysName = Q(ASysName).simplified();
    FDeviceTitle = sysName.isEmpty() ? Q(AHost) : QStringLiteral("%1 (%2)").arg(sysName, Q(AHost));
    if (FShared.Changed)
        FShared.Changed(*this);
}

void TDevicePage::ReturnInPanel()
{
    Snmp::TSnmpSettings settings;
    // Invalid settings have already shown a warning and moved the focus inside ReadSettings.
    if (!ReadSettings(settings))
        return;
    // Return starts the measurement only when interfaces are loaded and the panel still names the
    // device and credentials they were loaded with; any change to these loads the interfaces anew.
    if (!FPorts.empty() && ConnectionKey(settings) == FLoadedKey)
        StartPolling();
    else
        LoadInterfaces(false);
}

void TDevicePage::AutoStart()
{
    // Nobody is there yet to answer a message box about SNMPv3 passwords that were not saved.
    Snmp::TSnmpSettings settings;
    // The free function is used here, not the member ReadSettings, so a failure shows no message
    // box; only missing SNMPv3 passwords stop here, and every other result is left to
    // StartPolling.
    const TPanelField missing = Ui::ReadSettings(FPanel->Input(), FShared.Options, settings).Field;
    if (missing == TPanelField::AuthPassword || missing == TPanelField::PrivPassword) {
        SetStatus(QStringLiteral("Automatischer Start: Für SNMPv3 werden die Passwörter benötigt. Bitte eingeben, "
                                 "dann \"Start\"."));
        FPanel->FocusField(missing);
        return;
    }
    StartPolling();
}

void TDevicePage::ApplyOptions()
{
    ReadColumns();
    // A changed history size is applied to the ports already loaded, not only to later ones.
    Snmp::SetHistoryLimit(FPorts, FShared.Options.HistorySize);
    FDelegate->SetThresholds(FShared.Options.WarnPct, FShared.Options.AlarmPct);
}

void TDevicePage::Repaint()
{
    // The mark keeps its start but takes the alarm colour anew, so a changed colour reaches a
    // status already shown.
    FLblStatus->SetMarked(FLblStatus->MarkedFrom(), QColor::fromRgba(App::AlarmTextColor()));
    FGrid->viewport()->update();
    FChart->update();
}

bool TDevicePage::ReadSettings(Snmp::TSnmpSettings& ASettings)
{
    // Returns true only when no field is flagged; otherwise the check's message is shown as a
    // warning and the focus goes to the failing field.
    const TSettingsCheck check = Ui::ReadSettings(FPanel->Input(), FShared.Options, ASettings);
    if (check.Field == TPanelField::None)
        return true;
    ShowMessage(check.Message, TMessageKind::Warning);
    FPanel->FocusField(check.Field);
    return false;
}

void TDevicePage::UpdateControls()
{
    const bool ports = !FPorts.empty();
    // No poll thread means idle; the panel derives its own button states from these three flags.
    FPanel->SetState(FPollThread == nullptr, FLoading, ports);
    FActCancelLoad->setEnabled(FLoading);
    FActClearFilter->setEnabled(!FLoading);
    FBtnReset->setEnabled(ports);
    // Renaming needs a loaded list, no load running and no rename already in progress; the grid's
    // rename request follows the button's state.
    FBtnRename->setEnabled(ports && !FLoading && !FRenaming);
    FGrid->SetRenameEnabled(FBtnRename->isEnabled());
    if (FShared.Changed)
        FShared.Changed(*this);
}

void TDevicePage::LoadSettings(const App::TPanelSettings& ASettings)
{
    FPanel->Apply(ASettings);
    FChkOnlyUp->setChecked(ASettings.OnlyUp);
    FChkScaleSpeed->setChecked(ASettings.ScaleSpeed);
    // A height of zero or less, or a negative sort column, keeps the layout's current value; the
    // mute list is taken as stored.
    if (ASettings.ChartHeight > 0)
        FSplitter->SetChartHeight(ASettings.ChartHeight);
    FGrid->RestoreColumns(ASettings.ColumnWidths, ASettings.ColumnOrder);
    if (ASettings.SortColumn >= 0)
        FFilter->SetSort(ASettings.SortColumn, ASettings.SortDescending);
    FChkAlarms->setChecked(ASettings.Alarms);
    FMuted = ASettings.AlarmsMuted;
}

void TDevicePage::StoreSettings(App::TPanelSettings& ASettings) const
{
    // Writes the same fields LoadSettings reads; the panel stores its own part.
    FPanel->Store(ASettings);
    ASettings.OnlyUp = FChkOnlyUp->isChecked();
    ASettings.ScaleSpeed = FChkScaleSpeed->isChecked();
    ASettings.ChartHeight = FSplitter->ChartHeight();
    ASettings.ColumnWidths = FGrid->ColumnWidths();
    ASettings.ColumnOrder = FGrid->ColumnOrder();
    ASettings.SortColumn = FFilter->SortColumn();
    ASettings.SortDescending = FFilter->SortDescending();
    ASettings.Alarms = FChkAlarms->isChecked();
    ASettings.AlarmsMuted = FMuted;
}

TPageSummary TDevicePage::Summary() const
{
    TPageSummary summary;
    summary.Device = FDeviceTitle;
    summary.Running = FPollThread != nullptr;
    // Silent counts only while a measurement runs.
    summary.Silent = summary.Running && FSilent;
    summary.Status = FLblStatus->text();
    summary.Alarm = FAlarms.AnyRaised();
    for (const Snmp::TPortInfo& port : FPorts) {
        // Error deltas are summed over every port, down ones included; only up ports with a known
        // speed compete for the worst utilisation.
        summary.Errors += static_cast<int64_t>(port.InErrDelta + port.OutErrDelta);
        if (!port.IsUp() || !port.HasSpeed())
            continue;
        // The busier direction counts: In 40 %, Out 70 % gives 70 %.
        const double pct = std::max(port.InPct(), port.OutPct());
        // The comparison is strict, so of two ports at the same percentage the earlier keeps the
        // place: with ports at 70 %, 70 % and 40 %, and WorstPct starting below 70, the first is
        // named.
        if (pct > summary.WorstPct) {
            summary.WorstPct = pct;
            summary.WorstPort = Q(port.DisplayName());
        }
    }
    return summary;
}

std::string TDevicePage::InfoText() const
{
    const TConnectionInput input = FPanel->Input();
    // Lines end in CRLF; the host is trimmed, the port shown as typed.
    std::string text = "Gerät         : " + Std(input.Host.trimmed()) + ":" + Std(input.Port) + "\r\n";
    // The community appears only as asterisks of its length: an eight-character community becomes
    // eight asterisks.
    if (input.Version != Snmp::TSnmpVersion::snmpV3) {
        text += "SNMP          : " + Std(VersionCaption(input.Version)) + ", Community " +
                std::string(static_cast<size_t>(input.Community.size()), '*') + "\r\n";
    } else {
        // The context part appears only when the trimmed context is not empty.
        const QString context = input.Context.trimmed();
        text += "SNMP          : v3, Benutzer " + Std(input.User) + ", Auth " +
                Std(AuthProtocolCaption(input.AuthProtocol)) + ", Priv " + Std(PrivProtocolCaption(input.PrivProtocol)) +
                (context.isEmpty() ? std::string() : ", Kontext " + Std(context)) + "\r\n";
    }
    if (!FLblDevice->text().isEmpty())
        text += "Geräteinfo    : " + Std(FLblDevice->text()) + "\r\n";
    const auto up = std::count_if(FPorts.begin(), FPorts.end(), [](const Snmp::TPortInfo& p) { return p.IsUp(); });
    text += "Interfaces    : " + std::to_string(FPorts.size()) + " geladen, " + std::to_string(up) + " up\r\n";
    // The interval is shown in whole seconds by integer division of IntervalMs: a 5000 ms interval
    // shows as 5 s.
    text += FPollThread ? "Messung       : läuft, Intervall " +
                              std::to_string(IntervalMs(FPanel->IntervalIndex()) / 1000) + " s\r\n"
                        : std::string("Messung       : gestoppt\r\n");
    text += "Optionen      : Timeout " + std::to_string(FShared.Options.TimeoutMs) + " ms, " +
            std::to_string(FShared.Options.Retries) + " Wiederholung(en), GETBULK " + std::to_string(FShared.Options.MaxRepetitions) +
            ", Verlauf " + std::to_string(FShared.Options.HistorySize) + " Punkte\r\n";
    return text;
}

} // namespace Ui
