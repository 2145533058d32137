// The one check that every front end applies to connection settings.
#include "snmp/snmp_settings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Snmp;

namespace {

// Builds SNMPv3 settings that are complete apart from the two passwords, so each v3 case varies
// only what it names.
TSnmpSettings V3(const char* AAuthPassword, const char* APrivPassword)
{
    TSnmpSettings s;
    s.Version = TSnmpVersion::snmpV3;
    s.UserName = "admin";
    s.AuthProtocol = TSnmpAuthProtocol::authSHA256;
    s.AuthPassword = AAuthPassword;
    s.PrivProtocol = TSnmpPrivProtocol::privAES128;
    s.PrivPassword = APrivPassword;
    return s;
}

} // namespace

TEST(CheckSettings, FirstBrokenRuleIsReportedWithItsFieldAndText)
{
    // Each case applies a change to default settings. The expected result is Field None with an
    // empty message when nothing breaks, or else the field and text of the rule reported.
    struct Case { const char* Name; std::function<void(TSnmpSettings&)> Change; TSettingsField Field; const char* Message; };
    // The range cases sit just outside each bound, such as a time-out of 9 and 60001 against
    // 10..60000. The passwords count characters: seven umlauts make 14 UTF-8 bytes and still fail.
    // "123456" plus one character beyond the basic plane makes 6 + 2 = 8 and passes. In the
    // privacy-without-authentication case the auth password is empty too, yet the reported field
    // is AuthProtocol.
    const Case cases[] = {
        {"defaults", [](TSnmpSettings&) {}, TSettingsField::None, ""},
        {"port 0", [](TSnmpSettings& s) { s.Port = 0; }, TSettingsField::Port, "Der Port muss zwischen 1 und 65535 liegen."},
        {"time-out below", [](TSnmpSettings& s) { s.TimeoutMs = 9; }, TSettingsField::Timeout,
         "Das Timeout muss zwischen 10 und 60000 ms liegen."},
        {"time-out above", [](TSnmpSettings& s) { s.TimeoutMs = 60001; }, TSettingsField::Timeout,
         "Das Timeout muss zwischen 10 und 60000 ms liegen."},
        {"retries", [](TSnmpSettings& s) { s.Retries = -1; }, TSettingsField::Retries,
         "Die Zahl der Wiederholungen muss zwischen 0 und 10 liegen."},
        {"max-repetitions", [](TSnmpSettings& s) { s.MaxRepetitions = 0; }, TSettingsField::MaxRepetitions,
         "Max-Repetitions muss zwischen 1 und 1000 liegen."},
        {"window", [](TSnmpSettings& s) { s.Window = 65; }, TSettingsField::Window,
         "Die Zahl gleichzeitiger Anfragen muss zwischen 1 und 64 liegen."},
        {"v2c needs no user", [](TSnmpSettings& s) { s.UserName.clear(); }, TSettingsField::None, ""},
        {"v3 without user", [](TSnmpSettings& s) { s = V3("12345678", "12345678"); s.UserName.clear(); },
         TSettingsField::User, "Bitte den SNMPv3-Benutzernamen eingeben."},
        {"privacy without authentication",
         [](TSnmpSettings& s) { s = V3("", "12345678"); s.AuthProtocol = TSnmpAuthProtocol::authNone; },
         TSettingsField::AuthProtocol, "SNMPv3: Verschlüsselung (Priv) erfordert Authentifizierung (Auth)."},
        {"short auth password", [](TSnmpSettings& s) { s = V3("1234567", "12345678"); }, TSettingsField::AuthPassword,
         "Das Auth-Passwort muss mindestens 8 Zeichen lang sein (RFC 3414)."},
        {"short priv password", [](TSnmpSettings& s) { s = V3("12345678", "1234567"); }, TSettingsField::PrivPassword,
         "Das Privacy-Passwort muss mindestens 8 Zeichen lang sein (RFC 3414)."},
        {"seven umlauts are fourteen bytes but seven characters", [](TSnmpSettings& s) { s = V3("äöüäöüä", "12345678"); },
         TSettingsField::AuthPassword, "Das Auth-Passwort muss mindestens 8 Zeichen lang sein (RFC 3414)."},
        {"a character beyond the basic plane counts twice",
         [](TSnmpSettings& s) { s = V3("123456\U0001F600", "12345678"); }, TSettingsField::None, ""},
        {"no privacy: its password is not looked at",
         [](TSnmpSettings& s) { s = V3("12345678", ""); s.PrivProtocol = TSnmpPrivProtocol::privNone; },
         TSettingsField::None, ""},
    };
    // Each case gets fresh settings with a host, so no change carries over into the next case. A
    // case that assigns V3(...) replaces the whole struct, host included.
    for (const Case& c : cases) {
        TSnmpSettings settings;
        settings.Host = "router";
        c.Change(settings);
        const TSettingsProblem problem = CheckSettings(settings);
        // The case name goes into the failure text, so a failed expectation says which case broke.
        EXPECT_EQ(problem.Field, c.Field) << c.Name;
        EXPECT_EQ(problem.Message, c.Message) << c.Name;
    }
}

TEST(ProtocolNames, EveryNameReadsBackToItsValueWhateverTheCase)
{
    // Casting each index to the enum assumes the table lists the values in enum order, starting at
    // 0.
    for (size_t i = 0; i < AuthProtocols.size(); ++i) {
        const auto protocol = static_cast<TSnmpAuthProtocol>(i);
        EXPECT_EQ(AuthProtocols.Parse(AuthProtocols.Name(protocol)), protocol);
    }
    for (size_t i = 0; i < PrivProtocols.size(); ++i) {
        const auto protocol = static_cast<TSnmpPrivProtocol>(i);
        EXPECT_EQ(PrivProtocols.Parse(PrivProtocols.Name(protocol)), protocol);
    }
    // Lower-case spellings must parse to the same value as the names Name() gives.
    EXPECT_EQ(AuthProtocols.Parse("sha-512"), TSnmpAuthProtocol::authSHA512);
    EXPECT_EQ(PrivProtocols.Parse("aes-256-c"), TSnmpPrivProtocol::privAES256C);
    EXPECT_EQ(Versions.Parse("2C"), TSnmpVersion::snmpV2c);
    // Empty text, bare prefixes such as "SHA" and "AES", and near misses such as "v3" must all
    // give no value. Each one is tried against both the auth table and the versions table.
    for (const char* unknown : {"", "SHA", "SHA-3", "AES", "keine", "2", "v3"}) {
        EXPECT_FALSE(AuthProtocols.Parse(unknown).has_value()) << unknown;
        EXPECT_FALSE(Versions.Parse(unknown).has_value()) << unknown;
    }
}
