// SNMPv3 against a real Net-SNMP agent: every authentication and privacy protocol, and the
// failures a user meets (wrong password, unknown user, agent restarted).
#include "snmp/client.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Snmp;
using TestSupport::RunProcess;
using TestSupport::TSnmpdAgent;

namespace {

constexpr const char* kSysName = "1.3.6.1.2.1.1.5.0";
constexpr const char* kIfDescr = "1.3.6.1.2.1.2.2.1.2";
constexpr const char* kIfAlias1 = "1.3.6.1.2.1.31.1.1.1.18.1";
// Every user with authentication gets this password, and every user with privacy gets
// kPrivPassword, so Settings can fill in both for any combination.
constexpr const char* kAuthPassword = "Auth-Passwort-1";
constexpr const char* kPrivPassword = "Priv-Kennwort-2";

// Net-SNMP's names for our protocol ordinals.
constexpr const char* kNetSnmpAuth[] = {"", "MD5", "SHA", "SHA-224", "SHA-256", "SHA-384", "SHA-512"};
// Indexed by the protocol enums' integer values, like kNetSnmpAuth; callers index it only after
// checking that the protocol is not the none value.
constexpr const char* kNetSnmpPriv[] = {"", "DES", "AES", "AES-192", "AES-256", "AES-192-C", "AES-256-C"};

// One user of the test agent: an auth and a priv protocol, from which the user name, the Net-SNMP
// security level and a readable label are derived.
struct TCombination {
    TSnmpAuthProtocol Auth;
    TSnmpPrivProtocol Priv;

    std::string User() const
    {
        // The name is 'u' followed by both ordinals; with ordinals of at most 6 each name is
        // unique, e.g. auth 4 with priv 0 gives 'u40'.
        return "u" + std::to_string(static_cast<int>(Auth)) + std::to_string(static_cast<int>(Priv));
    }
    const char* Level() const
    {
        // authNone always yields noAuthNoPriv; AllCombinations pairs authNone only with privNone,
        // so no priv-without-auth user exists.
        return Auth == TSnmpAuthProtocol::authNone ? "noAuthNoPriv"
               : Priv == TSnmpPrivProtocol::privNone ? "authNoPriv"
                                                     : "authPriv";
    }
    std::string Name() const
    {
        return std::string(AuthProtocols.Name(Auth)) + "/" + PrivProtocols.Name(Priv);
    }
};

// One no-auth user plus every auth ordinal 1 to 6 with every priv ordinal 0 to 6, which makes 1 +
// 6 × 7 = 43 combinations; the ordinals are cast from integers, so they match the Net-SNMP name
// tables index for index.
std::vector<TCombination> AllCombinations()
{
    std::vector<TCombination> all = {{TSnmpAuthProtocol::authNone, TSnmpPrivProtocol::privNone}};
    for (int a = 1; a <= 6; ++a)
        for (int p = 0; p <= 6; ++p)
            all.push_back({static_cast<TSnmpAuthProtocol>(a), static_cast<TSnmpPrivProtocol>(p)});
    return all;
}

// Writes a createUser and an rwuser line per combination; e.g. auth 4, priv 2 gives "createUser
// u42 SHA-256 Auth-Passwort-1 AES Priv-Kennwort-2" and "rwuser u42 priv", so each user may read
// and write at exactly its own level.
std::string UserConfig()
{
    // A fixed engine id, so that a restarted agent differs only in its boots counter.
    std::string config = "engineID tarnwell-v3-test\n";
    for (const TCombination& c : AllCombinations()) {
        config += "createUser " + c.User();
        if (c.Auth != TSnmpAuthProtocol::authNone)
            config += std::string(" ") + kNetSnmpAuth[static_cast<int>(c.Auth)] + " " + kAuthPassword;
        if (c.Priv != TSnmpPrivProtocol::privNone)
            config += std::string(" ") + kNetSnmpPriv[static_cast<int>(c.Priv)] + " " + kPrivPassword;
        config += "\nrwuser " + c.User() + " " +
                  (c.Auth == TSnmpAuthProtocol::authNone ? "noauth" : c.Priv == TSnmpPrivProtocol::privNone ? "auth" : "priv") +
                  "\n";
    }
    return config;
}

class AgentV3 : public ::testing::Test {
protected:
    // The agent is started once with all 43 users; every test shares it, including the restart
    // test, which raises its boots counter for the tests that follow.
    static void SetUpTestSuite() { FAgent = new TSnmpdAgent(UserConfig()); }
    static void TearDownTestSuite()
    {
        delete FAgent;
        FAgent = nullptr;
    }

    // Both passwords are set for every combination, and the 1000 ms time-out keeps a refused
    // combination from stalling the loop for long.
    static TSnmpSettings Settings(const TCombination& ACombination)
    {
        TSnmpSettings settings;
        settings.Host = TSnmpdAgent::Host;
        settings.Port = FAgent->Port();
        settings.Version = TSnmpVersion::snmpV3;
        settings.TimeoutMs = 1000;
        settings.UserName = ACombination.User();
        settings.AuthProtocol = ACombination.Auth;
        settings.AuthPassword = kAuthPassword;
        settings.PrivProtocol = ACombination.Priv;
        settings.PrivPassword = kPrivPassword;
        return settings;
    }

    // Net-SNMP's tool with the same credentials, output as "OID value" lines.
    static std::string NetSnmp(const char* ATool, const TCombination& ACombination, const std::string& AOid)
    {
        // -r 0 and -t 2 make the tool try once and wait two seconds; -a/-A and -x/-X are added
        // only for protocols in use, matching Level().
        std::vector<std::string> args = {ATool, "-v3", "-l", ACombination.Level(), "-u", ACombination.User(),
                                         "-On", "-Oq", "-r", "0", "-t", "2"};
        if (ACombination.Auth != TSnmpAuthProtocol::authNone)
            args.insert(args.end(), {"-a", kNetSnmpAuth[static_cast<int>(ACombination.Auth)], "-A", kAuthPassword});
        if (ACombination.Priv != TSnmpPrivProtocol::privNone)
            args.insert(args.end(), {"-x", kNetSnmpPriv[static_cast<int>(ACombination.Priv)], "-X", kPrivPassword});
        args.insert(args.end(), {FAgent->Target(), AOid});
        const auto result = RunProcess(args, {{"MIBS", ""}});
        // The combination's name in the message shows which of the 43 users failed.
        EXPECT_EQ(result.ExitCode, 0) << ACombination.Name() << ": " << result.Stderr;
        return result.Stdout;
    }

    static std::string AsToolOutput(const std::vector<TSnmpVarBind>& ABinds)
    {
        std::string text;
        for (const TSnmpVarBind& b : ABinds)
            text += "." + b.Oid + " \"" + b.StrValue + "\"\n";
        return text;
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite; null outside the suite's run.
    static TSnmpdAgent* FAgent;
};

TSnmpdAgent* AgentV3::FAgent = nullptr;

} // namespace

TEST_F(AgentV3, EveryProtocolCombinationReadsAndWritesLikeNetSnmp)
{
    // Each combination gets its own client, and an exception is recorded with the combination as
    // trace before the loop goes on, so one run reports every failing pair.
    for (const TCombination& c : AllCombinations()) {
        SCOPED_TRACE(c.Name());
        TSnmpClient client(Settings(c));
        try {
            const auto name = client.Get({kSysName});
            EXPECT_EQ(AsToolOutput(name), NetSnmp("snmpget", c, kSysName));
            const auto descr = client.Walk(kIfDescr);
            EXPECT_FALSE(descr.empty());
            EXPECT_EQ(AsToolOutput(descr), NetSnmp("snmpbulkwalk", c, kIfDescr));
            // The alias holds the combination's name and a non-ASCII letter, so each pass writes a
            // different value and a read left over from an earlier pass cannot match.
            const std::string alias = "Verteiler " + c.Name() + " ä";
            EXPECT_EQ(client.SetString(kIfAlias1, alias).StrValue, alias);
            EXPECT_EQ(client.Get({kIfAlias1}).at(0).StrValue, alias);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(AgentV3, WrongCredentialsGiveTheAgentsReason)
{
    // Every case starts from this working user and spoils one setting.
    const TCombination sha256aes{TSnmpAuthProtocol::authSHA256, TSnmpPrivProtocol::privAES128};
    struct Case { const char* What; std::function<void(TSnmpSettings&)> Spoil; const char* Message; };
    // 'u40' is the authNoPriv user for ordinal 4 (SHA-256); still asking for privacy with it
    // exceeds the level that user was created with.
    const Case cases[] = {
        {"wrong auth password", [](TSnmpSettings& s) { s.AuthPassword = "falsches-Passwort"; },
         "SNMPv3: Authentifizierung fehlgeschlagen - Auth-Passwort oder Auth-Protokoll falsch."},
        {"wrong auth protocol", [](TSnmpSettings& s) { s.AuthProtocol = TSnmpAuthProtocol::authSHA1; },
         "SNMPv3: Authentifizierung fehlgeschlagen - Auth-Passwort oder Auth-Protokoll falsch."},
        {"unknown user", [](TSnmpSettings& s) { s.UserName = "niemand"; }, "SNMPv3: Unbekannter Benutzername."},
        {"level above the user's", [](TSnmpSettings& s) { s.UserName = "u40"; },
         "SNMPv3: Die Sicherheitsstufe wird für diesen Benutzer nicht unterstützt (Auth-/Priv-Einstellung prüfen)."},
    };
    for (const Case& c : cases) {
        TSnmpSettings settings = Settings(sha256aes);
        c.Spoil(settings);
        TSnmpClient client(settings);
        try {
            // Each failure must arrive as ESnmpAuthError carrying the agent's reason; any other
            // exception fails the case.
            client.Get({kSysName});
            ADD_FAILURE() << c.What << ": accepted";
        } catch (const ESnmpAuthError& e) {
            EXPECT_STREQ(e.what(), c.Message) << c.What;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.What << ": " << e.what();
        }
    }

    // With a wrong privacy key the agent cannot read the request: it stays silent or reports it.
    TSnmpSettings settings = Settings(sha256aes);
    // Right auth key with a wrong priv key: the agent may drop the request or report it, and both
    // outcomes are accepted; the 300 ms time-out keeps the silent outcome short.
    settings.PrivPassword = "anderes-Kennwort";
    settings.TimeoutMs = 300;
    TSnmpClient client(settings);
    try {
        client.Get({kSysName});
        ADD_FAILURE() << "wrong privacy password accepted";
    } catch (const ESnmpTimeout&) {
        SUCCEED();
    } catch (const ESnmpAuthError& e) {
        EXPECT_STREQ(e.what(), "SNMPv3: Entschlüsselung fehlgeschlagen - Privacy-Passwort oder Privacy-Protokoll falsch.");
    }
}

TEST_F(AgentV3, ClientResynchronisesAfterTheAgentRestarted)
{
    const TCombination sha1des{TSnmpAuthProtocol::authSHA1, TSnmpPrivProtocol::privDES};
    // The first Get makes the client learn the engine id; after the restart the same client must
    // read the same value again without the caller seeing an error.
    TSnmpClient client(Settings(sha1des));
    const auto before = client.Get({kSysName});
    const TBytes engine = client.EngineId();
    FAgent->Restart();   // engine boots goes up by one
    const auto after = client.Get({kSysName});
    EXPECT_EQ(AsToolOutput(after), AsToolOutput(before));
    // The configuration fixes the engine id, so only the boots counter changed and the id the
    // client holds must be the same.
    EXPECT_EQ(client.EngineId(), engine);
}
