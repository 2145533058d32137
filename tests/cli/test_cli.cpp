// tarnwell-cli as a user runs it: exit codes, messages and the output lines.
#include "tests/support/built_programs.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>

using TestSupport::RunProcess;
using TestSupport::TSnmpdAgent;

namespace {

// Runs the built command-line program; its path is inserted as the first element, in the place of
// argv[0].
TestSupport::TProcessResult Cli(std::vector<std::string> AArgs)
{
    AArgs.insert(AArgs.begin(), TestSupport::CliProgram());
    return RunProcess(AArgs);
}

// Shares one local SNMP agent across the whole suite instead of starting one per test.
class CliAgent : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The configuration defines user clitest with SHA-256 authentication and AES-256-C privacy
        // and grants it read-write access at the priv level; these passwords must match the files
        // written in the SNMPv3 test.
        FAgent = new TSnmpdAgent("createUser clitest SHA-256 Auth-Pass-1 AES-256-C Priv-Pass-2\nrwuser clitest priv\n");
    }
    static void TearDownTestSuite()
    {
        delete FAgent;
        FAgent = nullptr;
    }
    static std::vector<std::string> Connection()
    {
        // The port is taken from the running agent instance rather than from a fixed number.
        return {"--host", TSnmpdAgent::Host, "--port", std::to_string(FAgent->Port())};
    }
    static TestSupport::TProcessResult Run(std::vector<std::string> AArgs)
    {
        // Connection options go first and the command with its arguments follows.
        auto args = Connection();
        args.insert(args.end(), AArgs.begin(), AArgs.end());
        return Cli(args);
    }
    static TSnmpdAgent* FAgent;
};

// Stays null outside the suite; every test of this fixture reaches the agent through this pointer.
TSnmpdAgent* CliAgent::FAgent = nullptr;

} // namespace

TEST(CliUsage, BadCommandLinesPrintTheUsageAndExitWith2)
{
    struct Case { std::vector<std::string> Args; const char* Message; };
    // Every case is a usage error, expected to exit with 2, to print its message and the usage
    // text on stderr, and to leave stdout empty. The ranges checked are port 1 to 65535 and
    // timeout 10 to 60000. The last three cases cover SNMPv3 rules: a user name is required,
    // privacy needs authentication, and an auth password shorter than 8 characters is refused.
    const Case cases[] = {
        {{}, "Kein Befehl angegeben"},
        {{"get", "1.3.6.1.2.1.1.5.0"}, "--host fehlt"},
        {{"--host", "h", "--port", "70000", "get", "1.3"}, "Ungültiger Wert für --port: \"70000\" (erlaubt 1 bis 65535)"},
        {{"--host", "h", "--port", "abc", "get", "1.3"}, "Ungültiger Wert für --port: \"abc\""},
        {{"--host", "h", "--version", "4", "get", "1.3"}, "--version \"4\" ist unbekannt (erlaubt: 1, 2c, 3)"},
        {{"--host", "h", "fetch", "1.3"}, "Unbekannter Befehl: \"fetch\""},
        {{"--host", "h", "get"}, "Befehl get braucht mindestens eine OID"},
        {{"--host", "h", "set", "1.3.6.1"}, "Befehl set braucht eine OID und einen Text"},
        {{"--host", "h", "walk", "1.3", "1.4"}, "Befehl walk braucht genau eine Wurzel-OID"},
        {{"--host", "h", "--colour", "x", "get", "1.3"}, "Unbekannte Option: --colour"},
        {{"--host"}, "Option --host braucht einen Wert"},
        {{"--host", "h", "--auth-protocol", "SHA-3", "get", "1.3"}, 
         "--auth-protocol \"SHA-3\" ist unbekannt (erlaubt: none, MD5, SHA-1, SHA-224, SHA-256, SHA-384, SHA-512)"},
        {{"--host", "h", "--priv-protocol", "AES-512", "get", "1.3"}, 
         "--priv-protocol \"AES-512\" ist unbekannt (erlaubt: none, DES, AES-128, AES-192, AES-256, AES-192-C, AES-256-C)"},
        {{"--host", "h", "--timeout", "5", "get", "1.3"}, "Ungültiger Wert für --timeout: \"5\" (erlaubt 10 bis 60000)"},
        // The settings' own rules, worded as the window and the exporter word them.
        {{"--host", "h", "--version", "3", "get", "1.3"}, "Bitte den SNMPv3-Benutzernamen eingeben."},
        {{"--host", "h", "--version", "3", "--user", "u", "--priv-protocol", "des", "get", "1.3"},
         "SNMPv3: Verschlüsselung (Priv) erfordert Authentifizierung (Auth)."},
        {{"--host", "h", "--version", "3", "--user", "u", "--auth-protocol", "MD5", "get", "1.3"},
         "Das Auth-Passwort muss mindestens 8 Zeichen lang sein (RFC 3414)."},
    };
    for (const Case& c : cases) {
        const auto result = Cli(c.Args);
        EXPECT_EQ(result.ExitCode, 2) << c.Message;
        EXPECT_NE(result.Stderr.find(c.Message), std::string::npos) << result.Stderr;
        EXPECT_NE(result.Stderr.find("Aufruf:"), std::string::npos) << c.Message;
        EXPECT_TRUE(result.Stdout.empty());
    }
}

TEST(CliErrors, FailuresGiveTheMessageAndExitWith1)
{
    struct Case { std::vector<std::string> Args; const char* Message; };
    // Nothing listens on this free port, so the request times out; a 200 ms timeout and zero
    // retries keep the case short.
    const auto silentPort = std::to_string(TestSupport::FreeUdpPort());
    const Case cases[] = {
        {{"--host", "no-such-host.invalid", "get", "1.3.6.1.2.1.1.5.0"}, "Host \"no-such-host.invalid\""},
        {{"--host", "127.0.0.1", "--port", silentPort, "--timeout", "200", "--retries", "0", "get", "1.3.6.1.2.1.1.5.0"},
         "Zeitüberschreitung: keine Antwort von 127.0.0.1:"},
        {{"--host", "127.0.0.1", "get", "1.3.x"}, "Ungültige OID: \"1.3.x\""},
        {{"--host", "127.0.0.1", "--version", "1", "getbulk", "1.3.6.1"}, "GETBULK ist mit SNMP v1 nicht möglich"},
    };
    for (const Case& c : cases) {
        const auto result = Cli(c.Args);
        EXPECT_EQ(result.ExitCode, 1) << c.Message;
        EXPECT_NE(result.Stderr.find(c.Message), std::string::npos) << result.Stderr;
        // Unlike usage errors, runtime failures must not print the usage text.
        EXPECT_EQ(result.Stderr.find("Aufruf:"), std::string::npos);
    }
}

TEST_F(CliAgent, PrintsOneTabSeparatedLinePerBinding)
{
    // The second OID has a leading dot and names an object the agent lacks; it must print without
    // the dot and with noSuchObject as both type and value. Uptime changes between runs, so only
    // the prefix of its line is checked.
    const auto get = Run({"get", "1.3.6.1.2.1.1.5.0", ".1.3.6.1.2.1.1.99.0", "1.3.6.1.2.1.1.3.0"});
    ASSERT_EQ(get.ExitCode, 0) << get.Stderr;
    EXPECT_EQ(get.Stdout.substr(0, get.Stdout.find("1.3.6.1.2.1.1.3.0")),
              "1.3.6.1.2.1.1.5.0\tOCTET STRING\ttarnwell-test\n"
              "1.3.6.1.2.1.1.99.0\tnoSuchObject\tnoSuchObject\n");
    EXPECT_NE(get.Stdout.find("1.3.6.1.2.1.1.3.0\tTimeTicks\t"), std::string::npos);

    // Walk must also work with version 1, where the program refuses getbulk, as the error cases
    // show.
    const auto walk = Run({"--version", "1", "walk", "1.3.6.1.2.1.2.2.1.1"});
    ASSERT_EQ(walk.ExitCode, 0) << walk.Stderr;
    EXPECT_NE(walk.Stdout.find("1.3.6.1.2.1.2.2.1.1.1\tINTEGER\t1\n"), std::string::npos) << walk.Stdout;

    // getnext on a prefix must return the first object after it, here the .0 instance.
    const auto next = Run({"getnext", "1.3.6.1.2.1.1.4"});
    EXPECT_EQ(next.Stdout, "1.3.6.1.2.1.1.4.0\tOCTET STRING\tadmin@example.org\n");

    // With max-repetitions 2 the answer must hold exactly two bindings.
    const auto bulk = Run({"getbulk", "--max-repetitions", "2", "1.3.6.1.2.1.1.4"});
    EXPECT_EQ(bulk.Stdout, "1.3.6.1.2.1.1.4.0\tOCTET STRING\tadmin@example.org\n"
                           "1.3.6.1.2.1.1.5.0\tOCTET STRING\ttarnwell-test\n");
}

TEST_F(CliAgent, SetReadsTheCommunityFromAFileAndPrintsTheReturnedBinding)
{
    TestSupport::TTempDir dir;
    // The file ends its first line in CRLF and has a second line; the set only succeeds if the
    // first line, without its line ending, is used as the community.
    TestSupport::WriteTextFile(dir.File("community"), "private\r\nignored second line\n");
    const auto set = Run({"--community-file", dir.File("community"), "set", "1.3.6.1.2.1.31.1.1.1.18.1", "Keller Süd"});
    ASSERT_EQ(set.ExitCode, 0) << set.Stderr;
    EXPECT_EQ(set.Stdout, "1.3.6.1.2.1.31.1.1.1.18.1\tOCTET STRING\tKeller Süd\n");

    // Without the community file the agent refuses the write, and the program must report noAccess
    // at index 1 and exit with 1.
    const auto refused = Run({"set", "1.3.6.1.2.1.31.1.1.1.18.1", "x"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Stderr, "SNMP-Fehler: noAccess (Index 1)\n");
}

TEST_F(CliAgent, SnmpV3CredentialsComeFromFilesAndNeverShow)
{
    TestSupport::TTempDir dir;
    TestSupport::WriteTextFile(dir.File("auth"), "Auth-Pass-1\n");
    TestSupport::WriteTextFile(dir.File("priv"), "Priv-Pass-2\n");
    // The protocol names are given in lower case and must still be accepted.
    const std::vector<std::string> v3 = {"--version", "3", "--user", "clitest", "--auth-protocol", "sha-256",
                                         "--auth-password-file", dir.File("auth"), "--priv-protocol",
                                         "aes-256-c", "--priv-password-file", dir.File("priv")};
    auto args = v3;
    args.insert(args.end(), {"get", "1.3.6.1.2.1.1.5.0"});
    const auto get = Run(args);
    ASSERT_EQ(get.ExitCode, 0) << get.Stderr;
    EXPECT_EQ(get.Stdout, "1.3.6.1.2.1.1.5.0\tOCTET STRING\ttarnwell-test\n");

    // Replaces the privacy password so the agent cannot decrypt the request; neither password may
    // appear in the error output.
    TestSupport::WriteTextFile(dir.File("priv"), "Falsches-Kennwort\n");
    args = v3;
    // A short timeout with no retry, because the agent may not answer at all.
    args.insert(args.end(), {"--timeout", "300", "--retries", "0", "get", "1.3.6.1.2.1.1.5.0"});
    const auto wrong = Run(args);
    EXPECT_EQ(wrong.ExitCode, 1);
    EXPECT_EQ(wrong.Stderr.find("Falsches-Kennwort"), std::string::npos);
    EXPECT_EQ(wrong.Stderr.find("Auth-Pass-1"), std::string::npos);
    // The agent cannot decrypt the request: it stays silent or reports a decryption error.
    EXPECT_TRUE(wrong.Stderr.find("Passwörter prüfen") != std::string::npos ||
                wrong.Stderr.find("Entschlüsselung fehlgeschlagen") != std::string::npos)
        << wrong.Stderr;
}
