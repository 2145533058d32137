// The main window: start-up, layout, menu, enabling rules and the settings file.
#include "ui/main_form.h"

#include "app/ini_file.h"
#include "app/secure_store.h"
#include "app/theme/app_theme.h"
#include "app/user_paths.h"
#include "history/background_recorder.h"
#include "app/panel_settings.h"
#include "monitor/port_info.h"
#include "ui/bar_layout.h"
#include "ui/chart_splitter.h"
#include "ui/elided_label.h"
#include "ui/menu_shortcuts.h"
#include "ui/port_filter_model.h"
#include "ui/port_grid.h"
#include "ui/port_table_model.h"
#include "ui/protocol_captions.h"
#include "ui/qt_text.h"
#include "ui/traffic_chart.h"
#include "ui/utilisation_delegate.h"
#include "ui/window_placement.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace Ui {

namespace {

TfrmMain* gMainWindow = nullptr;

constexpr const char* kProgramTitle = "Tarnwell";
// How long a save waits for another window's to end; a lock left by a crash is older.
constexpr int kSettingsLockMs = 2000;

} // namespace

TfrmMain* MainWindow()
{
    return gMainWindow;
}

TfrmMain::TfrmMain(std::shared_ptr<IDialogs> ADialogs, bool AAutoStart) : FDialogs(std::move(ADialogs))
{
    gMainWindow = this;
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    FOptions = App::TAppOptions::Defaults();
    try {
        FIniPath = App::IniPath();
        if (std::filesystem::exists(FIniPath))
            FOptions.Load(App::TIniFile::LoadFromFile(FIniPath));
    } catch (const std::exception&) {
        // Without a readable settings file the defaults apply.
    }
    App::ApplySkin(FOptions.Skin);
    BuildLayout();
    ApplyOptions();
    BuildMenu();
    new TMenuShortcuts(this);
    LoadSettings();
    UpdateControls();
    SetStatus(QStringLiteral("Bereit. Host und Community eingeben, dann \"Interfaces laden\" oder \"Start\"."));

    const QSize preferred(1320, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const TWindowPlacement placement = InitialPlacement(screen->availableGeometry(), preferred, minimumSizeHint());
        resize(placement.Geometry.size());
        move(placement.Geometry.topLeft());
        if (placement.Maximized || FOpenMaximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        resize(preferred);
    }

    if ((FOptions.AutoStart || AAutoStart) && !FPanel->Input().Host.trimmed().isEmpty()) {
        // Runs once the window is shown and the event loop turns.
        QMetaObject::invokeMethod(
            this,
            [] {
                if (TfrmMain* window = MainWindow())
                    window->Guarded([window] { window->AutoStart(); });
            },
            Qt::QueuedConnection);
    }
}

TfrmMain::~TfrmMain()
{
    gMainWindow = nullptr;
    SaveSettings();
    FChart->SetPort(nullptr);
    StopPolling();
    // Destroying a poll thread waits for it to end.
    FOldThreads.clear();
    FModel->SetRows({});
    FPorts.clear();
}

void TfrmMain::BuildLayout()
{
    auto* central = new QWidget(this);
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
    FActClearFilter = new QAction(FEdtFilter);
    FActClearFilter->setShortcut(QKeySequence(Qt::Key_Escape));
    FActClearFilter->setShortcutContext(Qt::WidgetShortcut);
    FEdtFilter->addAction(FActClearFilter);
    connect(FActClearFilter, &QAction::triggered, FEdtFilter, &QLineEdit::clear);
    // While loading, Escape anywhere in the window calls the load off; the filter's Escape
    // yields to it then, as two shortcuts of one key would both stay silent.
    FActCancelLoad = new QAction(this);
    FActCancelLoad->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(FActCancelLoad);
    FChkScaleSpeed = view.Check(QStringLiteral("Dia&gramm-Skala = Portgeschwindigkeit"), 300, "FChkScaleSpeed");
    FBtnReset = view.Button(QStringLiteral("Statistik &zurücksetzen"), 175, "FBtnReset");
    FBtnRename = view.Button(QStringLiteral("&Beschreibung ändern ..."), 185, "FBtnRename");
    FBtnRename->setToolTip(
        QStringLiteral("ifAlias des ausgewählten Interfaces per SNMP SET ändern (auch per Doppelklick)"));
    FLblDevice = view.Fill(new TElidedLabel(view.Widget()), 14, "FLblDevice");

    FModel = new TPortTableModel(this);
    FFilter = new TPortFilterModel(FModel, this);
    FGrid = new TPortGrid(FFilter, central);
    FGrid->setObjectName(QStringLiteral("FGrid"));
    FDelegate = FGrid->Delegate();

    FChart = new TTrafficChart(central);
    FChart->setObjectName(QStringLiteral("FChart"));
    FChart->setMinimumHeight(120);
    FChart->OnSpanWanted = [this](double AFrom, double ATo) { Guarded([&] { ReadPast(AFrom, ATo); }); };
    FChart->OnAskFreeRange = [this](double AFrom, double ATo) { return FDialogs->AskChartRange(this, AFrom, ATo); };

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

    column->addWidget(FPanel);
    column->addWidget(view.Widget());
    column->addWidget(FSplitter, 1);
    column->addWidget(statusBar);
    setCentralWidget(central);

    const auto guard = [this](auto AAction) { return [this, AAction] { Guarded(AAction); }; };
    connect(FPanel, &TConnectionPanel::LoadClicked, this, guard([this] { LoadInterfaces(false); }));
    connect(FPanel, &TConnectionPanel::StartClicked, this, guard([this] { StartPolling(); }));
    connect(FPanel, &TConnectionPanel::StopClicked, this, guard([this] {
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

void TfrmMain::BuildMenu()
{
    const auto guard = [this](auto AAction) { return [this, AAction] { Guarded(AAction); }; };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
    file->addAction(QStringLiteral("&CSV-Export..."), QKeySequence(QStringLiteral("Ctrl+S")), this,
                    guard([this] { ExportCsv(); }));
    QAction* report = file->addAction(QStringLiteral("&Auswertung..."), QKeySequence(QStringLiteral("Ctrl+R")), this,
                                      guard([this] { ShowReport(); }));
    report->setObjectName(QStringLiteral("ActReport"));
    file->addAction(QStringLiteral("&Diagramm speichern..."), this, guard([this] { SaveChart(); }))
        ->setObjectName(QStringLiteral("ActSaveChart"));
    file->addSeparator();
    file->addAction(QStringLiteral("&Beenden"), QKeySequence(QStringLiteral("Alt+F4")), this, [this] { close(); });

    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Einstellungen"));
    settings->addAction(QStringLiteral("&Einstellungen..."), QKeySequence(QStringLiteral("Ctrl+E")), this,
                        guard([this] { EditSettings(); }));
    settings->addSeparator();
    QMenu* skins = settings->addMenu(QStringLiteral("&Darstellung"));
    auto* group = new QActionGroup(skins);
    group->setExclusive(true);
    const std::pair<App::TAppSkin, const char*> items[] = {
        {App::TAppSkin::skDark, "Dunkel – &grüne Akzente"},
        {App::TAppSkin::skDarkBlue, "Dunkel – &blaue Akzente"},
        {App::TAppSkin::skDarkOrange, "Dunkel – &orange Akzente"},
        {App::TAppSkin::skLight, "&Hell"},
    };
    for (const auto& [skin, caption] : items) {
        QAction* action = skins->addAction(QString::fromUtf8(caption));
        action->setCheckable(true);
        action->setActionGroup(group);
        action->setData(static_cast<int>(skin));
        FMiSkin[static_cast<size_t>(skin)] = action;
        connect(action, &QAction::triggered, this, guard([this, action] {
                    ChangeSkin(static_cast<App::TAppSkin>(std::clamp(action->data().toInt(), 0, 3)));
                    SaveSettings();
                }));
    }
    settings->addSeparator();
    settings->addAction(QStringLiteral("Einstellungsdatei (&INI) öffnen..."), this, guard([this] { OpenIniFile(); }));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    help->addAction(QStringLiteral("&Info..."), QKeySequence(QStringLiteral("F1")), this, guard([this] {
                        FDialogs->ShowAbout(this, Q(FIniPath.string()), Q(InfoText()));
                    }));
    FMiSkin[static_cast<size_t>(App::CurrentSkin())]->setChecked(true);
}

void TfrmMain::Guarded(const std::function<void()>& AAction)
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

void TfrmMain::ShowMessage(const QString& AText, TMessageKind AKind)
{
    FDialogs->ShowMessage(this, AText, AKind);
}

void TfrmMain::closeEvent(QCloseEvent* AEvent)
{
    // A short look at a device is not worth a question.
    constexpr double kAskFromSeconds = 5 * 60;
    bool mayClose = false;
    Guarded([&] { mayClose = MayDropHistory(kAskFromSeconds); });
    if (mayClose)
        QMainWindow::closeEvent(AEvent);
    else
        AEvent->ignore();
}

void TfrmMain::SetStatus(const QString& AText, qsizetype AFailureFrom)
{
    FLblStatus->setText(AText);
    FLblStatus->SetMarked(AFailureFrom, QColor::fromRgba(App::AlarmTextColor()));
    FMessageShown.invalidate();
}

void TfrmMain::SetMessage(const QString& AText, qsizetype AFailureFrom)
{
    SetStatus(AText, AFailureFrom);
    FMessageShown.start();
}

void TfrmMain::NameDeviceInTitle(const std::string& ASysName, const std::string& AHost)
{
    const QString sysName = Q(ASysName).simplified();
    const QString device = sysName.isEmpty() ? Q(AHost) : QStringLiteral("%1 (%2)").arg(sysName, Q(AHost));
    setWindowTitle(QString::fromLatin1(kProgramTitle) + QStringLiteral(" – ") + device);
}

void TfrmMain::ReturnInPanel()
{
    Snmp::TSnmpSettings settings;
    if (!ReadSettings(settings))
        return;
    if (!FPorts.empty() && ConnectionKey(settings) == FLoadedKey)
        StartPolling();
    else
        LoadInterfaces(false);
}

void TfrmMain::AutoStart()
{
    // Nobody is there yet to answer a message box about SNMPv3 passwords that were not saved.
    Snmp::TSnmpSettings settings;
    const TPanelField missing = Ui::ReadSettings(FPanel->Input(), FOptions, settings).Field;
    if (missing == TPanelField::AuthPassword || missing == TPanelField::PrivPassword) {
        SetStatus(QStringLiteral("Automatischer Start: Für SNMPv3 werden die Passwörter benötigt. Bitte eingeben, "
                                 "dann \"Start\"."));
        FPanel->FocusField(missing);
        return;
    }
    StartPolling();
}

void TfrmMain::ApplyOptions()
{
    Snmp::SetHistoryLimit(FPorts, FOptions.HistorySize);
    FDelegate->SetThresholds(FOptions.WarnPct, FOptions.AlarmPct);
}

void TfrmMain::ChangeSkin(App::TAppSkin ASkin)
{
    if (ASkin != App::CurrentSkin())
        App::ApplySkin(ASkin);
    FOptions.Skin = App::CurrentSkin();
    for (size_t i = 0; i < FMiSkin.size(); ++i)
        FMiSkin[i]->setChecked(i == static_cast<size_t>(App::CurrentSkin()));
    FLblStatus->SetMarked(FLblStatus->MarkedFrom(), QColor::fromRgba(App::AlarmTextColor()));
    FGrid->viewport()->update();
    FChart->update();
}

void TfrmMain::EditSettings()
{
    App::TAppOptions edited = FOptions;
    edited.Skin = App::CurrentSkin();
    if (!FDialogs->EditOptions(this, edited, Q(FIniPath.string())))
        return;
    FOptions = edited;
    ApplyOptions();
    ChangeSkin(FOptions.Skin);
    SaveSettings();
    RefreshGrid();
    FChart->update();
    SetMessage(FPollThread ? QStringLiteral("Einstellungen gespeichert. Verbindungswerte gelten ab dem nächsten Start "
                                           "der Messung.")
                          : QStringLiteral("Einstellungen gespeichert."));
}

void TfrmMain::OpenIniFile()
{
    SaveSettings();
    if (!FDialogs->OpenFile(Q(FIniPath.string())))
        ShowMessage(QStringLiteral("Die Einstellungsdatei konnte nicht geöffnet werden: Es ist kein Programm zum "
                                   "Öffnen eingerichtet. Sie lässt sich mit jedem Texteditor bearbeiten:\r\n\r\n") +
                        Q(FIniPath.string()),
                    TMessageKind::Warning);
}

bool TfrmMain::ReadSettings(Snmp::TSnmpSettings& ASettings)
{
    const TSettingsCheck check = Ui::ReadSettings(FPanel->Input(), FOptions, ASettings);
    if (check.Field == TPanelField::None)
        return true;
    ShowMessage(check.Message, TMessageKind::Warning);
    FPanel->FocusField(check.Field);
    return false;
}

void TfrmMain::UpdateControls()
{
    const bool ports = !FPorts.empty();
    FPanel->SetState(FPollThread == nullptr, FLoading, ports);
    FActCancelLoad->setEnabled(FLoading);
    FActClearFilter->setEnabled(!FLoading);
    FBtnReset->setEnabled(ports);
    FBtnRename->setEnabled(ports && !FLoading && !FRenaming);
    FGrid->SetRenameEnabled(FBtnRename->isEnabled());
}

void TfrmMain::LoadSettings()
{
    if (FIniPath.empty() || !std::filesystem::exists(FIniPath))
        return;
    App::TPanelSettings settings;
    try {
        settings.Load(App::TIniFile::LoadFromFile(FIniPath));
    } catch (const std::exception&) {
        return;
    }
    FPanel->Apply(settings);
    FChkOnlyUp->setChecked(settings.OnlyUp);
    FChkScaleSpeed->setChecked(settings.ScaleSpeed);
    if (settings.ChartHeight > 0)
        FSplitter->SetChartHeight(settings.ChartHeight);
    FGrid->RestoreColumns(settings.ColumnWidths, settings.ColumnOrder);
    if (settings.SortColumn >= 0)
        FFilter->SetSort(settings.SortColumn, settings.SortDescending);
    FExportFolder = settings.ExportFolder;
    FOpenMaximized = settings.Maximized;
    FIntervalHinted = settings.IntervalHinted;
}

void TfrmMain::SaveSettings()
{
    if (FIniPath.empty())
        return;
    // A settings file that cannot be written must not stop the program: failures are dropped.
    // Another window may write it too: under the lock beside it, what that window saved is
    // read first, and the profiles are merged rather than overwritten.
    QLockFile lock(QString::fromStdString(FIniPath.string() + ".lock"));
    lock.tryLock(kSettingsLockMs);
    try {
        App::TIniFile ini = App::TIniFile::LoadFromFile(FIniPath);
        App::TPanelSettings inFile;
        inFile.Load(ini);
        FPanel->MergeDevices(inFile.Devices);
        App::TPanelSettings settings;
        FPanel->Store(settings);
        settings.OnlyUp = FChkOnlyUp->isChecked();
        settings.ScaleSpeed = FChkScaleSpeed->isChecked();
        settings.ChartHeight = FSplitter->ChartHeight();
        settings.ColumnWidths = FGrid->ColumnWidths();
        settings.ColumnOrder = FGrid->ColumnOrder();
        settings.SortColumn = FFilter->SortColumn();
        settings.SortDescending = FFilter->SortDescending();
        settings.ExportFolder = FExportFolder;
        settings.Maximized = (windowState() & Qt::WindowMaximized) != 0;
        // Another window may have told other devices meanwhile.
        FIntervalHinted.insert(inFile.IntervalHinted.begin(), inFile.IntervalHinted.end());
        settings.IntervalHinted = FIntervalHinted;
        settings.Save(ini);
        FOptions.Save(ini);
        ini.SaveToFile(FIniPath);
    } catch (const std::exception&) {
    }
}

std::string TfrmMain::InfoText() const
{
    const TConnectionInput input = FPanel->Input();
    std::string text = "Gerät         : " + Std(input.Host.trimmed()) + ":" + Std(input.Port) + "\r\n";
    if (input.Version != Snmp::TSnmpVersion::snmpV3) {
        text += "SNMP          : " + Std(VersionCaption(input.Version)) + ", Community " +
                std::string(static_cast<size_t>(input.Community.size()), '*') + "\r\n";
    } else {
        const QString context = input.Context.trimmed();
        text += "SNMP          : v3, Benutzer " + Std(input.User) + ", Auth " +
                Std(AuthProtocolCaption(input.AuthProtocol)) + ", Priv " + Std(PrivProtocolCaption(input.PrivProtocol)) +
                (context.isEmpty() ? std::string() : ", Kontext " + Std(context)) + "\r\n";
    }
    if (!FLblDevice->text().isEmpty())
        text += "Geräteinfo    : " + Std(FLblDevice->text()) + "\r\n";
    const auto up = std::count_if(FPorts.begin(), FPorts.end(), [](const Snmp::TPortInfo& p) { return p.IsUp(); });
    text += "Interfaces    : " + std::to_string(FPorts.size()) + " geladen, " + std::to_string(up) + " up\r\n";
    text += FPollThread ? "Messung       : läuft, Intervall " +
                              std::to_string(IntervalMs(FPanel->IntervalIndex()) / 1000) + " s\r\n"
                        : std::string("Messung       : gestoppt\r\n");
    text += "Optionen      : Timeout " + std::to_string(FOptions.TimeoutMs) + " ms, " +
            std::to_string(FOptions.Retries) + " Wiederholung(en), GETBULK " + std::to_string(FOptions.MaxRepetitions) +
            ", Verlauf " + std::to_string(FOptions.HistorySize) + " Punkte\r\n";
    return text;
}

} // namespace Ui
