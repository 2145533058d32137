#include "ui/connection_panel.h"

#include "ui/qt_text.h"
#include "util/text_format.h"
#include "util/text_util.h"

#include <algorithm>

namespace Ui {

TSettingsCheck ReadSettings(const TConnectionInput& AInput, const App::TAppOptions& AOptions,
                            Snmp::TSnmpSettings& ASettings)
{
    using Snmp::TSnmpVersion;
    Snmp::TSnmpSettings s;
    s.Host = Std(AInput.Host.trimmed());
    s.Community = AInput.Community.isEmpty() ? std::string("public") : Std(AInput.Community);
    s.Version = AInput.VersionIndex == 0   ? TSnmpVersion::snmpV1
                : AInput.VersionIndex == 2 ? TSnmpVersion::snmpV3
                                           : TSnmpVersion::snmpV2c;
    bool ok = false;
    const qlonglong port = AInput.Port.toLongLong(&ok);
    s.Port = static_cast<uint16_t>(std::clamp<qlonglong>(ok ? port : 161, 1, 65535));
    s.TimeoutMs = AOptions.TimeoutMs;
    s.Retries = AOptions.Retries;
    s.MaxRepetitions = AOptions.MaxRepetitions;
    s.UserName = Std(AInput.User.trimmed());
    s.AuthProtocol = static_cast<Snmp::TSnmpAuthProtocol>(std::clamp(AInput.AuthIndex, 0, 6));
    s.PrivProtocol = s.AuthProtocol == Snmp::TSnmpAuthProtocol::authNone
                         ? Snmp::TSnmpPrivProtocol::privNone
                         : static_cast<Snmp::TSnmpPrivProtocol>(std::clamp(AInput.PrivIndex, 0, 6));
    s.AuthPassword = Std(AInput.AuthPassword);
    s.PrivPassword = Std(AInput.PrivPassword);
    s.ContextName = Std(AInput.Context.trimmed());
    ASettings = s;

    if (s.Host.empty())
        return {TPanelField::Host, QStringLiteral("Bitte Host bzw. IP-Adresse des Geräts eingeben.")};
    if (s.Version != TSnmpVersion::snmpV3)
        return {};
    if (s.UserName.empty())
        return {TPanelField::User, QStringLiteral("Bitte den SNMPv3-Benutzernamen eingeben.")};
    // Lengths in UTF-16 code units, as the user counts characters in the edit.
    if (s.AuthProtocol != Snmp::TSnmpAuthProtocol::authNone && AInput.AuthPassword.size() < 8)
        return {TPanelField::AuthPassword,
                QStringLiteral("Das Auth-Passwort muss mindestens 8 Zeichen lang sein (RFC 3414).")};
    if (s.PrivProtocol != Snmp::TSnmpPrivProtocol::privNone && AInput.PrivPassword.size() < 8)
        return {TPanelField::PrivPassword,
                QStringLiteral("Das Privacy-Passwort muss mindestens 8 Zeichen lang sein (RFC 3414).")};
    return {};
}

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
    return IntervalSeconds[static_cast<size_t>(std::clamp(AItemIndex, 0, 5))] * 1000;
}

} // namespace Ui
