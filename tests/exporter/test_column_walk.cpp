// Several columns walked together against a real snmpd, compared with walking each alone.
#include "exporter/column_walk.h"
#include "monitor/create_client.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>

using TestSupport::TSnmpdAgent;

namespace {

// Columns of different lengths whose values stay put while the test runs: the interface
// table (a few rows), sysORTable (about ten) and one column the agent does not have.
const std::vector<std::string> kColumns = {"1.3.6.1.2.1.2.2.1.2", "1.3.6.1.2.1.1.9.1.3", "1.3.6.1.2.1.2.2.1.3",
                                           "1.3.6.1.2.1.31.1.1.1.1", "1.3.6.1.2.1.2.2.1.99"};

// "ifonly" sees ifDescr and ifType, nothing after them: a v1 walk ends there with noSuchName.
// A small maxGetbulkResponses makes the agent cut every GETBULK answer short.
class ColumnWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FAgent = new TSnmpdAgent("view ifonly included .1.3.6.1.2.1.2.2.1.2\n"
                                 "view ifonly included .1.3.6.1.2.1.2.2.1.3\n"
                                 "rocommunity ifonly 127.0.0.1 -V ifonly\n"
                                 "maxGetbulkResponses 7\n");
    }
    static void TearDownTestSuite()
    {
        delete FAgent;
        FAgent = nullptr;
    }
    static std::unique_ptr<Snmp::TSnmpClient> Client(Snmp::TSnmpVersion AVersion, const std::string& ACommunity,
                                                     int32_t AMaxRepetitions)
    {
        Snmp::TSnmpSettings settings;
        settings.Host = TSnmpdAgent::Host;
        settings.Port = FAgent->Port();
        settings.Version = AVersion;
        settings.Community = ACommunity;
        settings.MaxRepetitions = AMaxRepetitions;
        settings.TimeoutMs = 1000;
        return Snmp::CreateClient(settings);
    }
    static void ExpectSameAsSingleWalks(Snmp::TSnmpClient& AClient, const std::vector<std::string>& AColumns)
    {
        size_t requests = 0;
        const uint64_t sentBefore = AClient.RequestsSent();
        const auto together = Exporter::WalkColumns(AClient, AColumns, [&] { ++requests; });
        ASSERT_EQ(together.size(), AColumns.size());
        size_t rows = 0;
        for (size_t c = 0; c < AColumns.size(); ++c) {
            if (c == 0) {
                EXPECT_EQ(AClient.RequestsSent() - sentBefore, requests);
            }
            const auto alone = AClient.Walk(AColumns[c]);
            ASSERT_EQ(together[c].size(), alone.size()) << AColumns[c];
            for (size_t r = 0; r < alone.size(); ++r) {
                EXPECT_EQ(together[c][r].Oid, alone[r].Oid);
                EXPECT_EQ(together[c][r].StrValue, alone[r].StrValue);
            }
            rows = std::max(rows, alone.size());
        }
        EXPECT_GT(rows, 0U);
    }
    static TSnmpdAgent* FAgent;
};

TSnmpdAgent* ColumnWalk::FAgent = nullptr;

TEST_F(ColumnWalk, GetBulkAnswersCutShortByTheAgent)
{
    for (const int32_t repetitions : {1, 2, 3, 25}) {
        SCOPED_TRACE(repetitions);
        ExpectSameAsSingleWalks(*Client(Snmp::TSnmpVersion::snmpV2c, "public", repetitions), kColumns);
    }
}

TEST_F(ColumnWalk, GetNextOverV1)
{
    ExpectSameAsSingleWalks(*Client(Snmp::TSnmpVersion::snmpV1, "public", 0), kColumns);
}

TEST_F(ColumnWalk, V1ViewEndsWithNoSuchName)
{
    ExpectSameAsSingleWalks(*Client(Snmp::TSnmpVersion::snmpV1, "ifonly", 0),
                            {"1.3.6.1.2.1.2.2.1.2", "1.3.6.1.2.1.2.2.1.3"});
}

} // namespace
