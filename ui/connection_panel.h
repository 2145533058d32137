#pragma once

#include "app/app_options.h"
#include "app/panel_settings.h"
#include "monitor/records.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {

class TProfileCombo;

// What the connection panel holds, as the user entered it.
struct TConnectionInput {
    QString Host;
    QString Community;
    Snmp::TSnmpVersion Version = Snmp::TSnmpVersion::snmpV2c;
    QString Port;
    QString User;
    Snmp::TSnmpAuthProtocol AuthProtocol = App::DefaultAuthProtocol;
    QString AuthPassword;
    Snmp::TSnmpPrivProtocol PrivProtocol = App::DefaultPrivProtocol;
    QString PrivPassword;
    QString Context;
};

// The panel field a validation failure points the user to.
enum class TPanelField { None, Host, Port, User, AuthProtocol, AuthPassword, PrivPassword };

struct TSettingsCheck {
    TPanelField Field = TPanelField::None;   // None: the settings may be used
    QString Message;
};

// The device as the panel holds it: texts as typed, the port by App::PortFromText.
App::TSavedDevice SavedDevice(const TConnectionInput& AInput);

// Builds the settings from the panel and the options (App::ConnectionSettings) and validates
// them (the host, then Snmp::CheckSettings); the first failure wins. What the user chose is taken
// as it stands. A port typed with the host wins over the port field; an empty port is 161, one
// outside 1..65535 or no number is refused.
TSettingsCheck ReadSettings(const TConnectionInput& AInput, const App::TAppOptions& AOptions,
                            Snmp::TSnmpSettings& ASettings);

// Identifies the device and credentials of a load, so that a changed panel is noticed. It holds
// the community or the SNMPv3 passwords: it stays in memory and is never shown or stored.
std::string ConnectionKey(const Snmp::TSnmpSettings& ASettings);

// Poll interval choices of the panel, in seconds, by item index.
inline constexpr std::array<int32_t, 6> IntervalSeconds = {1, 2, 5, 10, 30, 60};
int32_t IntervalMs(int AItemIndex);

// The connection panel: host, community, version, port, interval and the command buttons,
// with the SNMPv3 bar below that shows only for v3. The host field is a drop-down of the device
// profiles; choosing one fills the panel, and its list renames and deletes them. It owns the
// enabling rules of its controls; the window tells it what is going on and hears of the buttons
// through the signals.
class TConnectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit TConnectionPanel(QWidget* AParent);

    TConnectionInput Input() const;
    int IntervalIndex() const;
    // The panel's part of the saved settings (the view bar's switches stay untouched).
    void Apply(const App::TPanelSettings& ASettings);
    void Store(App::TPanelSettings& ASettings) const;
    // "Passwörter speichern" holds for the whole settings file: every page shows the same.
    bool SavePasswords() const;
    void SetSavePasswords(bool ASave);
    // Takes in the profiles the settings file holds now (another window may have written it):
    // their additions and changes join this window's (App::TSavedDevices::Merged).
    void MergeDevices(const App::TSavedDevices& AInFile);
    // Puts the profile of a successful load first in the host drop-down: the one of its host, port
    // and version, or a new one named after ASysName (App::TSavedDevices::Remember).
    void RememberDevice(const Snmp::TSnmpSettings& ASettings, const std::string& ASysName);
    // Moves the focus to the field a validation failure points to.
    void FocusField(TPanelField AField);
    // AIdle: no measurement runs; ALoading: interfaces are being read; APorts: a list is loaded.
    void SetState(bool AIdle, bool ALoading, bool APorts);

signals:
    void LoadClicked();
    void StartClicked();
    void StopClicked();
    void ExportClicked();
    // Return in the host, community or port field.
    void ReturnPressed();

private:
    void UpdateControls();
    // "host:port" in the host field: the port goes to the port field.
    void MovePortOutOfHost();
    void FillHostList();
    // The profile of the drop-down's entry; nullptr for none.
    const App::TDeviceProfile* Profile(int AIndex) const;
    void ChooseDevice(int AIndex);
    void RenameProfile(int AIndex);
    void DeleteProfile(int AIndex);
    // Fills the fields from the device; the SNMPv3 bar's only when AWithV3.
    void ShowDevice(const App::TSavedDevice& ADevice, bool AWithV3);
    // The SNMPv3 fields belong to one device: they are filled from its profile, or typed. Shown
    // for another host, port or version, they are emptied or filled from that device's own
    // v3 profile, so that one device's credentials never go to another.
    void ShowV3(const App::TSavedDevice* ADevice);
    void DeviceChanged();
    // The host and port the SNMPv3 fields were filled for from a profile; empty when typed.
    QString FV3Owner;

    TProfileCombo* FCbHost = nullptr;
    QLineEdit* FEdtHost = nullptr;   // the drop-down's edit
    QLineEdit* FEdtCommunity = nullptr;
    QLineEdit* FEdtPort = nullptr;
    QComboBox* FCbVersion = nullptr;
    QComboBox* FCbInterval = nullptr;
    QLabel* FLblCommunity = nullptr;
    QWidget* FBarV3 = nullptr;
    QLineEdit* FEdtUser = nullptr;
    QLineEdit* FEdtAuthPwd = nullptr;
    QLineEdit* FEdtPrivPwd = nullptr;
    QLineEdit* FEdtContext = nullptr;
    QComboBox* FCbAuth = nullptr;
    QComboBox* FCbPriv = nullptr;
    QCheckBox* FChkSavePwd = nullptr;
    QPushButton* FBtnLoad = nullptr;
    QPushButton* FBtnStart = nullptr;
    QPushButton* FBtnStop = nullptr;
    QPushButton* FBtnExport = nullptr;
    App::TSavedDevices FDevices;
    App::TSavedDevices FDevicesRead;   // as the settings file had them when read or written last
    bool FIdle = true;
    bool FLoading = false;
    bool FPorts = false;
};

} // namespace Ui
