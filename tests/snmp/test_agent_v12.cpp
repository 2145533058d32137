// The engine against a real Net-SNMP agent, compared with what Net-SNMP's own tools read.
#include "snmp/client.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

using namespace Snmp;
using TestSupport::RunProcess;
using TestSupport::TSnmpdAgent;

namespace {

// Column root that every walk below starts from; the restricted community's view in kExtraConfig
// is built on the same subtree.
constexpr const char* kIfDescr = "1.3.6.1.2.1.2.2.1.2";
// A full instance (index 1) rather than a column, so it is used with Get and SetString and never
// walked.
constexpr const char* kIfAlias1 = "1.3.6.1.2.1.31.1.1.1.18.1";

// A community whose view ends with ifDescr, so a v1 walk of that column runs into noSuchName.
const char* const kExtraConfig =
    "view descronly included 1.3.6.1.2.1.2.2.1.2\n"
    "rocommunity descr 127.0.0.1 -V descronly\n";

// One agent is started for the whole suite and shared by every test through the static FAgent;
// each test only creates clients against it.
class AgentV12 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FAgent = new TSnmpdAgent(kExtraConfig); }
    static void TearDownTestSuite()
    {
        delete FAgent;
        FAgent = nullptr;
    }

    // Points the caller's client at the shared agent with the given version and community and
    // returns that same client, so a request can be chained onto the call; the client passed in
    // must outlive the returned reference.
    static TSnmpClient& Client(TSnmpClient& AClient, TSnmpVersion AVersion, const std::string& ACommunity)
    {
        TSnmpSettings settings;
        settings.Host = TSnmpdAgent::Host;
        settings.Port = FAgent->Port();
        settings.Version = AVersion;
        settings.Community = ACommunity;
        AClient.Reconfigure(settings);
        return AClient;
    }

    // "OID value" pairs as printed by a Net-SNMP tool with -On -Oq -Ot; strings lose their quotes.
    static std::vector<std::pair<std::string, std::string>> Tool(const std::vector<std::string>& AArgs)
    {
        // The tool runs with MIBS set to an empty value, so its output does not depend on the MIB
        // list of the calling environment; a failed exit is recorded, but whatever was printed is
        // still parsed.
        const auto result = RunProcess(AArgs, {{"MIBS", ""}});
        EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
        std::vector<std::pair<std::string, std::string>> rows;
        std::istringstream lines(result.Stdout);
        std::string line;
        while (std::getline(lines, line)) {
            // Each line splits at its first space: '.1.3.6.1.2.1.1.5.0 "name"' gives the OID
            // '.1.3.6.1.2.1.1.5.0' and the value '"name"'; a line without a space gets an empty
            // value.
            const auto space = line.find(' ');
            std::string oid = line.substr(0, space);
            std::string value = space == std::string::npos ? "" : line.substr(space + 1);
            // Only a value that both starts and ends with a quote loses them, so '"name"' becomes
            // 'name', while a lone '"' of size 1 stays as it is.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // Net-SNMP prints OIDs with a leading dot that the client's OIDs lack, so the dot is
            // dropped to make the pairs comparable.
            rows.emplace_back(oid.substr(oid.front() == '.' ? 1 : 0), value);
        }
        return rows;
    }

    // Reduces the client's bindings to the same OID/string pairs Tool yields, so both sides can be
    // compared as whole vectors, order included.
    static std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<TSnmpVarBind>& ABinds)
    {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const TSnmpVarBind& b : ABinds)
            rows.emplace_back(b.Oid, b.StrValue);
        return rows;
    }

    // Set in SetUpTestSuite and deleted in TearDownTestSuite; null outside the suite's run.
    static TSnmpdAgent* FAgent;
};

TSnmpdAgent* AgentV12::FAgent = nullptr;

} // namespace

TEST_F(AgentV12, GetOfTheSystemGroupMatchesSnmpget)
{
    const std::vector<std::string> oids = {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.4.0",
                                           "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0"};
    // The same five OIDs are read under v1 and v2c, each time with a fresh client, and compared
    // with snmpget run at that version.
    for (const TSnmpVersion version : {TSnmpVersion::snmpV1, TSnmpVersion::snmpV2c}) {
        TSnmpClient client;
        const auto binds = Client(client, version, "public").Get(oids);
        std::vector<std::string> args = {"snmpget", version == TSnmpVersion::snmpV1 ? "-v1" : "-v2c", "-c", "public",
                                         "-On", "-Oq", "-Ot", FAgent->Target()};
        args.insert(args.end(), oids.begin(), oids.end());
        auto expected = Tool(args);
        for (auto& [oid, value] : expected)   // Net-SNMP writes OID values with a leading dot
            if (!value.empty() && value.front() == '.')
                value.erase(0, 1);
        EXPECT_EQ(Pairs(binds), expected);
        // Index 3 is sysName.0, the fourth OID; besides matching the tool, it must equal this
        // exact text.
        EXPECT_EQ(binds.at(3).StrValue, "tarnwell-test");
        // Index 1 is sysObjectID.0, whose value must come back typed as an OBJECT IDENTIFIER, tag
        // 0x06.
        EXPECT_EQ(binds.at(1).ValueType, 0x06);
    }
    TSnmpClient client;
    // sysUpTime.0 is read on its own because it changes between the client's read and the tool's,
    // so only its type is checked: TimeTicks, 0x43.
    const auto uptime = Client(client, TSnmpVersion::snmpV2c, "public").Get({"1.3.6.1.2.1.1.3.0"});
    ASSERT_EQ(uptime.size(), 1u);
    EXPECT_EQ(uptime[0].ValueType, 0x43);
}

TEST_F(AgentV12, WalksOfIfDescrMatchTheNetSnmpWalkers)
{
    TSnmpClient v2;
    const auto bulk = Client(v2, TSnmpVersion::snmpV2c, "public").Walk(kIfDescr);
    // This snmpbulkwalk result is also the reference for the restricted-view walk further down.
    const auto expected = Tool({"snmpbulkwalk", "-v2c", "-c", "public", "-On", "-Oq", FAgent->Target(), kIfDescr});
    // An empty reference would let the comparisons pass trivially, so the agent must report at
    // least one interface.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Pairs(bulk), expected);

    TSnmpClient v1;
    const auto next = Client(v1, TSnmpVersion::snmpV1, "public").Walk(kIfDescr);
    EXPECT_EQ(Pairs(next), Tool({"snmpwalk", "-v1", "-c", "public", "-On", "-Oq", FAgent->Target(), kIfDescr}));

    // With a view that ends at ifDescr the agent answers the last GetNext with noSuchName.
    TSnmpClient limited;
    // The 'descr' community sees only the ifDescr subtree, so this v1 walk ends where the agent
    // refuses to go further; it must still yield the same rows as the unrestricted walk.
    const auto viewEnd = Client(limited, TSnmpVersion::snmpV1, "descr").Walk(kIfDescr);
    EXPECT_EQ(Pairs(viewEnd), expected);
    try {
        // A GetNext from the last row must then fail with noSuchName, showing that the walk above
        // stopped at the view's edge.
        limited.GetNext({viewEnd.back().Oid});
        ADD_FAILURE() << "the view does not end at ifDescr";
    } catch (const ESnmpError& e) {
        EXPECT_EQ(e.ErrorStatus(), TErrorStatus::noSuchName);
    }
}

TEST_F(AgentV12, IfAliasWithUmlautsIsWrittenAndReadBackByteExact)
{
    const std::string alias = "Bürogebäude Süd";
    TSnmpClient writer;
    // Written through the 'private' community; the returned binding must carry the same OID and
    // the string unchanged.
    const TSnmpVarBind written = Client(writer, TSnmpVersion::snmpV2c, "private").SetString(kIfAlias1, alias);
    EXPECT_EQ(written.Oid, kIfAlias1);
    EXPECT_EQ(written.StrValue, alias);

    TSnmpClient reader;
    // Read back first through this client, then with snmpget in hex, so the stored bytes are also
    // checked by a reader independent of the client.
    EXPECT_EQ(Client(reader, TSnmpVersion::snmpV2c, "public").Get({kIfAlias1}).at(0).StrValue, alias);
    // snmpget prints the bytes in hex, wrapped over several lines.
    const auto result = RunProcess({"snmpget", "-v2c", "-c", "public", "-Ov", "-Ox", FAgent->Target(), kIfAlias1},
                                   {{"MIBS", ""}});
    std::string bytes;
    // Only hex digits after the first colon are kept, which drops the type label and the spaces
    // and line breaks of the wrapped dump.
    for (const char c : result.Stdout.substr(result.Stdout.find(':') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            bytes += c;
    EXPECT_EQ(bytes, "42C3BC726F676562C3A47564652053C3BC64");
}

TEST_F(AgentV12, ReadCommunityIsRefusedWithNoAccess)
{
    TSnmpClient client;
    try {
        // 'public' may only read, so the agent must refuse the Set with an error status; a
        // time-out is caught in its own handler first, so that it fails the test instead of
        // reaching the general one.
        Client(client, TSnmpVersion::snmpV2c, "public").SetString(kIfAlias1, "x");
        FAIL() << "write with the read community accepted";
    } catch (const ESnmpTimeout&) {
        FAIL() << "refusal reported as time-out";
    } catch (const ESnmpError& e) {
        EXPECT_EQ(e.ErrorStatus(), TErrorStatus::noAccess);
        // The text names the status and its index, 1 for the single binding sent.
        EXPECT_STREQ(e.what(), "SNMP-Fehler: noAccess (Index 1)");
    }
}
