/*
 * Checks SNMP settings in a fixed order and returns the first problem, with the field it concerns
 * and a German sentence, or an empty problem when every rule passes. Number ranges apply to every
 * version. The user and password rules apply only to SNMPv3, and password length is counted as a
 * text field counts it.
 */
#include "snmp/snmp_settings.h"

#include "util/text_format.h"

namespace Snmp {

namespace {

// Characters as a text field counts them: UTF-16 code units of the UTF-8 text, so that a
// character beyond the basic plane counts twice.
size_t Utf16Length(const std::string& AText)
{
    size_t length = 0;
    for (const char c : AText) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes are skipped. A lead byte of 0xF0 or above starts a four-byte sequence
        // and counts 2, so an ASCII byte, a two-byte sequence and a four-byte one count 1 + 1 + 2
        // = 4.
        if ((byte & 0xC0) != 0x80)
            length += byte >= 0xF0 ? 2 : 1;
    }
    return length;
}

TSettingsProblem OutOfRange(TSettingsField AField, const char* AWhat, TSettingsRange ARange, const char* AUnit)
{
    // The unit follows the upper bound: the timeout gives "Das Timeout muss zwischen 10 und 60000
    // ms liegen."
    return {AField, Util::Format("%s muss zwischen %lld und %lld%s liegen.", AWhat, static_cast<long long>(ARange.Min),
                                 static_cast<long long>(ARange.Max), AUnit)};
}

} // namespace

TSettingsProblem CheckSettings(const TSnmpSettings& ASettings)
{
    const TSnmpSettings& s = ASettings;
    if (!PortRange.Contains(s.Port))
        return OutOfRange(TSettingsField::Port, "Der Port", PortRange, "");
    if (!TimeoutMsRange.Contains(s.TimeoutMs))
        return OutOfRange(TSettingsField::Timeout, "Das Timeout", TimeoutMsRange, " ms");
    if (!RetriesRange.Contains(s.Retries))
        return OutOfRange(TSettingsField::Retries, "Die Zahl der Wiederholungen", RetriesRange, "");
    if (!MaxRepetitionsRange.Contains(s.MaxRepetitions))
        return OutOfRange(TSettingsField::MaxRepetitions, "Max-Repetitions", MaxRepetitionsRange, "");
    if (!WindowRange.Contains(s.Window))
        return OutOfRange(TSettingsField::Window, "Die Zahl gleichzeitiger Anfragen", WindowRange, "");
    // Other versions pass once the numbers are in range; user and passwords are not looked at.
    if (s.Version != TSnmpVersion::snmpV3)
        return {};
    const bool auth = s.AuthProtocol != TSnmpAuthProtocol::authNone;
    const bool priv = s.PrivProtocol != TSnmpPrivProtocol::privNone;
    if (s.UserName.empty())
        return {TSettingsField::User, "Bitte den SNMPv3-Benutzernamen eingeben."};
    if (priv && !auth)
        return {TSettingsField::AuthProtocol, "SNMPv3: Verschlüsselung (Priv) erfordert Authentifizierung (Auth)."};
    // The auth password needs at least MinPasswordLength units.
    if (auth && Utf16Length(s.AuthPassword) < MinPasswordLength)
        return {TSettingsField::AuthPassword, "Das Auth-Passwort muss mindestens 8 Zeichen lang sein (RFC 3414)."};
    if (priv && Utf16Length(s.PrivPassword) < MinPasswordLength)
        return {TSettingsField::PrivPassword, "Das Privacy-Passwort muss mindestens 8 Zeichen lang sein (RFC 3414)."};
    return {};
}

} // namespace Snmp
