// The main window: the pages of the devices, their summary, the menu and the settings file.
#include "ui/main_form.h"

#include "app/ini_file.h"
#include "app/panel_settings.h"
#include "app/theme/app_theme.h"
#include "app/user_paths.h"
#include "history/history_store.h"
#include "ui/alarm_list.h"
#include "ui/desktop_notifier.h"
#include "ui/menu_shortcuts.h"
#include "ui/qt_text.h"
#include "ui/ui_thread.h"
#include "ui/window_placement.h"
#include "util/number_format.h"
#include "util/ole_date.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace Ui {

namespace {

constexpr const char* kProgramTitle = "Tarnwell";
// How long a save waits for another window's to end; a lock left by a crash is older.
constexpr int kSettingsLockMs = 2000;

// These are the summary table's column indexes, and scCount is the number of columns that sizes
// the cell array in PageChanged.
enum TSummaryColumn { scDevice, scState, scWorst, scErrors, scCount };

// A silent device takes precedence over a running one. A page that is neither running nor silent
// reads as not loaded while it has no device name, and as stopped once it has one.
QString StateText(const TPageSummary& ASummary)
{
    if (ASummary.Silent)
        return QStringLiteral("keine Antwort");
    if (ASummary.Running)
        return ASummary.Alarm ? QStringLiteral("Messung läuft, Alarm") : QStringLiteral("Messung läuft");
    return ASummary.Device.isEmpty() ? QStringLiteral("nicht geladen") : QStringLiteral("gestoppt");
}

// The tray's icon in the colour of a state: 0 fine, 1 warning, 2 alarm.
QIcon StateIcon(int ALevel)
{
    // The colours are indexed by level, and the clamp below maps any out-of-range level to the
    // nearest end.
    const App::TAlphaColor colors[] = {App::UtilOkColor(), App::UtilWarnColor(), App::UtilAlarmColor()};
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 160), 2));
    painter.setBrush(QColor::fromRgba(colors[std::clamp(ALevel, 0, 2)]));
    painter.drawEllipse(QRectF(3, 3, 26, 26));
    return QIcon(pixmap);
}

} // namespace

// Loads the options from the settings file and applies the skin before any widget is built. It
// then creates the summary, tabs, alarm list, notifier and tray, after which LoadSettings adds one
// page per stored profile. The Changed and Alarmed hooks are set only after that, and each page is
// then refreshed once. The menu is built once the pages exist so that the close action starts in
// the right state. The window is sized to the primary screen, and auto start is queued.
TfrmMain::TfrmMain(std::shared_ptr<IDialogs> ADialogs, bool AAutoStart)
{
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    FShared.Dialogs = std::move(ADialogs);
    FShared.Options = App::TAppOptions::Defaults();
    // Pages save through this hook, which always saves the whole window.
    FShared.SaveSettings = [this] { SaveSettings(); };
    // If IniPath throws, FIniPath stays empty. SaveSettings then does nothing and LoadSettings
    // reads an empty file.
    try {
        FIniPath = App::IniPath();
        if (std::filesystem::exists(FIniPath))
            FShared.Options.Load(App::TIniFile::LoadFromFile(FIniPath));
    } catch (const std::exception&) {
        // Without a readable settings file the defaults apply.
    }
    App::ApplySkin(FShared.Options.Skin);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FSummary = new QTableWidget(0, scCount, central);
    FSummary->setObjectName(QStringLiteral("FSummary"));
    FSummary->setHorizontalHeaderLabels({QStringLiteral("Gerät"), QStringLiteral("Zustand"),
                                         QStringLiteral("Höchste Auslastung"), QStringLiteral("Fehler (letzter Zyklus)")});
    FSummary->verticalHeader()->hide();
    FSummary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FSummary->setSelectionBehavior(QAbstractItemView::SelectRows);
    FSummary->setSelectionMode(QAbstractItemView::SingleSelection);
    FSummary->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FSummary->horizontalHeader()->setSectionResizeMode(scDevice, QHeaderView::Stretch);
    FSummary->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are the font height plus 6 pixels tall, and FitSummary derives the table's height from
    // that.
    FSummary->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The summary stays hidden until FitSummary finds more than one page.
    FSummary->hide();
    FTabs = new QTabWidget(central);
    FTabs->setObjectName(QStringLiteral("FTabs"));
    FTabs->setDocumentMode(true);
    FTabs->setTabsClosable(true);
    FTabs->setMovable(false);
    // One device looks as a window of one device always did.
    FTabs->setTabBarAutoHide(true);
    column->addWidget(FSummary);
    column->addWidget(FTabs, 1);
    setCentralWidget(central);

    FAlarmList = new TAlarmList(this);
    // Without a notification server the tray says it, where there is one.
    FNotifier = new TDesktopNotifier(
        [this](const QString& ASummary, const QString& ABody) {
            // FTray is null when the system offers no tray.
            if (FTray != nullptr)
                FTray->showMessage(ASummary, ABody, QSystemTrayIcon::Warning);
        },
        this);
    BuildTray();
    LoadSettings();
    if (FShared.Options.Record)
        LoadRecordedAlarms();
    // From here on a page's news reaches its tab, the title, the summary and the tray.
    FShared.Changed = [this](TDevicePage& APage) { PageChanged(APage); };
    FShared.Alarmed = [this](TDevicePage& APage, const Snmp::TAlarm& AAlarm) { OnAlarm(APage, AAlarm); };
    // Pages added during LoadSettings are brought up to date once, now that the hooks exist.
    for (TDevicePage* page : Pages())
        PageChanged(*page);
    BuildMenu();
    new TMenuShortcuts(this);
    connect(FTabs, &QTabWidget::currentChanged, this, [this] { ShowTitle(); });
    connect(FTabs, &QTabWidget::tabCloseRequested, this, [this](int AIndex) { Guarded([&] { ClosePage(AIndex); }); });
    // Summary rows follow the tab order one to one, because AddPage appends both and ClosePage
    // removes the same index from both. A click therefore selects the matching tab.
    connect(FSummary, &QTableWidget::cellClicked, this, [this](int ARow) { FTabs->setCurrentIndex(ARow); });

    const QSize preferred(1320, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const TWindowPlacement placement = InitialPlacement(screen->availableGeometry(), preferred, minimumSizeHint());
        resize(placement.Geometry.size());
        move(placement.Geometry.topLeft());
        // FOpenMaximized comes from the first stored profile.
        if (placement.Maximized || FOpenMaximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        resize(preferred);
    }

    // Either the option or the caller's flag starts every page that has a host typed in.
    if (FShared.Options.AutoStart || AAutoStart) {
        // Runs once the window is shown and the event loop turns.
        QMetaObject::invokeMethod(
            this,
            [this] {
                for (TDevicePage* page : Pages())
                    if (!page->Panel().Input().Host.trimmed().isEmpty())
                        page->Guarded([page] { page->AutoStart(); });
            },
            Qt::QueuedConnection);
    }
}

// Settings are saved while all pages still exist. The hooks are cleared first so that pages being
// deleted do not call back into the window.
TfrmMain::~TfrmMain()
{
    SaveSettings();
    FShared.Changed = nullptr;
    FShared.Alarmed = nullptr;
    // The pages end their measurements before the shared part they refer to goes.
    for (TDevicePage* page : Pages())
        delete page;
}

// Every tab holds a TDevicePage, because AddPage is the only place in this file that adds tabs.
std::vector<TDevicePage*> TfrmMain::Pages() const
{
    std::vector<TDevicePage*> pages;
    for (int i = 0; i < FTabs->count(); ++i)
        pages.push_back(static_cast<TDevicePage*>(FTabs->widget(i)));
    return pages;
}

TDevicePage& TfrmMain::CurrentPage() const
{
    // This requires at least one tab.
    return *static_cast<TDevicePage*>(FTabs->currentWidget());
}

// The page takes the options before it gets its tab. The summary row count follows the tab count,
// so the new row sits at the same index as the new tab.
TDevicePage& TfrmMain::AddPage()
{
    auto* page = new TDevicePage(FShared, FTabs);
    page->ApplyOptions();
    FTabs->addTab(page, QStringLiteral("Neues Gerät"));
    FSummary->setRowCount(FTabs->count());
    FitSummary();
    PageChanged(*page);
    return *page;
}

// The last page is never closed, and neither is a page that declines to drop its history. After
// removal, the settings are saved so that the file holds one page fewer.
void TfrmMain::ClosePage(int AIndex)
{
    auto* page = static_cast<TDevicePage*>(FTabs->widget(AIndex));
    // widget() gives null for an invalid index, such as a currentIndex of -1.
    if (page == nullptr || FTabs->count() <= 1 || !page->MayDropHistory())
        return;
    FTabs->removeTab(AIndex);
    delete page;
    FSummary->removeRow(AIndex);
    FitSummary();
    SaveSettings();
}

void TfrmMain::FitSummary()
{
    // As high as its rows, up to six; more scroll. The last page is not closed.
    constexpr int kMostRowsShown = 6;
    // With a single page, the summary, the close buttons and the close action are all hidden or
    // disabled.
    const bool several = FTabs->count() > 1;
    FSummary->setVisible(several);
    FTabs->tabBar()->setTabsClosable(several);
    if (FActClosePage != nullptr)
        FActClosePage->setEnabled(several);
    const int rows = std::min(FSummary->rowCount(), kMostRowsShown);
    // The height is the header, plus the visible rows, plus the frame on both sides. For example,
    // 8 pages show 6 rows and the other two scroll.
    FSummary->setFixedHeight(FSummary->horizontalHeader()->sizeHint().height() +
                             rows * FSummary->verticalHeader()->defaultSectionSize() + 2 * FSummary->frameWidth());
}

// Copies a page's summary into its tab text, its tab colour and its summary row, then refreshes
// the title and the tray. A page that is not among the tabs is ignored.
void TfrmMain::PageChanged(TDevicePage& APage)
{
    const int index = FTabs->indexOf(&APage);
    if (index < 0)
        return;
    const TPageSummary summary = APage.Summary();
    const QString device = summary.Device.isEmpty() ? QStringLiteral("Neues Gerät") : summary.Device;
    FTabs->setTabText(index, device);
    // A silent device is coloured like an alarm.
    const bool alarm = summary.Alarm || summary.Silent;
    FTabs->tabBar()->setTabTextColor(index, alarm ? QColor::fromRgba(App::AlarmTextColor()) : QColor());
    // A negative WorstPct means there is no value yet, so the cell stays empty.
    const QString worst = summary.WorstPct < 0 ? QString()
                                               : QStringLiteral("%1 % (%2)")
                                                     .arg(Q(Util::FormatFixed(summary.WorstPct, 1)), summary.WorstPort);
    const QString cells[scCount] = {device, StateText(summary), worst, QString::number(summary.Errors)};
    for (int column = 0; column < scCount; ++column) {
        QTableWidgetItem* item = FSummary->item(index, column);
        // Cells are created the first time their row is filled.
        if (item == nullptr) {
            item = new QTableWidgetItem;
            FSummary->setItem(index, column, item);
        }
        item->setText(cells[column]);
        item->setToolTip(summary.Status);
        item->setForeground(alarm ? QBrush(QColor::fromRgba(App::AlarmTextColor())) : QBrush());
    }
    if (&APage == FTabs->currentWidget())
        ShowTitle();
    UpdateTray();
}

// Each alarm goes to the alarm list with the current time and to the desktop. The port is prefixed
// to the text when it is named.
void TfrmMain::OnAlarm(TDevicePage& APage, const Snmp::TAlarm& AAlarm)
{
    const QString device = APage.DeviceTitle();
    const QString port = Q(AAlarm.Port);
    const QString text = Q(AAlarm.Text);
    FAlarmList->Add(QDateTime::currentDateTime(), device, port, text);
    FNotifier->Notify(QStringLiteral("Tarnwell: ") + device, port.isEmpty() ? text : port + QStringLiteral(": ") + text);
}

// Reads the recorded alarms of the past seven days, at most TAlarmList::MaxRows, on a worker
// thread. They are handed to the alarm list on the UI thread only if the window still exists.
void TfrmMain::LoadRecordedAlarms()
{
    constexpr int64_t kWeekMs = 7 * 86'400'000LL;
    const QPointer<TfrmMain> self(this);
    QThreadPool::globalInstance()->start([self] {
        std::vector<History::TRecordedAlarm> alarms;
        try {
            if (const auto store = History::THistoryStore::OpenRecorded())
                alarms = store->Alarms(Util::NowUnixMs() - kWeekMs, TAlarmList::MaxRows);
        } catch (const std::exception&) {
            // An unreadable recording says so when the measurement records; the list starts empty.
        }
        PostToUiThread([self, alarms = std::move(alarms)] {
            if (TfrmMain* window = self.data())
                window->FAlarmList->AddRecorded(alarms);
        });
    });
}

// Without a system tray, FTray stays null, and every use of the tray in this file checks for that.
// The quit action sets FQuitting so that closeEvent closes instead of hiding to the tray.
void TfrmMain::BuildTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    FTray = new QSystemTrayIcon(this);
    auto* menu = new QMenu(this);
    const auto show = [this] {
        showNormal();
        raise();
        activateWindow();
    };
    menu->addAction(QStringLiteral("&Anzeigen"), this, show);
    menu->addAction(QStringLiteral("&Beenden"), this, [this] {
        FQuitting = true;
        close();
    });
    FTray->setContextMenu(menu);
    // A single click or a double click on the icon brings the window back.
    connect(FTray, &QSystemTrayIcon::activated, this, [show](QSystemTrayIcon::ActivationReason AReason) {
        if (AReason == QSystemTrayIcon::Trigger || AReason == QSystemTrayIcon::DoubleClick)
            show();
    });
    UpdateTray();
    FTray->show();
}

// Level 2 is set as soon as any page is in alarm or silent. Level 1 is set when a page's worst
// load reaches WarnPct; for example, 85 % against a WarnPct of 80 gives 1. The icon is redrawn
// only when the level changes, while the tooltip counts pages and alarmed pages every time.
void TfrmMain::UpdateTray()
{
    if (FTray == nullptr)
        return;
    int level = 0;
    int alarmed = 0;
    const std::vector<TDevicePage*> pages = Pages();
    for (const TDevicePage* page : pages) {
        const TPageSummary summary = page->Summary();
        if (summary.Alarm || summary.Silent) {
            level = 2;
            ++alarmed;
        } else if (summary.WorstPct >= FShared.Options.WarnPct) {
            level = std::max(level, 1);
        }
    }
    if (level != FTrayLevel) {
        FTrayLevel = level;
        FTray->setIcon(StateIcon(level));
    }
    FTray->setToolTip(alarmed == 0 ? QStringLiteral("Tarnwell – %1 Gerät(e), kein Alarm").arg(pages.size())
                                   : QStringLiteral("Tarnwell – %1 Gerät(e), %2 mit Alarm").arg(pages.size()).arg(alarmed));
}

// Shows the current page's device after the program title, or the program title alone when there
// is no device.
void TfrmMain::ShowTitle()
{
    if (FTabs->count() == 0)
        return;
    const QString device = CurrentPage().DeviceTitle();
    setWindowTitle(device.isEmpty() ? QString::fromLatin1(kProgramTitle)
                                    : QString::fromLatin1(kProgramTitle) + QStringLiteral(" – ") + device);
}

void TfrmMain::BuildMenu()
{
    // Wraps a menu action so that it runs under the current page's Guarded.
    const auto guard = [this](auto AAction) { return [this, AAction] { Guarded(AAction); }; };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
    file->addAction(QStringLiteral("&Neues Gerät"), QKeySequence(QStringLiteral("Ctrl+T")), this, guard([this] {
                        FTabs->setCurrentWidget(&AddPage());
                        CurrentPage().Panel().FocusField(TPanelField::Host);
                    }))
        ->setObjectName(QStringLiteral("ActNewPage"));
    // FActClosePage is kept so that FitSummary can enable it. It is still null while LoadSettings
    // adds pages, which FitSummary checks for.
    FActClosePage = file->addAction(QStringLiteral("Gerät sc&hließen"), QKeySequence(QStringLiteral("Ctrl+W")), this,
                                    guard([this] { ClosePage(FTabs->currentIndex()); }));
    FActClosePage->setObjectName(QStringLiteral("ActClosePage"));
    FActClosePage->setEnabled(FTabs->count() > 1);
    file->addSeparator();
    file->addAction(QStringLiteral("&CSV-Export..."), QKeySequence(QStringLiteral("Ctrl+S")), this,
                    guard([this] { CurrentPage().ExportCsv(); }));
    QAction* report = file->addAction(QStringLiteral("&Auswertung..."), QKeySequence(QStringLiteral("Ctrl+R")), this,
                                      guard([this] { CurrentPage().ShowReport(); }));
    report->setObjectName(QStringLiteral("ActReport"));
    file->addAction(QStringLiteral("&Diagramm speichern..."), this, guard([this] { CurrentPage().SaveChart(); }))
        ->setObjectName(QStringLiteral("ActSaveChart"));
    // Showing the alarm list does not go through the guard.
    file->addAction(QStringLiteral("A&larme..."), QKeySequence(QStringLiteral("Ctrl+L")), this, [this] {
            FAlarmList->show();
            FAlarmList->raise();
        })->setObjectName(QStringLiteral("ActAlarms"));
    file->addSeparator();
    file->addAction(QStringLiteral("&Beenden"), QKeySequence(QStringLiteral("Alt+F4")), this, [this] {
        FQuitting = true;
        close();
    });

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
        // FMiSkin is indexed by the skin's value. The clamp to 0..3 matches the four entries, and
        // ChangeSkin walks all of them.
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
                        FShared.Dialogs->ShowAbout(this, Q(FIniPath.string()), Q(InfoText()));
                    }));
    // The current skin's entry is checked, and its action must exist in FMiSkin.
    FMiSkin[static_cast<size_t>(App::CurrentSkin())]->setChecked(true);
}

// Delegates to the current page, so it needs a page to exist.
void TfrmMain::Guarded(const std::function<void()>& AAction)
{
    CurrentPage().Guarded(AAction);
}

// Hides to the tray instead of closing only when the option is set, the tray is visible, some page
// is measuring and no explicit quit is under way. The tip is shown only the first time. Otherwise
// every page is asked whether it may drop its history, and the first page that refuses is shown
// while the close is cancelled.
void TfrmMain::closeEvent(QCloseEvent* AEvent)
{
    // Closed to the tray, the measurements go on and their alarms still reach the desktop.
    const bool measuring = std::ranges::any_of(Pages(), [](const TDevicePage* APage) { return APage->Measuring(); });
    if (FShared.Options.CloseToTray && FTray != nullptr && FTray->isVisible() && measuring && !FQuitting) {
        hide();
        AEvent->ignore();
        // std::exchange returns the old value, so the tip appears once per run.
        if (!std::exchange(FToldInTray, true))
            FTray->showMessage(QStringLiteral("Tarnwell"),
                               QStringLiteral("Die Messung läuft im Hintergrund weiter. Beenden über das Symbol im "
                                              "Infobereich."));
        return;
    }
    // The quit request is reset here, so a quit that a page cancels does not make a later close
    // skip the tray.
    FQuitting = false;
    // A short look at a device is not worth a question.
    constexpr double kAskFromSeconds = 5 * 60;
    for (TDevicePage* page : Pages()) {
        bool mayClose = false;
        // If the call does not finish, mayClose stays false and the close is cancelled.
        page->Guarded([&] { mayClose = page->MayDropHistory(kAskFromSeconds); });
        if (!mayClose) {
            FTabs->setCurrentWidget(page);
            AEvent->ignore();
            return;
        }
    }
    FAlarmList->close();
    QMainWindow::closeEvent(AEvent);
}

// The skin is applied only when it changes, and the options always take the skin that is actually
// current. Pages are repainted and the summaries refreshed because their alarm colours come from
// the skin.
void TfrmMain::ChangeSkin(App::TAppSkin ASkin)
{
    if (ASkin != App::CurrentSkin())
        App::ApplySkin(ASkin);
    FShared.Options.Skin = App::CurrentSkin();
    for (size_t i = 0; i < FMiSkin.size(); ++i)
        FMiSkin[i]->setChecked(i == static_cast<size_t>(App::CurrentSkin()));
    for (TDevicePage* page : Pages())
        page->Repaint();
    for (TDevicePage* page : Pages())
        PageChanged(*page);
}

// The dialog edits a copy of the options, so a cancel leaves everything unchanged. When confirmed,
// the options reach every page, then the skin is applied and the settings are saved.
void TfrmMain::EditSettings()
{
    App::TAppOptions edited = FShared.Options;
    edited.Skin = App::CurrentSkin();
    if (!FShared.Dialogs->EditOptions(this, edited, Q(FIniPath.string())))
        return;
    FShared.Options = edited;
    for (TDevicePage* page : Pages())
        page->ApplyOptions();
    ChangeSkin(FShared.Options.Skin);
    SaveSettings();
    const bool measuring = std::ranges::any_of(Pages(), [](const TDevicePage* APage) { return APage->Measuring(); });
    CurrentPage().SetMessage(measuring ? QStringLiteral("Einstellungen gespeichert. Verbindungswerte gelten ab dem "
                                                        "nächsten Start der Messung.")
                                       : QStringLiteral("Einstellungen gespeichert."));
}

void TfrmMain::OpenIniFile()
{
    // The settings are saved first so that the opened file shows the current state.
    SaveSettings();
    if (!FShared.Dialogs->OpenFile(Q(FIniPath.string())))
        FShared.Dialogs->ShowMessage(
            this,
            QStringLiteral("Die Einstellungsdatei konnte nicht geöffnet werden: Es ist kein Programm zum "
                           "Öffnen eingerichtet. Sie lässt sich mit jedem Texteditor bearbeiten:\r\n\r\n") +
                Q(FIniPath.string()),
            TMessageKind::Warning);
}

// Reads the settings file again, treating an empty path or an unreadable file as an empty file.
// One page is added per stored profile, and the window-wide values come from profile 0.
// FPagesInFile remembers the stored page count for SaveSettings.
void TfrmMain::LoadSettings()
{
    App::TIniFile ini;
    try {
        if (!FIniPath.empty() && std::filesystem::exists(FIniPath))
            ini = App::TIniFile::LoadFromFile(FIniPath);
    } catch (const std::exception&) {
    }
    const App::TPages pages = App::ReadPages(ini);
    FPagesInFile = pages.Count;
    for (int32_t number = 0; number < pages.Count; ++number) {
        App::TPanelSettings settings;
        settings.Load(ini, number);
        if (number == 0) {
            FShared.ExportFolder = settings.ExportFolder;
            FShared.IntervalHinted = settings.IntervalHinted;
            FOpenMaximized = settings.Maximized;
        }
        AddPage().LoadSettings(settings);
    }
    FTabs->setCurrentIndex(pages.Current);
}

void TfrmMain::SaveSettings()
{
    if (FIniPath.empty())
        return;
    // A settings file that cannot be written must not stop the program: failures are dropped.
    // Another window may write it too: under the lock beside it, what that window saved is
    // read first, and the profiles are merged rather than overwritten. The pages merge in turn,
    // each adding its own changes, and all take the result.
    QLockFile lock(QString::fromStdString(FIniPath.string() + ".lock"));
    // The result of the lock is not checked, so after 2000 ms the save goes on without the lock.
    lock.tryLock(kSettingsLockMs);
    try {
        App::TIniFile ini = App::TIniFile::LoadFromFile(FIniPath);
        App::TPanelSettings inFile;
        inFile.Load(ini);
        // Another window may have told other devices meanwhile.
        FShared.IntervalHinted.insert(inFile.IntervalHinted.begin(), inFile.IntervalHinted.end());
        App::TSavedDevices devices = inFile.Devices;
        const std::vector<TDevicePage*> pages = Pages();
        // The current page's password choice is applied to every page.
        const bool savePasswords = CurrentPage().Panel().SavePasswords();
        for (size_t number = 0; number < pages.size(); ++number) {
            // Each page merges the device list accumulated so far and stores its own result, which
            // becomes the list merged by the next page.
            pages[number]->Panel().MergeDevices(devices);
            pages[number]->Panel().SetSavePasswords(savePasswords);
            App::TPanelSettings settings;
            pages[number]->StoreSettings(settings);
            devices = settings.Devices;
            settings.ExportFolder = FShared.ExportFolder;
            // The same window-wide values are written into every page's section.
            settings.Maximized = (windowState() & Qt::WindowMaximized) != 0;
            settings.IntervalHinted = FShared.IntervalHinted;
            settings.Save(ini, static_cast<int32_t>(number));
        }
        // After the chain, every page merges the final list, so all pages hold the same devices.
        for (TDevicePage* page : pages)
            page->Panel().MergeDevices(devices);
        const auto count = static_cast<int32_t>(pages.size());
        // SavePages gets the larger of the count remembered from loading and the count now stored.
        // For example, with 3 loaded, 4 in the file and 2 open pages, it gets 4.
        App::SavePages(ini, {count, FTabs->currentIndex()}, std::max(FPagesInFile, App::ReadPages(ini).Count));
        // The count just saved becomes the baseline for the next save.
        FPagesInFile = count;
        FShared.Options.Save(ini);
        ini.SaveToFile(FIniPath);
    } catch (const std::exception&) {
    }
}

} // namespace Ui
