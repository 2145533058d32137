/*
 * Provides the connection bar and the v3 bar and turns their fields into SNMP settings. Input
 * reads the raw fields, SavedDevice and ReadSettings convert and check them, and ConnectionKey
 * reduces settings to a key for comparison. The panel keeps the device profiles in FDevices, plus
 * FDevicesRead, the list as last read, for merging with the file. FV3Owner records which host and
 * port the shown v3 fields came from, so DeviceChanged can replace or clear them on another device
 * and keep fields the user typed.
 */
#include "ui/connection_panel.h"

#include "app/device_conversions.h"
#include "app/secure_store.h"
#include "snmp/address.h"
#include "ui/bar_layout.h"
#include "ui/profile_combo.h"
#include "ui/protocol_captions.h"
#include "ui/qt_text.h"
#include "util/text_format.h"
#include "util/text_util.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <optional>

namespace Ui {

namespace {

// An entry of the host drop-down: the profile's name with the device, the host left out when it
// is the name.
QString ProfileCaption(const App::TDeviceProfile& AProfile)
{
    const App::TSavedDevice& device = AProfile.Device;
    // The version caption and the port always appear in parentheses after the name.
    const QString details = QStringLiteral("%1, Port %2").arg(VersionCaption(device.Version)).arg(device.Port);
    // When SameTextAscii reports the name and host equal, the host is not repeated.
    if (Util::SameTextAscii(AProfile.Name, device.Host))
        return QStringLiteral("%1  (%2)").arg(Q(AProfile.Name), details);
    return QStringLiteral("%1  (%2, %3)").arg(Q(AProfile.Name), Q(device.Host), details);
}

} // namespace

// Copies the fields as typed, without trimming; the port goes through PortFromText.
App::TSavedDevice SavedDevice(const TConnectionInput& AInput)
{
    App::TSavedDevice device;
    device.Host = Std(AInput.Host);
    device.Port = App::PortFromText(Std(AInput.Port));
    device.Version = AInput.Version;
    device.Community = Std(AInput.Community);
    device.User = Std(AInput.User);
    device.Context = Std(AInput.Context);
    device.AuthProtocol = AInput.AuthProtocol;
    device.PrivProtocol = AInput.PrivProtocol;
    device.AuthPassword = Std(AInput.AuthPassword);
    device.PrivPassword = Std(AInput.PrivPassword);
    return device;
}

namespace {

// The host of "HOST:PORT" or "[ADDR]:PORT" whose port is not a number; nullopt for any other
// text: the text with a number in place of its port is split as a host with a port.
std::optional<std::string> HostBeforeABadPort(const std::string& AText)
{
    // Only the last colon counts, so the part after it is taken as the supposed port.
    const size_t colon = AText.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    // Replaces the port with 1 and asks SplitHostPort whether the rest is a host with a port: for
    // router:snmp the probe is router:1, which yields the host router.
    const Snmp::THostPortText probe = Snmp::SplitHostPort(AText.substr(0, colon) + ":1");
    return probe.Port ? std::optional<std::string>(probe.Host) : std::nullopt;
}

} // namespace

TSettingsCheck ReadSettings(const TConnectionInput& AInput, const App::TAppOptions& AOptions,
                            Snmp::TSnmpSettings& ASettings)
{
    // Starts from the raw fields, then overrides host, port, user and context with their cleaned
    // forms.
    App::TSavedDevice device = SavedDevice(AInput);
    // Blanks around the host field's text do not count.
    const Snmp::THostPortText typed = Snmp::SplitHostPort(Std(AInput.Host.trimmed()));
    device.Host = typed.Host;
    // A port typed into the host field takes precedence over the port field.
    if (typed.Port)
        device.Port = App::PortFromText(*typed.Port);
    else if (const std::optional<std::string> host = HostBeforeABadPort(typed.Host)) {
        // "router:snmp" is a port that is no number, not a host of that name.
        device.Host = *host;
        // The port that is no number becomes 0 instead of the port field's value.
        device.Port = 0;
    }
    device.User = Std(AInput.User.trimmed());
    device.Context = Std(AInput.Context.trimmed());
    const Snmp::TSnmpSettings s = App::ConnectionSettings(device, AOptions);
    // ASettings is filled before any check, so the caller receives the settings even when a
    // problem is returned.
    ASettings = s;

    // An empty host is reported before the general check, with its own message.
    if (s.Host.empty())
        return {TPanelField::Host, QStringLiteral("Bitte Host bzw. IP-Adresse des Geräts eingeben.")};
    const Snmp::TSettingsProblem problem = Snmp::CheckSettings(s);
    if (!problem)
        return {};
    // The options are clamped into ranges that the check accepts, so only the panel's own
    // fields can be at fault.
    using Snmp::TSettingsField;
    const std::map<TSettingsField, TPanelField> fields = {
        {TSettingsField::User, TPanelField::User},
        {TSettingsField::AuthProtocol, TPanelField::AuthProtocol},
        {TSettingsField::AuthPassword, TPanelField::AuthPassword},
        {TSettingsField::PrivPassword, TPanelField::PrivPassword},
    };
    const auto field = fields.find(problem.Field);
    // A problem of any field not in the map is routed to the port field.
    return {field != fields.end() ? field->second : TPanelField::Port, Q(problem.Message)};
}

// Builds comparison text from the lower-cased host, the port and the version, then for v3 the
// user, protocols, passwords and context, otherwise the community. Settings that differ only in
// the host's letter case give the same key.
std::string ConnectionKey(const Snmp::TSnmpSettings& ASettings)
{
    std::string key = Util::Format("%s|%d|%d", Util::AsciiLower(ASettings.Host).c_str(), ASettings.Port,
                                   static_cast<int>(ASettings.Version));
    if (ASettings.Version == Snmp::TSnmpVersion::snmpV3)
        return key + Util::Format("|%s|%d|%s|%d|%s|%s", ASettings.UserName.c_str(),
                                  static_cast<int>(ASettings.AuthProtocol), ASettings.AuthPassword.c_str(),
                                  static_cast<int>(ASettings.PrivProtocol), ASettings.PrivPassword.c_str(),
                                  ASettings.ContextName.c_str());
    return key + "|" + ASettings.Community;
}

int32_t IntervalMs(int AItemIndex)
{
    // Indices outside 0 to 5 are clamped, so -1 from an empty choice gives the first interval;
    // multiplying the seconds by 1000 gives milliseconds.
    return IntervalSeconds[static_cast<size_t>(std::clamp(AItemIndex, 0, 5))] * 1000;
}

TConnectionPanel::TConnectionPanel(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FConnectionPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Mnemonics: none of the menu's D, E and H, and no letter twice.
    TBar connection(this);
    connection.Label(QStringLiteral("Host/&IP:"), 64);
    FCbHost = connection.Add(new TProfileCombo(connection.Widget()),
                             {.LeftMargin = 4, .Width = 160, .MinWidth = 120}, "FCbHost");
    FCbHost->setToolTip(QStringLiteral("Host bzw. IP-Adresse; die Liste enthält die Geräteprofile. In der offenen "
                                       "Liste: Rechtsklick, F2 oder Entf zum Umbenennen oder Löschen"));
    // Editable so any host can be typed; NoInsert keeps typed hosts out of the list, which only
    // FillHostList fills.
    FCbHost->setEditable(true);
    FCbHost->setInsertPolicy(QComboBox::NoInsert);
    // Completing inline would turn a typed 10.0.0.1 into a saved 10.0.0.12.
    FCbHost->setCompleter(nullptr);
    // The combo's own line edit serves as the host field, so typed text and chosen profiles share
    // one edit.
    FEdtHost = FCbHost->lineEdit();
    FEdtHost->setObjectName(QStringLiteral("FEdtHost"));
    FEdtHost->setPlaceholderText(QStringLiteral("z.B. 192.168.1.1"));
    FLblCommunity = connection.Label(QStringLiteral("Co&mmunity:"), 88);
    FLblCommunity->setObjectName(QStringLiteral("FLblCommunity"));
    // The opacity effect lets UpdateControls dim the caption under v3; UpdateControls casts the
    // effect back and relies on it being set here.
    FLblCommunity->setGraphicsEffect(new QGraphicsOpacityEffect(FLblCommunity));
    // The default community is only a placeholder; the field starts empty.
    FEdtCommunity = connection.Edit(QString::fromLatin1(Snmp::DefaultCommunity), 110, "FEdtCommunity");
    connection.Label(QStringLiteral("&Version:"), 64);
    QStringList versions;
    for (const auto version : {Snmp::TSnmpVersion::snmpV1, Snmp::TSnmpVersion::snmpV2c, Snmp::TSnmpVersion::snmpV3})
        versions << VersionCaption(version);
    FCbVersion = connection.Combo(versions, 1, 65, "FCbVersion");
    connection.Label(QStringLiteral("&Port:"), 42);
    const QString defaultPort = QString::number(Snmp::DefaultPort);
    // Five digits must stay readable.
    FEdtPort = connection.Edit(defaultPort, 55, "FEdtPort", 55);
    // Unlike the other fields, the port starts filled in with the default port.
    FEdtPort->setText(defaultPort);
    // Only digits can be typed, though the field may still be left empty.
    FEdtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), FEdtPort));
    connection.Label(QStringLiteral("I&ntervall:"), 72);
    QStringList intervals;
    for (const int32_t seconds : IntervalSeconds)
        intervals << QString::number(seconds) + QStringLiteral(" s");
    // The third interval is chosen at start.
    FCbInterval = connection.Combo(intervals, 2, 70, "FCbInterval");
    // The 16-pixel margin sets the action buttons apart from the fields.
    FBtnLoad = connection.Button(QStringLiteral("Interfaces &laden"), 120, "FBtnLoad", 16);
    FBtnStart = connection.Button(QStringLiteral("&Start"), 80, "FBtnStart");
    FBtnStop = connection.Button(QStringLiteral("St&op"), 80, "FBtnStop");
    FBtnExport = connection.Button(QStringLiteral("CSV-E&xport"), 100, "FBtnExport");

    TBar v3(this);
    FBarV3 = v3.Widget();
    FBarV3->setObjectName(QStringLiteral("FBarV3"));
    v3.Label(QStringLiteral("v3-Ben&utzer:"), 90);
    FEdtUser = v3.Edit(QStringLiteral("Benutzername"), 110, "FEdtUser");
    v3.Label(QStringLiteral("&Auth:"), 42);
    FCbAuth = v3.Combo(AuthProtocolCaptions(), static_cast<int>(App::DefaultAuthProtocol), 85, "FCbAuth");
    v3.Label(QStringLiteral("Pass&wort:"), 70);
    FEdtAuthPwd = v3.Edit(QStringLiteral("Auth-Passwort"), 110, "FEdtAuthPwd");
    FEdtAuthPwd->setEchoMode(QLineEdit::Password);
    v3.Label(QStringLiteral("P&riv:"), 40);
    FCbPriv = v3.Combo(PrivProtocolCaptions(), static_cast<int>(App::DefaultPrivProtocol), 135, "FCbPriv");
    v3.Label(QStringLiteral("Passwor&t:"), 70);
    FEdtPrivPwd = v3.Edit(QStringLiteral("Privacy-Passwort"), 110, "FEdtPrivPwd");
    FEdtPrivPwd->setEchoMode(QLineEdit::Password);
    v3.Label(QStringLiteral("&Kontext:"), 62);
    FEdtContext = v3.Edit(QStringLiteral("optional"), 80, "FEdtContext");
    FChkSavePwd = v3.Check(QStringLiteral("Passwörter spei&chern"), 175, "FChkSavePwd");
    FChkSavePwd->setToolTip(
        QStringLiteral("Passwörter verschlüsselt (an Ihr Benutzerkonto gebunden) in der INI-Datei speichern"));
    // Saving passwords can only be switched on where App::ProtectionAvailable reports protection.
    FChkSavePwd->setEnabled(App::ProtectionAvailable());

    column->addWidget(connection.Widget());
    column->addWidget(FBarV3);

    // The version and both protocol combos enable and disable the fields that depend on them.
    for (QComboBox* combo : {FCbVersion, FCbAuth, FCbPriv})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    // Another device or version: the v3 fields follow (ShowV3); typed ones belong to what is shown.
    connect(FCbVersion, &QComboBox::currentIndexChanged, this, [this] { DeviceChanged(); });
    // textEdited fires only for the user's typing, not for setText, so filling the fields from a
    // profile does not start DeviceChanged.
    for (QLineEdit* edit : {FEdtHost, FEdtPort})
        connect(edit, &QLineEdit::textEdited, this, [this] { DeviceChanged(); });
    // Typing in a v3 field makes the fields the user's own: with FV3Owner empty, DeviceChanged no
    // longer clears them.
    for (QLineEdit* edit : {FEdtUser, FEdtAuthPwd, FEdtPrivPwd, FEdtContext})
        connect(edit, &QLineEdit::textEdited, this, [this] { FV3Owner.clear(); });
    // activated fires only for a user's choice, not for the index changes made in FillHostList.
    connect(FCbHost, &QComboBox::activated, this, [this](int AIndex) { ChooseDevice(AIndex); });
    connect(FCbHost, &TProfileCombo::RenameRequested, this, [this](int AIndex) { RenameProfile(AIndex); });
    connect(FCbHost, &TProfileCombo::DeleteRequested, this, [this](int AIndex) { DeleteProfile(AIndex); });
    for (QLineEdit* edit : {FEdtHost, FEdtCommunity, FEdtPort})
        connect(edit, &QLineEdit::returnPressed, this, &TConnectionPanel::ReturnPressed);
    // When the host field loses focus or takes Return, a port typed after the host moves into the
    // port field.
    connect(FEdtHost, &QLineEdit::editingFinished, this, [this] { MovePortOutOfHost(); });
    connect(FBtnLoad, &QPushButton::clicked, this, &TConnectionPanel::LoadClicked);
    connect(FBtnStart, &QPushButton::clicked, this, &TConnectionPanel::StartClicked);
    connect(FBtnStop, &QPushButton::clicked, this, &TConnectionPanel::StopClicked);
    connect(FBtnExport, &QPushButton::clicked, this, &TConnectionPanel::ExportClicked);
    // Sets the initial enabled state before any SetState call.
    UpdateControls();
}

TConnectionInput TConnectionPanel::Input() const
{
    TConnectionInput input;
    input.Host = FEdtHost->text();
    input.Community = FEdtCommunity->text();
    // Combo indices are clamped into the enum ranges, so -1 with nothing chosen reads as the first
    // entry.
    input.Version = static_cast<Snmp::TSnmpVersion>(std::clamp(FCbVersion->currentIndex(), 0, 2));
    input.Port = FEdtPort->text();
    input.User = FEdtUser->text();
    input.AuthProtocol = static_cast<Snmp::TSnmpAuthProtocol>(std::clamp(FCbAuth->currentIndex(), 0, 6));
    input.AuthPassword = FEdtAuthPwd->text();
    input.PrivProtocol = static_cast<Snmp::TSnmpPrivProtocol>(std::clamp(FCbPriv->currentIndex(), 0, 6));
    input.PrivPassword = FEdtPrivPwd->text();
    input.Context = FEdtContext->text();
    return input;
}

int TConnectionPanel::IntervalIndex() const
{
    return FCbInterval->currentIndex();
}

void TConnectionPanel::Apply(const App::TPanelSettings& ASettings)
{
    // Settings from the file bring their v3 fields along.
    ShowDevice(ASettings.Connection, true);
    FChkSavePwd->setChecked(ASettings.SavePasswords);
    FCbInterval->setCurrentIndex(ASettings.IntervalIndex);
    FDevices = ASettings.Devices;
    // FDevicesRead keeps the list as read, the base that MergeDevices later merges against.
    FDevicesRead = ASettings.Devices;
    FillHostList();
}

void TConnectionPanel::MergeDevices(const App::TSavedDevices& AInFile)
{
    // Merges from the list as last read, the panel's current list and the file's list, then takes
    // the result as the new base.
    FDevices = App::TSavedDevices::Merged(FDevicesRead, FDevices, AInFile);
    FDevicesRead = FDevices;
    FillHostList();
}

bool TConnectionPanel::SavePasswords() const
{
    return FChkSavePwd->isChecked();
}

void TConnectionPanel::SetSavePasswords(bool ASave)
{
    // Stays off where the checkbox is disabled.
    FChkSavePwd->setChecked(ASave && FChkSavePwd->isEnabled());
}

void TConnectionPanel::Store(App::TPanelSettings& ASettings) const
{
    // The connection is stored from the raw fields, untrimmed.
    ASettings.Connection = SavedDevice(Input());
    ASettings.SavePasswords = FChkSavePwd->isChecked();
    ASettings.IntervalIndex = FCbInterval->currentIndex();
    ASettings.Devices = FDevices;
}

void TConnectionPanel::RememberDevice(const Snmp::TSnmpSettings& ASettings, const std::string& ASysName)
{
    FDevices.Remember(App::SavedDevice(ASettings), ASysName);
    // The drop-down is rebuilt at once, so the remembered device shows in it.
    FillHostList();
}

void TConnectionPanel::FillHostList()
{
    // Filling the list would put its first entry into the edit; what the user typed stays.
    const QString typed = FEdtHost->text();
    // Blocks the combo's signals while the list is rebuilt and the index is reset.
    const QSignalBlocker blocker(FCbHost);
    FCbHost->clear();
    for (const App::TDeviceProfile& profile : FDevices.Items())
        FCbHost->addItem(ProfileCaption(profile));
    // No entry is selected; the typed text is then put back into the edit.
    FCbHost->setCurrentIndex(-1);
    FEdtHost->setText(typed);
}

const App::TDeviceProfile* TConnectionPanel::Profile(int AIndex) const
{
    // Null for -1 or for any index past the end of the list.
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= FDevices.Items().size())
        return nullptr;
    // The pointer points into FDevices and is valid only until the list changes.
    return &FDevices.Items()[static_cast<size_t>(AIndex)];
}

void TConnectionPanel::ChooseDevice(int AIndex)
{
    const App::TDeviceProfile* profile = Profile(AIndex);
    if (profile == nullptr)
        return;
    // A copy, so ShowDevice works independently of the list entry.
    const App::TSavedDevice device = profile->Device;
    // A v3 device brings its own passwords: another device's must never travel to it.
    ShowDevice(device, device.Version == Snmp::TSnmpVersion::snmpV3);
}

void TConnectionPanel::RenameProfile(int AIndex)
{
    const App::TDeviceProfile* profile = Profile(AIndex);
    if (profile == nullptr)
        return;
    // The name is copied because Rename changes the list that the profile pointer points into.
    const std::string old = profile->Name;
    QString name = Q(old);
    // Asks again, prefilled with the last entry, until Rename accepts the name or the user
    // cancels.
    for (;;) {
        bool ok = false;
        name = QInputDialog::getText(this, QStringLiteral("Profil umbenennen"),
                                     QStringLiteral("Neuer Name für das Profil „%1“:").arg(Q(old)), QLineEdit::Normal,
                                     name, &ok);
        if (!ok)
            return;
        const App::TNameProblem problem = FDevices.Rename(old, Std(name));
        if (problem == App::TNameProblem::None)
            break;
        // Any problem other than an empty name is reported as a name already in use.
        QMessageBox::warning(this, QApplication::applicationDisplayName(),
                             problem == App::TNameProblem::Empty
                                 ? QStringLiteral("Bitte einen Namen für das Profil eingeben.")
                                 : QStringLiteral("Es gibt schon ein Profil „%1“.").arg(name.trimmed()));
    }
    FillHostList();
}

void TConnectionPanel::DeleteProfile(int AIndex)
{
    const App::TDeviceProfile* profile = Profile(AIndex);
    if (profile == nullptr)
        return;
    // The name is copied before Remove changes the list.
    const std::string name = profile->Name;
    // No is the default button, so Return does not delete the profile.
    if (QMessageBox::question(this, QStringLiteral("Profil löschen"),
                              QStringLiteral("Das Profil „%1“ mit seinen Zugangsdaten löschen?").arg(Q(name)),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    FDevices.Remove(name);
    FillHostList();
}

void TConnectionPanel::ShowDevice(const App::TSavedDevice& ADevice, bool AWithV3)
{
    FEdtHost->setText(Q(ADevice.Host));
    // The port is shown as its number, so the field holds no leading zeros.
    FEdtPort->setText(QString::number(ADevice.Port));
    {
        // The version is the profile's: not a switch that looks for another profile.
        const QSignalBlocker blocker(FCbVersion);
        FCbVersion->setCurrentIndex(static_cast<int>(ADevice.Version));
    }
    FEdtCommunity->setText(Q(ADevice.Community));
    ShowV3(AWithV3 ? &ADevice : nullptr);
    // Needed because the blocked version change did not reach UpdateControls.
    UpdateControls();
}

void TConnectionPanel::ShowV3(const App::TSavedDevice* ADevice)
{
    // A default-constructed device clears all v3 fields when none is given.
    const App::TSavedDevice none;
    const App::TSavedDevice& device = ADevice != nullptr ? *ADevice : none;
    FEdtUser->setText(Q(device.User));
    FEdtContext->setText(Q(device.Context));
    // Setting the protocol combos also updates the controls through their signals.
    FCbAuth->setCurrentIndex(static_cast<int>(device.AuthProtocol));
    FCbPriv->setCurrentIndex(static_cast<int>(device.PrivProtocol));
    FEdtAuthPwd->setText(Q(device.AuthPassword));
    FEdtPrivPwd->setText(Q(device.PrivPassword));
    // Records the host and port shown, e.g. router:161, as the owner of the v3 fields; cleared
    // fields have no owner.
    FV3Owner = ADevice != nullptr ? FEdtHost->text().trimmed() + QLatin1Char(':') + FEdtPort->text().trimmed() : QString();
}

void TConnectionPanel::DeviceChanged()
{
    const QString shown = FEdtHost->text().trimmed() + QLatin1Char(':') + FEdtPort->text().trimmed();
    const bool v3 = FCbVersion->currentIndex() == static_cast<int>(Snmp::TSnmpVersion::snmpV3);
    // Nothing to do while the v3 fields already belong to the device shown under v3.
    if (!FV3Owner.isEmpty() && FV3Owner == shown && v3)
        return;
    // The v3 profile of the device shown, where there is one.
    const App::TSavedDevice* own = nullptr;
    // A port typed into the host field counts over the port field, as in ReadSettings.
    const Snmp::THostPortText typed = Snmp::SplitHostPort(Std(FEdtHost->text().trimmed()));
    const std::string port = typed.Port.value_or(Std(FEdtPort->text().trimmed()));
    // Only v3 profiles are searched, and only while v3 is chosen. Ports are compared as decimal
    // text, so 0161 matches no profile, and without a break the last matching profile wins.
    for (const App::TDeviceProfile& profile : FDevices.Items()) {
        const App::TSavedDevice& device = profile.Device;
        if (v3 && device.Version == Snmp::TSnmpVersion::snmpV3 && Util::SameTextAscii(device.Host, typed.Host) &&
            std::to_string(device.Port) == port)
            own = &device;
    }
    // A match shows its own fields; otherwise fields owned by another device are cleared, while
    // fields the user typed stay.
    if (own != nullptr)
        ShowV3(own);
    else if (!FV3Owner.isEmpty())
        ShowV3(nullptr);
}

void TConnectionPanel::MovePortOutOfHost()
{
    const Snmp::THostPortText typed = Snmp::SplitHostPort(Std(FEdtHost->text().trimmed()));
    // Nothing to move when SplitHostPort finds no port.
    if (!typed.Port)
        return;
    FEdtHost->setText(Q(typed.Host));
    FEdtPort->setText(Q(*typed.Port));
}

void TConnectionPanel::FocusField(TPanelField AField)
{
    // Indexed by the field's value; the null first entry moves no focus.
    QWidget* const focus[] = {nullptr, FEdtHost, FEdtPort, FEdtUser, FCbAuth, FEdtAuthPwd, FEdtPrivPwd};
    if (QWidget* field = focus[static_cast<size_t>(AField)])
        field->setFocus();
}

void TConnectionPanel::SetState(bool AIdle, bool ALoading, bool APorts)
{
    FIdle = AIdle;
    FLoading = ALoading;
    FPorts = APorts;
    UpdateControls();
}

void TConnectionPanel::UpdateControls()
{
    // Index 2 is v3, and index 0 of each protocol combo means no protocol.
    const bool v3 = FCbVersion->currentIndex() == 2;
    const bool auth = FCbAuth->currentIndex() != 0;
    const bool priv = FCbPriv->currentIndex() != 0;
    FBtnLoad->setEnabled(!FLoading);
    // Start needs an idle panel and no load in progress.
    FBtnStart->setEnabled(!FLoading && FIdle);
    // Stop also calls off a load.
    FBtnStop->setEnabled(!FIdle || FLoading);
    FBtnExport->setEnabled(FPorts);
    // All of these fields are locked while the panel is not idle.
    for (QWidget* control : std::initializer_list<QWidget*>{FCbHost, FCbVersion, FEdtPort, FCbInterval, FEdtUser,
                                                             FCbAuth, FEdtContext})
        control->setEnabled(FIdle);
    // The community field is only open for v1 and v2c.
    FEdtCommunity->setEnabled(FIdle && !v3);
    FEdtAuthPwd->setEnabled(FIdle && auth);
    // Open without authentication too, so that a privacy protocol that the check refuses
    // can be set back to "keine".
    FCbPriv->setEnabled(FIdle);
    // The privacy password needs both an authentication and a privacy protocol chosen.
    FEdtPrivPwd->setEnabled(FIdle && auth && priv);
    // The cast relies on the effect set in the constructor; the caption is dimmed to 40 percent
    // under v3 rather than disabled.
    static_cast<QGraphicsOpacityEffect*>(FLblCommunity->graphicsEffect())->setOpacity(v3 ? 0.4 : 1.0);
    // Hidden, not squeezed: its fields leave the Tab order with it.
    FBarV3->setVisible(v3);
}

} // namespace Ui
