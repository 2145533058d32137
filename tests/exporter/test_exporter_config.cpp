// The YAML configuration: what a good file gives, and the German message for each mistake.
#include "exporter/exporter_config.h"
#include "tests/exporter/config_error.h"
#include "tests/exporter/exporter_process.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

using namespace Exporter;
using TestSupport::TTempDir;

namespace {

// The good file covers each auth version, upper-case column names, if_type given as both names and
// numbers, and both include and exclude interface patterns. Its secret files come from SetUp. The
// four if_type entries are expected to give a set of three members. The empty context shows that
// an empty string is accepted for a v3 auth.
const char* const kGoodConfig = R"yaml(allowed_targets: ["10.20.0.0/16", "fd00:20::/48", "core1.example.net"]
max_concurrent_scrapes: 4
auths:
  lab_v2:
    version: 2c
    community_file: lab.community
  old_v1:
    version: 1
    community_file: lab.community
    retries: 0
    allow_nonincreasing_oids: true
  core_v3:
    version: 3
    user: monitor
    context: ""
    auth_protocol: SHA-256
    auth_password_file: core.auth
    priv_protocol: AES-256-C
    priv_password_file: core.priv
    timeout_ms: 2000
    max_repetitions: 40
    cache_seconds: 60
profiles:
  default:
    columns: [octets, errors, discards, status]
  edge:
    columns: [OCTETS, packets]
    interfaces:
      if_type: [ethernetCsmacd, IEEE8023ADLAG, 6, 53]
      if_name: "^(Gi|Te)"
      if_alias_exclude: "^$"
      admin_status: up
)yaml";

// Every test gets its own temporary directory holding the secret files. It parses text as though
// it came from test.yml in that directory, so relative secret paths resolve there.
class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each file tests a reading rule. lab.community has CRLF and a second line, yet only
        // "lab-community" is expected from it. core.priv has no trailing newline. short.auth holds
        // 5 characters, too few for the 8-character auth password rule checked in the bad cases.
        ExporterTest::WriteSecretFiles(FDir.Path(), {{"lab.community", "lab-community\r\nsecond line\n"},
                                                     {"core.auth", "Auth-Pass-1\n"},
                                                     {"core.priv", "Priv-Pass-2"},
                                                     {"short.auth", "short"}});
    }
    // "test.yml" is the name every expected error message begins with, and FDir.Path() is the base
    // for relative *_file values.
    TExporterConfig Parse(const std::string& AText) const { return ParseConfig(AText, "test.yml", FDir.Path()); }
    // The message of the error the text gives; empty when it is accepted.
    std::string ErrorOf(const std::string& AText) const
    {
        // The parsed configuration is dropped; only the error text, if any, comes back.
        return ExporterTest::ConfigErrorOf([&] { Parse(AText); });
    }
    // gtest builds a fresh fixture per test, so a chmod in one test never reaches another.
    TTempDir FDir;
};

TEST_F(ConfigFiles, GoodFileGivesEverySetting)
{
    const TExporterConfig config = Parse(kGoodConfig);
    // Files written by WriteSecretFiles give no warning. The chmod test below shows that the same
    // files made readable by group or others do.
    EXPECT_TRUE(config.Warnings.empty());
    EXPECT_EQ(config.MaxConcurrentScrapes, 4);
    // ASSERT rather than EXPECT, because the at() calls below would throw if an auth were missing.
    ASSERT_EQ(config.Auths.size(), 3U);
    // The three probes cover an IPv4 range, an IPv6 range and an exact hostname entry.
    EXPECT_TRUE(config.AllowedTargets.AdmitAsWritten("10.20.1.1").Host.has_value());
    EXPECT_TRUE(config.AllowedTargets.AdmitAsWritten("fd00:20::9").Host.has_value());
    EXPECT_TRUE(config.AllowedTargets.AdmitAsWritten("core1.example.net").Host.has_value());

    const auto& v2 = config.Auths.at("lab_v2");
    EXPECT_EQ(v2.Settings.Version, Snmp::TSnmpVersion::snmpV2c);
    // Only the first line of the secret file counts, and without its CR: "lab-community\r\nsecond
    // line\n" gives "lab-community".
    EXPECT_EQ(v2.Settings.Community, "lab-community");
    // lab_v2 sets no cache_seconds, so 300 s is the default, while core_v3's cache_seconds: 60
    // replaces it.
    EXPECT_EQ(v2.CacheTime, std::chrono::seconds(300));
    EXPECT_FALSE(v2.AllowNonIncreasingOids);
    EXPECT_EQ(config.Auths.at("old_v1").Settings.Version, Snmp::TSnmpVersion::snmpV1);
    // retries: 0 is kept as a real value, not treated as unset.
    EXPECT_EQ(config.Auths.at("old_v1").Settings.Retries, 0);
    EXPECT_TRUE(config.Auths.at("old_v1").AllowNonIncreasingOids);

    const auto& v3 = config.Auths.at("core_v3");
    EXPECT_EQ(v3.Settings.Version, Snmp::TSnmpVersion::snmpV3);
    EXPECT_EQ(v3.Settings.UserName, "monitor");
    EXPECT_EQ(v3.Settings.AuthProtocol, Snmp::TSnmpAuthProtocol::authSHA256);
    // The trailing newline of core.auth is dropped, and core.priv, which has none, is read as it
    // stands.
    EXPECT_EQ(v3.Settings.AuthPassword, "Auth-Pass-1");
    EXPECT_EQ(v3.Settings.PrivProtocol, Snmp::TSnmpPrivProtocol::privAES256C);
    EXPECT_EQ(v3.Settings.PrivPassword, "Priv-Pass-2");
    EXPECT_EQ(v3.Settings.TimeoutMs, 2000);
    EXPECT_EQ(v3.Settings.MaxRepetitions, 40);
    EXPECT_EQ(v3.CacheTime, std::chrono::seconds(60));

    ASSERT_EQ(config.Profiles.size(), 2U);
    const TProfile& standard = config.Profiles.at("default");
    // Column names become bit flags joined with OR, so their order in the list does not matter.
    EXPECT_EQ(standard.Columns, ColumnOctets | ColumnErrors | ColumnDiscards | ColumnStatus);
    EXPECT_TRUE(standard.Interfaces.Empty());
    const TProfile& edge = config.Profiles.at("edge");
    // Column names match without regard to case: OCTETS gives ColumnOctets.
    EXPECT_EQ(edge.Columns, ColumnOctets | ColumnPackets);
    EXPECT_EQ(edge.Interfaces.IfTypes, (std::set<int32_t>{6, 53, 161}));
    // admin_status is stored as a number; up gives 1.
    EXPECT_EQ(edge.Interfaces.AdminStatus, 1);
    // Each text filter has separate Match and Exclude slots. if_name fills Match and
    // if_alias_exclude fills Exclude.
    EXPECT_TRUE(edge.Interfaces.Name.Match && !edge.Interfaces.Name.Exclude);
    EXPECT_TRUE(!edge.Interfaces.Alias.Match && edge.Interfaces.Alias.Exclude);
    // Filters the profile does not mention stay empty.
    EXPECT_TRUE(edge.Interfaces.Descr.Empty());
}

// Scrapes that name no profile get "default": the built-in one, reading what scrapes read
// before there were profiles, unless the file defines it.
TEST_F(ConfigFiles, DefaultProfileAlwaysExists)
{
    // The built-in default reads octets, errors and status but not discards, unlike the default
    // the good file writes itself.
    const uint32_t builtInColumns = ColumnOctets | ColumnErrors | ColumnStatus;
    // One text has no profiles at all and the other defines only another profile, yet "default"
    // appears in both.
    for (const char* text : {"allowed_targets: []\n", "profiles:\n  edge:\n    columns: [octets]\n"}) {
        const TExporterConfig config = Parse(text);
        ASSERT_TRUE(config.Profiles.contains("default")) << text;
        EXPECT_EQ(config.Profiles.at("default").Columns, builtInColumns) << text;
        EXPECT_TRUE(config.Profiles.at("default").Interfaces.Empty()) << text;
    }
    // A profile key with a null value, or with an empty interfaces mapping, still gets the
    // built-in columns. So a default written with nothing under it equals the built-in one.
    const TExporterConfig bare = Parse("profiles:\n  default:\n  bare:\n    interfaces: {}\n");
    EXPECT_EQ(bare.Profiles.at("default").Columns, builtInColumns);
    EXPECT_EQ(bare.Profiles.at("bare").Columns, builtInColumns);
    EXPECT_TRUE(bare.Profiles.at("bare").Interfaces.Empty());
}

// One rejected YAML text and the exact error text it must give.
struct TBadCase {
    const char* Yaml;
    const char* Message;   // the whole German text
};

// gtest calls PrintTo to show a failing parameter. Printing the expected message keeps the report
// to one readable line instead of the struct's raw bytes.
void PrintTo(const TBadCase& ACase, std::ostream* AOut)
{
    *AOut << '"' << ACase.Message << '"';
}

// Inherits ConfigFiles, so every case parses against the same secret files in its own directory.
class BadConfig : public ConfigFiles, public ::testing::WithParamInterface<TBadCase> {};

// The whole message is compared, so any change of wording in the parser must be repeated here.
TEST_P(BadConfig, NamesFileLineAndMistake)
{
    EXPECT_EQ(ErrorOf(GetParam().Yaml), GetParam().Message);
}

// Each message starts with the file and usually the line. For a duplicate, it names the line of
// the repeated key or name, as in Zeile 8 for the second "a" with the first in Zeile 2. For a
// missing key it names the first line of that auth's body, which is Zeile 3 for "version fehlt".
// Values are checked strictly: "2" is not 2c, "2s" is not an integer, "yes" is not a boolean, and
// 0 is below the 1-to-100000 range.
INSTANTIATE_TEST_SUITE_P(Mistakes, BadConfig, ::testing::Values(
    TBadCase{"- a\n- b\n", "test.yml: erwartet wird ein YAML-Mapping mit allowed_targets und auths"},
    TBadCase{"allowed_targets: []\nauth:\n  x: {}\n", "test.yml, Zeile 2: unbekannter Schlüssel \"auth\""},
    TBadCase{"allowed_targets: 10.0.0.0/8\n", "test.yml, Zeile 1: allowed_targets muss eine Liste sein"},
    TBadCase{"allowed_targets:\n  - 10.0.0.0/8\n  - 10.0.0.0/40\n",
             "test.yml, Zeile 3: allowed_targets: \"10.0.0.0/40\": Präfixlänge muss zwischen 0 und 32 liegen"},
    TBadCase{"allowed_targets:\n  - \"bad host\"\n",
             "test.yml, Zeile 2: allowed_targets: \"bad host\" ist weder ein Adressbereich (CIDR) noch eine "
             "Adresse noch ein Hostname"},
    TBadCase{"max_concurrent_scrapes: 0\n",
             "test.yml, Zeile 1: max_concurrent_scrapes muss eine ganze Zahl von 1 bis 100000 sein, nicht \"0\""},
    TBadCase{"auths:\n  a:\n    version: 2c\n    community_file: lab.community\n    timeout_ms: 2s\n",
             "test.yml, Zeile 5: timeout_ms muss eine ganze Zahl von 10 bis 60000 sein, nicht \"2s\""},
    TBadCase{"auths:\n  a:\n    version: 2\n    community_file: lab.community\n",
             "test.yml, Zeile 3: Zugang a: version \"2\" ist unbekannt (erlaubt: 1, 2c, 3)"},
    TBadCase{"auths:\n  a:\n    community_file: lab.community\n", "test.yml, Zeile 3: Zugang a: version fehlt"},
    TBadCase{"auths:\n  a:\n    version: 2c\n    comunity_file: lab.community\n",
             "test.yml, Zeile 4: Zugang a: unbekannter Schlüssel \"comunity_file\""},
    TBadCase{"auths:\n  a:\n    version: 2c\n    community_file: lab.community\n    community_file: lab.community\n",
             "test.yml, Zeile 5: Zugang a: Schlüssel \"community_file\" steht doppelt"},
    TBadCase{"auths:\n  a:\n    version: 2c\n    user: monitor\n    community_file: lab.community\n",
             "test.yml, Zeile 4: Zugang a: unbekannter Schlüssel \"user\""},
    TBadCase{"auths:\n  a:\n    version: 2c\n", "test.yml, Zeile 3: Zugang a: community_file fehlt"},
    TBadCase{"auths:\n  a:\n    version: 3\n    auth_protocol: MD5\n    auth_password_file: core.auth\n",
             "test.yml, Zeile 3: Zugang a: Bitte den SNMPv3-Benutzernamen eingeben."},
    TBadCase{"auths:\n  a:\n    version: 3\n    user: u\n    auth_protocol: SHA-999\n",
             "test.yml, Zeile 5: Zugang a: auth_protocol \"SHA-999\" ist unbekannt (erlaubt: none, MD5, SHA-1, "
             "SHA-224, SHA-256, SHA-384, SHA-512)"},
    TBadCase{"auths:\n  a:\n    version: 3\n    user: u\n    priv_protocol: AES-128\n    priv_password_file: core.priv\n",
             "test.yml, Zeile 5: Zugang a: SNMPv3: Verschlüsselung (Priv) erfordert Authentifizierung (Auth)."},
    TBadCase{"auths:\n  a:\n    version: 3\n    user: u\n    auth_password_file: core.auth\n",
             "test.yml, Zeile 5: Zugang a: auth_password_file ohne zugehöriges Protokoll"},
    TBadCase{"auths:\n  a:\n    version: 3\n    user: u\n    auth_protocol: MD5\n",
             "test.yml, Zeile 3: Zugang a: auth_password_file fehlt"},
    TBadCase{"auths:\n  a:\n    version: 3\n    user: u\n    auth_protocol: MD5\n    auth_password_file: short.auth\n",
             "test.yml, Zeile 6: Zugang a: Das Auth-Passwort muss mindestens 8 Zeichen lang sein (RFC 3414)."},
    TBadCase{"auths:\n  a:\n    version: 2c\n    community_file: lab.community\n    allow_nonincreasing_oids: yes\n",
             "test.yml, Zeile 5: Zugang a: allow_nonincreasing_oids muss true oder false sein, nicht \"yes\""},
    TBadCase{"auths:\n  a:\n    version: 2c\n    community_file: lab.community\n  b:\n    version: 1\n"
             "    community_file: lab.community\n  a:\n    version: 1\n    community_file: lab.community\n",
             "test.yml, Zeile 8: Zugang \"a\" ist doppelt (zuerst in Zeile 2)"},
    TBadCase{"profiles:\n  p: {}\n  q: {}\n  p:\n    columns: [octets]\n",
             "test.yml, Zeile 4: Profil \"p\" ist doppelt (zuerst in Zeile 2)"},
    TBadCase{"profiles: [edge]\n", "test.yml, Zeile 1: profiles muss ein Mapping von Namen auf Profile sein"},
    TBadCase{"profiles:\n  p:\n    column: [octets]\n", "test.yml, Zeile 3: Profil p: unbekannter Schlüssel \"column\""},
    TBadCase{"profiles:\n  p:\n    interfaces:\n      if_names: Gi\n",
             "test.yml, Zeile 4: Profil p: unbekannter Schlüssel \"if_names\""},
    TBadCase{"profiles:\n  p:\n    columns: octets\n", "test.yml, Zeile 3: Profil p: columns muss eine Liste sein"},
    TBadCase{"profiles:\n  p:\n    columns: []\n", "test.yml, Zeile 3: Profil p: columns nennt keine Spalte"},
    TBadCase{"profiles:\n  p:\n    columns:\n      - octets\n      - bytes\n",
             "test.yml, Zeile 5: Profil p: columns: \"bytes\" ist unbekannt (erlaubt: octets, errors, discards, "
             "status, packets)"},
    TBadCase{"profiles:\n  p:\n    interfaces:\n      if_type: [ethernetCsmacd, ethernet]\n",
             "test.yml, Zeile 4: Profil p: if_type \"ethernet\" ist weder ein Name aus IANAifType-MIB noch eine Zahl "
             "von 1 bis 2147483647"},
    TBadCase{"profiles:\n  p:\n    interfaces:\n      if_type: [0]\n",
             "test.yml, Zeile 4: Profil p: if_type \"0\" ist weder ein Name aus IANAifType-MIB noch eine Zahl von 1 "
             "bis 2147483647"},
    TBadCase{"profiles:\n  p:\n    interfaces:\n      if_name: Gi\n      if_descr_exclude: \"(Vlan\"\n",
             "test.yml, Zeile 5: Profil p: if_descr_exclude \"(Vlan\" ist kein gültiger regulärer Ausdruck: Klammern ( ) passen nicht zusammen"},
    // What a backtracking engine offers and RE2 does not.
    TBadCase{"profiles:\n  p:\n    interfaces:\n      if_alias: '(a)\\1'\n",
             "test.yml, Zeile 4: Profil p: if_alias \"(a)\\1\" ist kein gültiger regulärer Ausdruck: ungültige "
             "Escape-Sequenz \\1 (Rückverweise wie \\1 gibt es in RE2 nicht)"},
    TBadCase{"profiles:\n  p:\n    interfaces:\n      if_name: 'Gi(?=0)'\n",
             "test.yml, Zeile 4: Profil p: if_name \"Gi(?=0)\" ist kein gültiger regulärer Ausdruck: RE2 kennt (?= "
             "nicht (kein Lookahead, kein Lookbehind)"},
    TBadCase{"profiles:\n  p:\n    interfaces:\n      if_name: 'x{1001}'\n",
             "test.yml, Zeile 4: Profil p: if_name \"x{1001}\" ist kein gültiger regulärer Ausdruck: Wiederholung über 1000"},
    TBadCase{"profiles:\n  p:\n    interfaces:\n      admin_status: enabled\n",
             "test.yml, Zeile 4: Profil p: admin_status \"enabled\" ist unbekannt (erlaubt: up, down, testing)"}));

TEST_F(ConfigFiles, YamlSyntaxErrorNamesItsLine)
{
    const std::string error = ErrorOf("allowed_targets: [\"10.0.0.0/8\"\nauths: {}\n");
    EXPECT_TRUE(error.starts_with("test.yml, Zeile 2: ungültiges YAML (")) << error;
}

// Both errors point at the community_file line (4) and name the full path resolved under FDir. A
// file holding only a newline counts as empty.
TEST_F(ConfigFiles, MissingOrEmptySecretFileIsAnErrorAtItsLine)
{
    ExporterTest::WriteSecretFiles(FDir.Path(), {{"empty.community", "\n"}});
    EXPECT_EQ(ErrorOf("auths:\n  a:\n    version: 2c\n    community_file: gone.community\n"),
              "test.yml, Zeile 4: Zugang a: Geheimnisdatei " + FDir.File("gone.community") +
                  " kann nicht gelesen werden: Datei nicht gefunden");
    EXPECT_EQ(ErrorOf("auths:\n  a:\n    version: 2c\n    community_file: empty.community\n"),
              "test.yml, Zeile 4: Zugang a: Geheimnisdatei " + FDir.File("empty.community") +
                  " ist leer (das Geheimnis steht in der ersten Zeile)");
}

// 0640 makes lab.community readable by its group and 0604 makes core.priv readable by others;
// core.auth keeps its permissions.
TEST_F(ConfigFiles, SecretReadableByOthersGivesWarningWithoutTheSecret)
{
    ::chmod(FDir.File("lab.community").c_str(), 0640);
    ::chmod(FDir.File("core.priv").c_str(), 0604);
    const TExporterConfig config = Parse(kGoodConfig);
    ASSERT_EQ(config.Warnings.size(), 3U);   // lab.community serves two auths
    for (const std::string& warning : config.Warnings) {
        // Each warning names the problem but never the file's content.
        EXPECT_NE(warning.find("ist für Gruppe oder andere lesbar"), std::string::npos) << warning;
        EXPECT_EQ(warning.find("lab-community"), std::string::npos);
        EXPECT_EQ(warning.find("Priv-Pass-2"), std::string::npos);
    }
    // core_v3 is the last auth in the file, and its warning about core.priv is expected last.
    EXPECT_NE(config.Warnings.back().find(FDir.File("core.priv")), std::string::npos);
}

// LoadConfig reads a real file from disk. Relative secret paths are looked up in
// CREDENTIALS_DIRECTORY when it is set, and otherwise beside the configuration file.
TEST_F(ConfigFiles, RelativeSecretsComeFromCredentialsFolderElseBesideTheFile)
{
    const std::string file = FDir.File("tarnwell-exporter.yml");
    TestSupport::WriteTextFile(file, "auths:\n  a:\n    version: 2c\n    community_file: lab.community\n");
    {
        // An empty value counts as unset, so the secret comes from FDir beside the file. The
        // braces end the scoped setting before the next case.
        const TScopedEnv noCredentials("CREDENTIALS_DIRECTORY", "");
        EXPECT_EQ(LoadConfig(file).Auths.at("a").Settings.Community, "lab-community");
    }
    // A second directory whose lab.community holds a different secret, so the result shows which
    // folder was read.
    TTempDir credentials;
    ExporterTest::WriteSecretFiles(credentials.Path(), {{"lab.community", "from-systemd"}});
    const TScopedEnv systemd("CREDENTIALS_DIRECTORY", credentials.Path());
    EXPECT_EQ(LoadConfig(file).Auths.at("a").Settings.Community, "from-systemd");
}

// No fixture is needed because the path does not exist. FAIL after the call catches the case where
// nothing is thrown, and any other exception type escapes and fails the test.
TEST(ConfigFile, MissingFileIsNamed)
{
    try {
        LoadConfig("/nonexistent/tarnwell-exporter.yml");
        FAIL() << "no error";
    } catch (const EConfigError& e) {
        EXPECT_STREQ(e.what(), "Konfigurationsdatei /nonexistent/tarnwell-exporter.yml kann nicht gelesen werden: "
                               "Datei nicht gefunden");
    }
}

} // namespace
