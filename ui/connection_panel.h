#pragma once

#include "app/app_options.h"
#include "monitor/records.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>

namespace Ui {

// What the connection panel holds, as the user entered it.
struct TConnectionInput {
    QString Host;
    QString Community;
    int VersionIndex = 1;    // 0 v1, 1 v2c, 2 v3
    QString Port;
    QString User;
    int AuthIndex = 2;
    QString AuthPassword;
    int PrivIndex = 2;
    QString PrivPassword;
    QString Context;
};

// The panel field a validation failure points the user to.
enum class TPanelField { None, Host, User, AuthPassword, PrivPassword };

struct TSettingsCheck {
    TPanelField Field = TPanelField::None;   // None: the settings may be used
    QString Message;
};

// Builds the settings from the panel and the options and validates them; the first failure
// wins. A port that is no number counts as 161 and is clamped to 1..65535.
TSettingsCheck ReadSettings(const TConnectionInput& AInput, const App::TAppOptions& AOptions,
                            Snmp::TSnmpSettings& ASettings);

// Identifies the device and credentials of a load, so that a changed panel is noticed. It holds
// the community or the SNMPv3 passwords: it stays in memory and is never shown or stored.
std::string ConnectionKey(const Snmp::TSnmpSettings& ASettings);

// Poll interval choices of the panel, in seconds, by item index.
inline constexpr std::array<int32_t, 6> IntervalSeconds = {1, 2, 5, 10, 30, 60};
int32_t IntervalMs(int AItemIndex);

} // namespace Ui
