// The main window: start-up, layout, menu, enabling rules and the settings file.
#include "ui/main_form.h"

#include "app/ini_file.h"
#include "app/secure_store.h"
#include "app/theme/app_theme.h"
#include "app/user_paths.h"
#include "monitor/port_info.h"
#include "ui/elided_label.h"
#include "ui/port_table_model.h"
#include "ui/qt_text.h"
#include "ui/traffic_chart.h"
#include "ui/utilisation_delegate.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace Ui {

namespace {

TfrmMain* gMainWindow = nullptr;

constexpr int kBarHeight = 38;

// Places the controls of one bar from left to right, each after its own left margin.
class TBar {
public:
    explicit TBar(QWidget* AParent) : FWidget(new QWidget(AParent)), FLayout(new QHBoxLayout(FWidget))
    {
        FWidget->setFixedHeight(kBarHeight);
        FLayout->setContentsMargins(4, 5, 6, 5);
        FLayout->setSpacing(0);
    }

    QWidget* Widget() const { return FWidget; }

    // AFitText: the widths suit a compact font; a larger desktop font widens a caption to its text.
    template <typename TControl>
    TControl* Add(TControl* AControl, int AWidth, int ALeftMargin, const char* AName = nullptr, bool AFitText = false)
    {
        FLayout->addSpacing(ALeftMargin);
        if (AWidth > 0)
            AControl->setFixedWidth(AFitText ? std::max(AWidth, AControl->sizeHint().width()) : AWidth);
        if (AName != nullptr)
            AControl->setObjectName(QString::fromLatin1(AName));
        FLayout->addWidget(AControl, AWidth > 0 ? 0 : 1);
        return AControl;
    }

    QLabel* Label(const QString& AText, int AWidth)
    {
        auto* label = new QLabel(AText, FWidget);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setWordWrap(false);
        return Add(label, AWidth, 10, nullptr, true);
    }

    QLineEdit* Edit(const QString& APrompt, int AWidth, const char* AName)
    {
        auto* edit = new QLineEdit(FWidget);
        edit->setPlaceholderText(APrompt);
        return Add(edit, AWidth, 4, AName);
    }

    QComboBox* Combo(const QStringList& AItems, int ASelected, int AWidth, const char* AName)
    {
        auto* combo = new QComboBox(FWidget);
        combo->addItems(AItems);
        combo->setCurrentIndex(ASelected);
        return Add(combo, AWidth, 4, AName);
    }

    QPushButton* Button(const QString& AText, int AWidth, const char* AName, int ALeftMargin = 6)
    {
        return Add(new QPushButton(AText, FWidget), AWidth, ALeftMargin, AName, true);
    }

    QCheckBox* Check(const QString& AText, int AWidth, const char* AName)
    {
        return Add(new QCheckBox(AText, FWidget), AWidth, 10, AName, true);
    }

    void Stretch() { FLayout->addStretch(1); }

private:
    QWidget* FWidget;
    QHBoxLayout* FLayout;
};

QStringList ProtocolItems(const std::array<const char*, 7>& ANames)
{
    QStringList items;
    for (const char* name : ANames)
        items << QString::fromUtf8(name);
    return items;
}

} // namespace

TfrmMain* MainWindow()
{
    return gMainWindow;
}

TfrmMain::TfrmMain(std::shared_ptr<IDialogs> ADialogs, bool AAutoStart) : FDialogs(std::move(ADialogs))
{
    gMainWindow = this;
    setWindowTitle(QStringLiteral("Tarnwell"));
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
    LoadSettings();
    UpdateSortHeaders();
    UpdateControls();
    SetStatus(QStringLiteral("Bereit. Host und Community eingeben, dann \"Interfaces laden\" oder \"Start\"."));

    resize(1320, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    if ((FOptions.AutoStart || AAutoStart) && !FEdtHost->text().trimmed().isEmpty()) {
        // Runs once the window is shown and the event loop turns.
        QMetaObject::invokeMethod(
            this,
            [] {
                if (TfrmMain* window = MainWindow())
                    window->Guarded([window] { window->StartPolling(); });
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
    FVisible.clear();
    FPorts.clear();
}

void TfrmMain::BuildLayout()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    TBar connection(central);
    connection.Label(QStringLiteral("Host/IP:"), 64);
    FEdtHost = connection.Edit(QStringLiteral("z.B. 192.168.1.1"), 140, "FEdtHost");
    FLblCommunity = connection.Label(QStringLiteral("Community:"), 88);
    FLblCommunity->setObjectName(QStringLiteral("FLblCommunity"));
    FLblCommunity->setGraphicsEffect(new QGraphicsOpacityEffect(FLblCommunity));
    FEdtCommunity = connection.Edit(QStringLiteral("public"), 110, "FEdtCommunity");
    connection.Label(QStringLiteral("Version:"), 64);
    FCbVersion = connection.Combo({QStringLiteral("v1"), QStringLiteral("v2c"), QStringLiteral("v3")}, 1, 65,
                                  "FCbVersion");
    connection.Label(QStringLiteral("Port:"), 42);
    FEdtPort = connection.Edit(QStringLiteral("161"), 55, "FEdtPort");
    FEdtPort->setText(QStringLiteral("161"));
    FEdtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), FEdtPort));
    connection.Label(QStringLiteral("Intervall:"), 72);
    QStringList intervals;
    for (const int32_t seconds : IntervalSeconds)
        intervals << QString::number(seconds) + QStringLiteral(" s");
    FCbInterval = connection.Combo(intervals, 2, 70, "FCbInterval");
    FBtnLoad = connection.Button(QStringLiteral("Interfaces laden"), 120, "FBtnLoad", 16);
    FBtnStart = connection.Button(QStringLiteral("Start"), 80, "FBtnStart");
    FBtnStop = connection.Button(QStringLiteral("Stop"), 80, "FBtnStop");
    FBtnExport = connection.Button(QStringLiteral("CSV-Export"), 100, "FBtnExport");
    connection.Stretch();

    TBar v3(central);
    FBarV3 = v3.Widget();
    FBarV3->setObjectName(QStringLiteral("FBarV3"));
    v3.Label(QStringLiteral("v3-Benutzer:"), 90);
    FEdtUser = v3.Edit(QStringLiteral("Benutzername"), 110, "FEdtUser");
    v3.Label(QStringLiteral("Auth:"), 42);
    FCbAuth = v3.Combo(ProtocolItems(Snmp::AuthProtocolNames), 2, 85, "FCbAuth");
    v3.Label(QStringLiteral("Passwort:"), 70);
    FEdtAuthPwd = v3.Edit(QStringLiteral("Auth-Passwort"), 110, "FEdtAuthPwd");
    FEdtAuthPwd->setEchoMode(QLineEdit::Password);
    v3.Label(QStringLiteral("Priv:"), 40);
    FCbPriv = v3.Combo(ProtocolItems(Snmp::PrivProtocolNames), 2, 135, "FCbPriv");
    v3.Label(QStringLiteral("Passwort:"), 70);
    FEdtPrivPwd = v3.Edit(QStringLiteral("Privacy-Passwort"), 110, "FEdtPrivPwd");
    FEdtPrivPwd->setEchoMode(QLineEdit::Password);
    v3.Label(QStringLiteral("Kontext:"), 62);
    FEdtContext = v3.Edit(QStringLiteral("optional"), 80, "FEdtContext");
    FChkSavePwd = v3.Check(QStringLiteral("Passwörter speichern"), 175, "FChkSavePwd");
    FChkSavePwd->setToolTip(
        QStringLiteral("Passwörter verschlüsselt (an Ihr Benutzerkonto gebunden) in der INI-Datei speichern"));
    FChkSavePwd->setEnabled(App::ProtectionAvailable());
    v3.Stretch();

    TBar view(central);
    FChkOnlyUp = view.Check(QStringLiteral("nur aktive Ports (up)"), 190, "FChkOnlyUp");
    view.Label(QStringLiteral("Filter:"), 48);
    FEdtFilter = view.Edit(QStringLiteral("Name, Beschreibung, IP, Index ..."), 200, "FEdtFilter");
    FChkScaleSpeed = view.Check(QStringLiteral("Diagramm-Skala = Portgeschwindigkeit"), 300, "FChkScaleSpeed");
    FBtnReset = view.Button(QStringLiteral("Statistik zurücksetzen"), 175, "FBtnReset");
    FBtnRename = view.Button(QStringLiteral("Beschreibung ändern ..."), 185, "FBtnRename");
    FBtnRename->setToolTip(
        QStringLiteral("ifAlias des ausgewählten Interfaces per SNMP SET ändern (auch per Doppelklick)"));
    FLblDevice = view.Add(new TElidedLabel(view.Widget()), 0, 14, "FLblDevice");

    FModel = new TPortTableModel(this);
    FGrid = new QTableView(central);
    FGrid->setObjectName(QStringLiteral("FGrid"));
    FGrid->setModel(FModel);
    FDelegate = new TUtilisationDelegate(FGrid);
    FGrid->setItemDelegate(FDelegate);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setTabKeyNavigation(false);
    FGrid->setAlternatingRowColors(false);
    FGrid->setShowGrid(true);
    FGrid->setWordWrap(false);
    FGrid->verticalHeader()->setVisible(false);
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 8);
    FGrid->horizontalHeader()->setSectionsClickable(true);
    FGrid->horizontalHeader()->setSectionsMovable(false);
    FGrid->horizontalHeader()->setHighlightSections(false);
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int i = 0; i < ColumnCount; ++i)
        FGrid->setColumnWidth(i, ColumnWidth(i));

    FChart = new TTrafficChart(central);
    FChart->setObjectName(QStringLiteral("FChart"));
    FChart->setMinimumHeight(120);

    auto* gridBox = new QWidget(central);
    auto* gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(4, 0, 4, 0);
    gridLayout->addWidget(FGrid);
    auto* splitter = new QSplitter(Qt::Vertical, central);
    splitter->setHandleWidth(6);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(gridBox);
    splitter->addWidget(FChart);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({10000, 270});

    auto* statusBar = new QWidget(central);
    statusBar->setFixedHeight(26);
    auto* statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(8, 0, 0, 0);
    FLblStatus = new TElidedLabel(statusBar);
    FLblStatus->setObjectName(QStringLiteral("FLblStatus"));
    statusLayout->addWidget(FLblStatus);

    column->addWidget(connection.Widget());
    column->addWidget(FBarV3);
    column->addWidget(view.Widget());
    column->addWidget(splitter, 1);
    column->addWidget(statusBar);
    setCentralWidget(central);

    const auto guard = [this](auto AAction) { return [this, AAction] { Guarded(AAction); }; };
    connect(FCbVersion, &QComboBox::currentIndexChanged, this, guard([this] { UpdateControls(); }));
    connect(FCbAuth, &QComboBox::currentIndexChanged, this, guard([this] { UpdateControls(); }));
    connect(FCbPriv, &QComboBox::currentIndexChanged, this, guard([this] { UpdateControls(); }));
    connect(FBtnLoad, &QPushButton::clicked, this, guard([this] { LoadInterfaces(false); }));
    connect(FBtnStart, &QPushButton::clicked, this, guard([this] { StartPolling(); }));
    connect(FBtnStop, &QPushButton::clicked, this, guard([this] {
                StopPolling();
                SetStatus(QStringLiteral("Messung gestoppt."));
            }));
    connect(FBtnExport, &QPushButton::clicked, this, guard([this] { ExportCsv(); }));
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
}

void TfrmMain::BuildMenu()
{
    const auto guard = [this](auto AAction) { return [this, AAction] { Guarded(AAction); }; };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
    file->addAction(QStringLiteral("&CSV-Export..."), QKeySequence(QStringLiteral("Ctrl+S")), this,
                    guard([this] { ExportCsv(); }));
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
        ShowMessage(Q(e.what()));
    } catch (...) {
        ShowMessage(QStringLiteral("Unbekannter Fehler"));
    }
}

void TfrmMain::ShowMessage(const QString& AText)
{
    FDialogs->ShowMessage(this, AText);
}

void TfrmMain::SetStatus(const QString& AText)
{
    FLblStatus->setText(AText);
}

void TfrmMain::ApplyOptions()
{
    Snmp::SetHistoryLimit(FOptions.HistorySize);
    FDelegate->SetThresholds(FOptions.WarnPct, FOptions.AlarmPct);
}

void TfrmMain::ChangeSkin(App::TAppSkin ASkin)
{
    if (ASkin != App::CurrentSkin())
        App::ApplySkin(ASkin);
    FOptions.Skin = App::CurrentSkin();
    for (size_t i = 0; i < FMiSkin.size(); ++i)
        FMiSkin[i]->setChecked(i == static_cast<size_t>(App::CurrentSkin()));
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
    SetStatus(FPollThread ? QStringLiteral("Einstellungen gespeichert. Verbindungswerte gelten ab dem nächsten Start "
                                           "der Messung.")
                          : QStringLiteral("Einstellungen gespeichert."));
}

void TfrmMain::OpenIniFile()
{
    SaveSettings();
    FDialogs->OpenFile(Q(FIniPath.string()));
}

TConnectionInput TfrmMain::PanelInput() const
{
    TConnectionInput input;
    input.Host = FEdtHost->text();
    input.Community = FEdtCommunity->text();
    input.VersionIndex = FCbVersion->currentIndex();
    input.Port = FEdtPort->text();
    input.User = FEdtUser->text();
    input.AuthIndex = FCbAuth->currentIndex();
    input.AuthPassword = FEdtAuthPwd->text();
    input.PrivIndex = FCbPriv->currentIndex();
    input.PrivPassword = FEdtPrivPwd->text();
    input.Context = FEdtContext->text();
    return input;
}

bool TfrmMain::ReadSettings(Snmp::TSnmpSettings& ASettings)
{
    const TSettingsCheck check = Ui::ReadSettings(PanelInput(), FOptions, ASettings);
    if (check.Field == TPanelField::None)
        return true;
    ShowMessage(check.Message);
    QLineEdit* const focus[] = {nullptr, FEdtHost, FEdtUser, FEdtAuthPwd, FEdtPrivPwd};
    if (QLineEdit* edit = focus[static_cast<size_t>(check.Field)])
        edit->setFocus();
    return false;
}

void TfrmMain::UpdateControls()
{
    const bool idle = FPollThread == nullptr;
    const bool v3 = FCbVersion->currentIndex() == 2;
    const bool auth = FCbAuth->currentIndex() != 0;
    const bool priv = FCbPriv->currentIndex() != 0;
    const bool ports = !FPorts.empty();
    FBtnLoad->setEnabled(!FLoading);
    FBtnStart->setEnabled(!FLoading && idle);
    FBtnStop->setEnabled(!idle);
    FBtnExport->setEnabled(ports);
    FBtnReset->setEnabled(ports);
    FBtnRename->setEnabled(ports && !FLoading && !FRenaming);
    for (QWidget* control : std::initializer_list<QWidget*>{FEdtHost, FCbVersion, FEdtPort, FCbInterval, FEdtUser,
                                                             FCbAuth, FEdtContext})
        control->setEnabled(idle);
    FEdtCommunity->setEnabled(idle && !v3);
    FEdtAuthPwd->setEnabled(idle && auth);
    FCbPriv->setEnabled(idle && auth);
    FEdtPrivPwd->setEnabled(idle && auth && priv);
    static_cast<QGraphicsOpacityEffect*>(FLblCommunity->graphicsEffect())->setOpacity(v3 ? 0.4 : 1.0);
    FBarV3->setFixedHeight(v3 ? kBarHeight : 0);
}

void TfrmMain::LoadSettings()
{
    if (FIniPath.empty() || !std::filesystem::exists(FIniPath))
        return;
    App::TIniFile ini;
    try {
        ini = App::TIniFile::LoadFromFile(FIniPath);
    } catch (const std::exception&) {
        return;
    }
    const auto text = [&](const char* ASection, const char* AKey, const char* ADefault) {
        return Q(ini.ReadString(ASection, AKey, ADefault));
    };
    const auto index = [&](const char* ASection, const char* AKey, int ADefault, int AMax) {
        return std::clamp(ini.ReadInteger(ASection, AKey, ADefault), 0, AMax);
    };
    FEdtHost->setText(text("SNMP", "Host", ""));
    FEdtCommunity->setText(text("SNMP", "Community", "public"));
    FCbVersion->setCurrentIndex(index("SNMP", "Version", 1, 2));
    FEdtUser->setText(text("SNMPv3", "User", ""));
    FCbAuth->setCurrentIndex(index("SNMPv3", "AuthProtocol", 2, 6));
    FCbPriv->setCurrentIndex(index("SNMPv3", "PrivProtocol", 2, 6));
    FEdtContext->setText(text("SNMPv3", "Context", ""));
    FChkSavePwd->setChecked(ini.ReadBool("SNMPv3", "SavePasswords", false) && App::ProtectionAvailable());
    if (FChkSavePwd->isChecked()) {
        FEdtAuthPwd->setText(Q(App::UnprotectString(ini.ReadString("SNMPv3", "AuthPassword", ""))));
        FEdtPrivPwd->setText(Q(App::UnprotectString(ini.ReadString("SNMPv3", "PrivPassword", ""))));
    }
    FEdtPort->setText(QString::number(ini.ReadInteger("SNMP", "Port", 161)));
    FCbInterval->setCurrentIndex(index("SNMP", "Interval", 2, 5));
    FChkOnlyUp->setChecked(ini.ReadBool("View", "OnlyUp", false));
    FChkScaleSpeed->setChecked(ini.ReadBool("View", "ScaleSpeed", false));
}

void TfrmMain::SaveSettings()
{
    if (FIniPath.empty())
        return;
    // A settings file that cannot be written must not stop the program: failures are dropped.
    try {
        App::TIniFile ini = App::TIniFile::LoadFromFile(FIniPath);
        ini.WriteString("SNMP", "Host", Std(FEdtHost->text()));
        ini.WriteString("SNMP", "Community", Std(FEdtCommunity->text()));
        ini.WriteInteger("SNMP", "Version", FCbVersion->currentIndex());
        ini.WriteString("SNMPv3", "User", Std(FEdtUser->text()));
        ini.WriteInteger("SNMPv3", "AuthProtocol", FCbAuth->currentIndex());
        ini.WriteInteger("SNMPv3", "PrivProtocol", FCbPriv->currentIndex());
        ini.WriteString("SNMPv3", "Context", Std(FEdtContext->text()));
        ini.WriteBool("SNMPv3", "SavePasswords", FChkSavePwd->isChecked());
        if (FChkSavePwd->isChecked()) {
            ini.WriteString("SNMPv3", "AuthPassword", App::ProtectString(Std(FEdtAuthPwd->text())));
            ini.WriteString("SNMPv3", "PrivPassword", App::ProtectString(Std(FEdtPrivPwd->text())));
        } else {
            ini.DeleteKey("SNMPv3", "AuthPassword");
            ini.DeleteKey("SNMPv3", "PrivPassword");
        }
        bool ok = false;
        const int port = FEdtPort->text().toInt(&ok);
        ini.WriteInteger("SNMP", "Port", ok ? port : 161);
        ini.WriteInteger("SNMP", "Interval", FCbInterval->currentIndex());
        ini.WriteBool("View", "OnlyUp", FChkOnlyUp->isChecked());
        ini.WriteBool("View", "ScaleSpeed", FChkScaleSpeed->isChecked());
        FOptions.Save(ini);
        ini.SaveToFile(FIniPath);
    } catch (const std::exception&) {
    }
}

std::string TfrmMain::InfoText() const
{
    std::string text = "Gerät         : " + Std(FEdtHost->text().trimmed()) + ":" + Std(FEdtPort->text()) + "\r\n";
    const int version = FCbVersion->currentIndex();
    if (version == 0 || version == 1) {
        text += "SNMP          : " + Std(FCbVersion->currentText()) + ", Community " +
                std::string(static_cast<size_t>(FEdtCommunity->text().size()), '*') + "\r\n";
    } else if (version == 2) {
        const QString context = FEdtContext->text().trimmed();
        text += "SNMP          : v3, Benutzer " + Std(FEdtUser->text()) + ", Auth " +
                Snmp::AuthProtocolNames[static_cast<size_t>(std::max(0, FCbAuth->currentIndex()))] + ", Priv " +
                Snmp::PrivProtocolNames[static_cast<size_t>(std::max(0, FCbPriv->currentIndex()))] +
                (context.isEmpty() ? std::string() : ", Kontext " + Std(context)) + "\r\n";
    }
    if (!FLblDevice->text().isEmpty())
        text += "Geräteinfo    : " + Std(FLblDevice->text()) + "\r\n";
    const auto up = std::count_if(FPorts.begin(), FPorts.end(), [](const Snmp::TPortInfo& p) { return p.IsUp(); });
    text += "Interfaces    : " + std::to_string(FPorts.size()) + " geladen, " + std::to_string(up) + " up\r\n";
    text += FPollThread ? "Messung       : läuft, Intervall " + Std(FCbInterval->currentText()) + "\r\n"
                        : std::string("Messung       : gestoppt\r\n");
    text += "Optionen      : Timeout " + std::to_string(FOptions.TimeoutMs) + " ms, " +
            std::to_string(FOptions.Retries) + " Wiederholung(en), GETBULK " + std::to_string(FOptions.MaxRepetitions) +
            ", Verlauf " + std::to_string(FOptions.HistorySize) + " Punkte\r\n";
    return text;
}

} // namespace Ui
