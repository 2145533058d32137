// Scrapes through the fleet poller against scripted agents: agents that refuse big answers,
// return their rows out of order or refuse the 64-bit column once, and the requests that
// profiles and sparse or dense tables lead to.
#include "exporter/fleet_poller.h"
#include "exporter/profile.h"
#include "monitor/if_mib.h"
#include "snmp/oid.h"
#include "tests/monitor/fake_mib_agent.h"
#include "tests/support/loopback_socket.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <set>

using namespace Exporter;
using namespace MonitorTest;
using Snmp::TBytes;

namespace {

constexpr int kInterfaces = 10;
constexpr int kTooBigAbove = 40;   // bindings an agent answers at most

std::string Column(const char* AOid, int AIfIndex)
{
    return std::string(AOid) + "." + std::to_string(AIfIndex);
}

// A switch of ten ports with every column the exporter reads. The 64-bit octet counters
// differ from the 32-bit ones, so a reading tells which it came from.
TFakeMibAgent::TTable SwitchTable()
{
    namespace M = Snmp::IfMib;
    TFakeMibAgent::TTable table = {{M::SysUpTime, TimeTicks(500000)}, {M::IfNumber, Int(kInterfaces)}};
    for (int i = 1; i <= kInterfaces; ++i) {
        const auto u = static_cast<uint32_t>(i);
        for (const auto& [oid, value] : std::vector<std::pair<const char*, TBytes>>{
                 {M::IfDescr, Str("Port " + std::to_string(i))}, {M::IfType, Int(6)},
                 {M::IfSpeed, Gauge32(1000000000)}, {M::IfAdminStatus, Int(1)}, {M::IfOperStatus, Int(i % 3 == 0 ? 2 : 1)},
                 {M::IfInOctets, Counter32(1000 + u)}, {M::IfInUcastPkts, Counter32(10 + u)},
                 {M::IfInDiscards, Counter32(20 + u)}, {M::IfInErrors, Counter32(30 + u)},
                 {M::IfOutOctets, Counter32(2000 + u)}, {M::IfOutUcastPkts, Counter32(40 + u)},
                 {M::IfOutDiscards, Counter32(50 + u)}, {M::IfOutErrors, Counter32(60 + u)},
                 {M::IfName, Str("Gi0/" + std::to_string(i))}, {M::IfInMulticastPkts, Counter32(u)},
                 {M::IfInBroadcastPkts, Counter32(u)}, {M::IfOutMulticastPkts, Counter32(u)},
                 {M::IfOutBroadcastPkts, Counter32(u)}, {M::IfHCInOctets, Counter64(1'000'000'000'000 + u)},
                 {M::IfHCInUcastPkts, Counter64(70 + u)}, {M::IfHCInMulticastPkts, Counter64(71 + u)},
                 {M::IfHCInBroadcastPkts, Counter64(72 + u)}, {M::IfHCOutOctets, Counter64(2'000'000'000'000 + u)},
                 {M::IfHCOutUcastPkts, Counter64(73 + u)}, {M::IfHCOutMulticastPkts, Counter64(74 + u)},
                 {M::IfHCOutBroadcastPkts, Counter64(75 + u)}, {M::IfHighSpeed, Gauge32(1000)},
                 {M::IfAlias, Str(i == 1 ? "Uplink" : "")}})
            table[Column(oid, i)] = value;
    }
    return table;
}

const TMibRows& SwitchRows()
{
    static const TMibRows rows = MibRows(SwitchTable());
    return rows;
}

TFakeMibAgent::TReplies Reply(const Snmp::TParsedPdu& APdu, const TTableAnswer& AAnswer)
{
    return {{TestSupport::ResponseV2c(static_cast<int32_t>(APdu.RequestId), AAnswer.Oids, AAnswer.Values,
                                      AAnswer.ErrorStatus, AAnswer.ErrorIndex)}};
}

// The interface rows (ifIndex) that the agent read to answer a request.
std::set<int64_t> RowsRead(const Snmp::TParsedPdu& APdu)
{
    std::set<int64_t> rows;
    for (const std::string& oid : AnswerFromTable(SwitchRows(), APdu, false).Oids) {
        if (Snmp::OidInSubtree(oid, "1.3.6.1.2.1.2.2.1") || Snmp::OidInSubtree(oid, "1.3.6.1.2.1.31.1.1.1"))
            rows.insert(Snmp::OidLastArc(oid));
    }
    return rows;
}

class FleetScrape : public ::testing::Test {
protected:
    // One scrape of the agent, its state kept under one key between scrapes.
    TDeviceReading Scrape(const TFakeMibAgent& AAgent, TScrapeSettings AScrape = {},
                          Snmp::TSnmpVersion AVersion = Snmp::TSnmpVersion::snmpV2c)
    {
        TScrapeOrder order;
        order.Key = AVersion == Snmp::TSnmpVersion::snmpV1 ? "switch v1" : "switch";
        std::string error;
        order.Endpoint = *Snmp::ResolveEndpoint("127.0.0.1", AAgent.Port(), error);
        AScrape.Settings = std::make_shared<const Snmp::TSnmpSettings>(AAgent.Settings(AVersion));
        AScrape.Device = {"127.0.0.1", AAgent.Port()};
        AScrape.Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        order.Scrape = std::move(AScrape);
        std::promise<TScrapeOutcome> outcome;
        FFleet.Submit(std::move(order), [&](TScrapeOutcome AOutcome) { outcome.set_value(std::move(AOutcome)); });
        TScrapeOutcome done = outcome.get_future().get();
        EXPECT_FALSE(done.Busy) << done.Reading.Error;
        return std::move(done.Reading);
    }

    // Every interface read, with the 64-bit counters and the values of the table.
    static void ExpectEveryInterfaceRead(const TDeviceReading& AReading)
    {
        ASSERT_TRUE(AReading.Up) << AReading.Error;
        ASSERT_EQ(AReading.Counters.size(), static_cast<size_t>(kInterfaces));
        for (int i = 1; i <= kInterfaces; ++i) {
            const Snmp::TPollResult& r = AReading.Counters[static_cast<size_t>(i - 1)];
            EXPECT_EQ(r.IfIndex, i);
            EXPECT_TRUE(r.Valid && r.ErrValid) << i;
            EXPECT_EQ(r.InOctets, 1'000'000'000'000 + static_cast<uint64_t>(i)) << i;
            EXPECT_EQ(r.OutErrors, 60 + static_cast<uint64_t>(i)) << i;
            EXPECT_EQ(r.OperStatus, i % 3 == 0 ? 2 : 1) << i;
            EXPECT_EQ(r.AdminStatus, 1) << i;
        }
    }

    TFleetPoller FFleet{16};
};

TEST_F(FleetScrape, AgentRefusingMoreThanFortyBindingsIsReadWhole)
{
    const TFakeMibAgent agent(SwitchTable(), [](const Snmp::TParsedPdu& APdu, size_t, TFakeMibAgent::TReplies AAnswer) {
        TTableAnswer answer = AnswerFromTable(SwitchRows(), APdu, false);
        if (answer.Oids.size() <= kTooBigAbove)
            return AAnswer;
        return Reply(APdu, {{}, {}, 1, 0});   // tooBig
    });
    for (const uint32_t columns : {Snmp::CycleOctets | Snmp::CycleErrors | Snmp::CycleOper | Snmp::CycleAdmin,
                                   Snmp::CycleOctets | Snmp::CycleErrors | Snmp::CycleOper | Snmp::CycleAdmin |
                                       Snmp::CycleDiscards | Snmp::CyclePackets}) {
        TScrapeSettings wanted;
        wanted.Columns = columns;
        const TDeviceReading reading = Scrape(agent, wanted);
        ExpectEveryInterfaceRead(reading);
        for (const Snmp::TPollResult& r : reading.Counters)
            EXPECT_EQ(r.UnicastValid && r.MulticastValid && r.BroadcastValid, (columns & Snmp::CyclePackets) != 0)
                << r.IfIndex;
    }
}

// Where the agent's answers start over after their second row.
enum class TBroken { DescriptiveWalk, CounterWalk };

struct TDisorderCase {
    TBroken Where;
    const char* Reason;   // part of the error without allow_nonincreasing_oids
};

void PrintTo(const TDisorderCase& ACase, std::ostream* AOut)
{
    *AOut << (ACase.Where == TBroken::DescriptiveWalk ? "descriptive walk" : "counter walk");
}

class RowsOutOfOrder : public FleetScrape, public ::testing::WithParamInterface<TDisorderCase> {};

TEST_P(RowsOutOfOrder, DeviceIsDownWithTheReasonUnlessAllowedThenEveryInterfaceIsRead)
{
    const TBroken where = GetParam().Where;
    const TFakeMibAgent agent(SwitchTable(), [where](const Snmp::TParsedPdu& APdu, size_t,
                                                     TFakeMibAgent::TReplies AAnswer) {
        // The descriptive columns are walked one column a request, the counters many at once.
        const bool walk = APdu.Tag == Snmp::PduTag::GetBulkRequest;
        if (!walk || (APdu.Bindings.size() == 1) != (where == TBroken::DescriptiveWalk))
            return AAnswer;
        TTableAnswer answer = AnswerFromTable(SwitchRows(), APdu, false);
        const size_t columns = APdu.Bindings.size();
        for (size_t i = 2 * columns; i < answer.Oids.size(); ++i) {
            answer.Oids[i] = answer.Oids[i % (2 * columns)];
            answer.Values[i] = answer.Values[i % (2 * columns)];
        }
        return Reply(APdu, answer);
    });
    const TDeviceReading broken = Scrape(agent);
    EXPECT_FALSE(broken.Up);
    EXPECT_NE(broken.Error.find("nicht aufsteigend"), std::string::npos) << broken.Error;
    EXPECT_NE(broken.Error.find(GetParam().Reason), std::string::npos) << broken.Error;

    TScrapeSettings allowed;
    allowed.AllowNonIncreasingOids = true;
    ExpectEveryInterfaceRead(Scrape(agent, allowed));
}

INSTANTIATE_TEST_SUITE_P(Where, RowsOutOfOrder, ::testing::Values(
    TDisorderCase{TBroken::DescriptiveWalk, "OID 1.3.6.1.2.1.2.2.1.2.1 folgt auf 1.3.6.1.2.1.2.2.1.2.2"},
    TDisorderCase{TBroken::CounterWalk, "Spalte 1.3.6.1.2.1.31.1.1.1.6: OID 1.3.6.1.2.1.31.1.1.1.6.1 folgt auf"}));

TEST_F(FleetScrape, RefusedHighCapacityColumnOnARefreshKeepsEveryInterfacesWidth)
{
    std::atomic<bool> refuse{false};
    const TFakeMibAgent agent(SwitchTable(), [&refuse](const Snmp::TParsedPdu& APdu, size_t,
                                                       TFakeMibAgent::TReplies AAnswer) {
        const bool highCapacityWalk = APdu.Tag == Snmp::PduTag::GetBulkRequest && APdu.Bindings.size() == 1 &&
                                      Snmp::OidInSubtree(APdu.Bindings[0].Oid, Snmp::IfMib::IfHCInOctets);
        if (refuse.load() && highCapacityWalk)
            return Reply(APdu, {{APdu.Bindings[0].Oid}, {}, 5, 1});   // genErr
        return AAnswer;
    });
    TScrapeSettings everyTime;
    everyTime.CacheTime = std::chrono::seconds(0);
    ExpectEveryInterfaceRead(Scrape(agent, everyTime));
    refuse = true;
    const TDeviceReading refreshed = Scrape(agent, everyTime);
    EXPECT_TRUE(refreshed.Refreshed);
    ExpectEveryInterfaceRead(refreshed);
    for (const TInterfaceInfo& info : *refreshed.Interfaces)
        EXPECT_TRUE(info.Use64) << info.IfIndex;
}

TEST_F(FleetScrape, CorruptAnswersAreLoggedAsSuchNotAsSilence)
{
    std::atomic<bool> corrupt{false};
    const TFakeMibAgent agent(SwitchTable(), [&corrupt](const Snmp::TParsedPdu&, size_t, TFakeMibAgent::TReplies AAnswer) {
        if (corrupt.load()) {
            for (TestSupport::TReply& reply : AAnswer)
                reply.Bytes.resize(reply.Bytes.size() / 2);   // cut off on the way
        }
        return AAnswer;
    });
    ASSERT_TRUE(Scrape(agent).Up);
    corrupt = true;
    const TDeviceReading reading = Scrape(agent);
    EXPECT_FALSE(reading.Up);
    EXPECT_TRUE(reading.TimedOut);
    EXPECT_NE(reading.Error.find("Antworten des Geräts waren beschädigt oder passten zu keiner Anfrage"),
              std::string::npos)
        << reading.Error;
    EXPECT_GE(FFleet.Counts().Rejected, 1U);
}

struct TPlanCase {
    const char* Why;
    std::set<int32_t> Admitted;
    bool Gets;                    // the counters are read by Get rather than by walking the table
    size_t Requests;              // counter requests of a scrape with the cache filled
};

void PrintTo(const TPlanCase& ACase, std::ostream* AOut)
{
    *AOut << '"' << ACase.Why << '"';
}

class RequestPlan : public FleetScrape, public ::testing::WithParamInterface<TPlanCase> {};

TEST_P(RequestPlan, RowsLeftOutAreNeverReadByTheAgent)
{
    const TPlanCase& c = GetParam();
    const TFakeMibAgent agent(SwitchTable());
    TScrapeSettings wanted;
    wanted.Admits = [&c](const TInterfaceInfo& AInterface) { return c.Admitted.count(AInterface.IfIndex) != 0; };
    ASSERT_TRUE(Scrape(agent, wanted).Up);
    const size_t before = agent.Requests().size();
    const TDeviceReading reading = Scrape(agent, wanted);
    ASSERT_TRUE(reading.Up) << reading.Error;
    ASSERT_EQ(reading.Counters.size(), c.Admitted.size());
    for (const Snmp::TPollResult& r : reading.Counters) {
        EXPECT_EQ(c.Admitted.count(r.IfIndex), 1U) << r.IfIndex;
        EXPECT_TRUE(r.Valid) << r.IfIndex;
    }

    // The scrape's first request checks sysUpTime and ifNumber; the rest read the counters.
    const std::vector<Snmp::TParsedPdu> requests = agent.Requests();
    ASSERT_EQ(requests.size(), before + 1 + c.Requests);
    for (size_t i = before + 1; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].Tag, c.Gets ? Snmp::PduTag::GetRequest : Snmp::PduTag::GetBulkRequest) << i;
        EXPECT_LE(AnswerFromTable(SwitchRows(), requests[i], false).Oids.size(), 50U) << i;
        for (const int64_t row : RowsRead(requests[i]))
            EXPECT_EQ(c.Admitted.count(static_cast<int32_t>(row)), 1U) << "request " << i << " read row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, RequestPlan, ::testing::Values(
    TPlanCase{"dense: every row, seven rows of seven columns to a walk", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, 2},
    TPlanCase{"rows 5 and 6 left out: the walk stops before them", {1, 2, 3, 4, 7, 8, 9, 10}, false, 2},
    TPlanCase{"sparse: two of ten rows, asked by Get", {1, 10}, true, 1},
    TPlanCase{"none", {}, false, 0}));


// Agents that lack some of the columns a profile asks for, on every row or on one.
struct TLackingCase {
    const char* Why;
    std::vector<const char*> Lacks;   // columns, or the whole ifXTable
    int OnlyRow;                      // the one row that lacks them; 0: every row
    // What row 1 delivers then; 0: nothing.
    uint64_t InOctets;
    uint64_t InUnicast;
    uint64_t OutMulticast;
    uint64_t InBroadcast;
    bool Discards;
};

void PrintTo(const TLackingCase& ACase, std::ostream* AOut)
{
    *AOut << '"' << ACase.Why << '"';
}

class LackingColumns : public FleetScrape, public ::testing::WithParamInterface<TLackingCase> {};

TEST_P(LackingColumns, TheDeviceStaysUpAndOnlyWhatIsMissingIsLeftOut)
{
    const TLackingCase& c = GetParam();
    TFakeMibAgent::TTable table = SwitchTable();
    std::erase_if(table, [&c](const auto& ARow) {
        const bool row = c.OnlyRow == 0 || Snmp::OidLastArc(ARow.first) == c.OnlyRow;
        return row && std::any_of(c.Lacks.begin(), c.Lacks.end(),
                                  [&](const char* AColumn) { return Snmp::OidInSubtree(ARow.first, AColumn); });
    });
    const TFakeMibAgent agent(table);
    // Every row by a table walk; two rows by Gets.
    for (const std::set<int32_t>& admitted : {std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, std::set<int32_t>{1, 3}}) {
        SCOPED_TRACE(admitted.size());
        TScrapeSettings wanted;
        wanted.Columns = Snmp::CycleOctets | Snmp::CycleErrors | Snmp::CycleOper | Snmp::CycleAdmin |
                         Snmp::CycleDiscards | Snmp::CyclePackets;
        wanted.Admits = [&admitted](const TInterfaceInfo& AInterface) { return admitted.contains(AInterface.IfIndex); };
        const TDeviceReading reading = Scrape(agent, wanted);
        ASSERT_TRUE(reading.Up) << reading.Error;
        ASSERT_EQ(reading.Counters.size(), admitted.size());
        EXPECT_FALSE(reading.MissingColumns.empty());
        for (const Snmp::TPollResult& r : reading.Counters) {
            const bool lacking = c.OnlyRow == 0 || r.IfIndex == c.OnlyRow;
            EXPECT_TRUE(r.Valid && r.ErrValid && r.OperStatus != 0 && r.AdminStatus != 0) << r.IfIndex;
            if (!lacking) {
                EXPECT_TRUE(r.DiscardsValid && r.UnicastValid && r.MulticastValid && r.BroadcastValid) << r.IfIndex;
                continue;
            }
            const auto u = static_cast<uint64_t>(r.IfIndex);
            EXPECT_EQ(r.InOctets, c.InOctets + u - 1) << r.IfIndex;
            EXPECT_EQ(r.UnicastValid ? r.InUnicast : 0, c.InUnicast == 0 ? 0 : c.InUnicast + u - 1) << r.IfIndex;
            EXPECT_EQ(r.MulticastValid ? r.OutMulticast : 0, c.OutMulticast == 0 ? 0 : c.OutMulticast + u - 1) << r.IfIndex;
            EXPECT_EQ(r.BroadcastValid ? r.InBroadcast : 0, c.InBroadcast == 0 ? 0 : c.InBroadcast + u - 1) << r.IfIndex;
            EXPECT_EQ(r.DiscardsValid, c.Discards) << r.IfIndex;
        }
    }
}

namespace M = Snmp::IfMib;
constexpr const char* kIfXTable = "1.3.6.1.2.1.31.1.1.1";

// A v1 agent refuses a whole Get for one column it lacks (noSuchName): the interface is asked
// again without that column, and keeps the others.
TEST_F(FleetScrape, V1AgentLackingColumnsKeepsTheRest)
{
    TFakeMibAgent::TTable table = SwitchTable();
    std::erase_if(table, [](const auto& ARow) {
        return Snmp::OidInSubtree(ARow.first, kIfXTable) || ARow.first == Column(M::IfInDiscards, 3);
    });
    const TFakeMibAgent agent(table);
    TScrapeSettings wanted;
    wanted.Columns = Snmp::CycleOctets | Snmp::CycleErrors | Snmp::CycleOper | Snmp::CycleAdmin | Snmp::CycleDiscards |
                     Snmp::CyclePackets;
    const TDeviceReading reading = Scrape(agent, wanted, Snmp::TSnmpVersion::snmpV1);
    ASSERT_TRUE(reading.Up) << reading.Error;
    ASSERT_EQ(reading.Counters.size(), static_cast<size_t>(kInterfaces));
    for (const Snmp::TPollResult& r : reading.Counters) {
        const auto u = static_cast<uint64_t>(r.IfIndex);
        EXPECT_TRUE(r.Valid && r.ErrValid && r.OperStatus != 0 && r.AdminStatus != 0) << r.IfIndex;
        EXPECT_EQ(r.InOctets, 1000 + u) << r.IfIndex;
        EXPECT_TRUE(r.UnicastValid) << r.IfIndex;
        EXPECT_EQ(r.OutUnicast, 40 + u) << r.IfIndex;
        EXPECT_FALSE(r.MulticastValid || r.BroadcastValid) << r.IfIndex;
        EXPECT_EQ(r.DiscardsValid, r.IfIndex != 3) << r.IfIndex;
    }
    EXPECT_FALSE(reading.MissingColumns.empty());
}

INSTANTIATE_TEST_SUITE_P(Agents, LackingColumns, ::testing::Values(
    TLackingCase{"no 64-bit broadcast: the 32-bit column stands in", {M::IfHCInBroadcastPkts, M::IfHCOutBroadcastPkts}, 0,
                 1'000'000'000'001, 71, 75, 1, true},
    TLackingCase{"32-bit packet counters only",
                 {M::IfHCInUcastPkts, M::IfHCOutUcastPkts, M::IfHCInMulticastPkts, M::IfHCOutMulticastPkts,
                  M::IfHCInBroadcastPkts, M::IfHCOutBroadcastPkts},
                 0, 1'000'000'000'001, 11, 1, 1, true},
    TLackingCase{"no ifXTable: 32-bit octets and unicast, no multicast and broadcast", {kIfXTable}, 0, 1001, 11, 0, 0, true},
    TLackingCase{"one row without discards", {M::IfInDiscards}, 3, 1'000'000'000'001, 71, 75, 73, false}));
} // namespace

// The loop's bookkeeping: who gets the slot, who waits behind its device, and how soon a
// scrape whose client has gone hears so.
class FleetOrder : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;

    // An order for the device of AKey at APort; its outcome's reason (empty when read) is
    // noted in the order outcomes come in.
    void Submit(TFleetPoller& AFleet, const std::string& AKey, uint16_t APort, std::chrono::milliseconds ABudget,
                std::shared_ptr<TCancelSignal> ACancel = std::make_shared<TCancelSignal>(), int32_t ATimeoutMs = 1000)
    {
        TScrapeOrder order;
        order.Key = AKey;
        std::string error;
        order.Endpoint = *Snmp::ResolveEndpoint("127.0.0.1", APort, error);
        Snmp::TSnmpSettings settings = FAgent.Settings();
        settings.TimeoutMs = ATimeoutMs;
        order.Scrape.Settings = std::make_shared<const Snmp::TSnmpSettings>(settings);
        order.Scrape.Device = {"127.0.0.1", APort};
        order.Scrape.Deadline = Clock::now() + ABudget;
        order.Cancelled = std::move(ACancel);
        AFleet.Submit(std::move(order), [this, AKey](TScrapeOutcome AOutcome) {
            const std::lock_guard guard(FLock);
            FOutcomes.emplace_back(AKey, AOutcome.Busy ? AOutcome.Reading.Error : AOutcome.Reading.Up ? "" : "down");
            FDone.notify_all();
        });
    }

    std::vector<std::pair<std::string, std::string>> WaitFor(size_t ACount, std::chrono::seconds AWithin = std::chrono::seconds(10))
    {
        std::unique_lock lock(FLock);
        FDone.wait_for(lock, AWithin, [&] { return FOutcomes.size() >= ACount; });
        return FOutcomes;
    }

    const TFakeMibAgent FAgent{SwitchTable()};
    const uint16_t FSilentPort = TestSupport::FreeUdpPort();   // nobody answers there
    std::mutex FLock;
    std::condition_variable FDone;
    std::vector<std::pair<std::string, std::string>> FOutcomes;
};

// One slot: a silent device holds it until its budget is spent; then the waiting scrapes get it
// in the order they came, a device's second scrape behind its first, and a scrape that cannot
// get it before its own deadline is told why.
TEST_F(FleetOrder, TheSlotPassesInOrderOfArrival)
{
    TFleetPoller fleet(1);
    Submit(fleet, "silent", FSilentPort, std::chrono::seconds(5));   // down after its one try of 1 s
    Submit(fleet, "b", FAgent.Port(), std::chrono::seconds(5));
    Submit(fleet, "silent", FSilentPort, std::chrono::milliseconds(500));
    Submit(fleet, "c", FAgent.Port(), std::chrono::seconds(5));
    Submit(fleet, "d", FAgent.Port(), std::chrono::milliseconds(100));
    const auto outcomes = WaitFor(5);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"d", "Zu viele gleichzeitige Abfragen (max_concurrent_scrapes)."},
        {"silent", "Die vorige Abfrage dieses Geräts läuft noch."},
        {"silent", "down"},
        {"b", ""},
        {"c", ""}};
    EXPECT_EQ(outcomes, expected);
}

// A scrape whose client has gone ends when the signal comes, whether it talks to its device or
// waits for a slot, long before its budget; the slot goes on to the next.
TEST_F(FleetOrder, ACancelledScrapeEndsAtOnce)
{
    TFleetPoller fleet(1);
    const auto talking = std::make_shared<TCancelSignal>();
    const auto waiting = std::make_shared<TCancelSignal>();
    Submit(fleet, "silent", FSilentPort, std::chrono::seconds(30), talking, 20000);
    Submit(fleet, "other", FSilentPort, std::chrono::seconds(30), waiting, 20000);
    Submit(fleet, "b", FAgent.Port(), std::chrono::seconds(30));
    const auto started = Clock::now();
    waiting->Cancel();
    EXPECT_EQ(WaitFor(1, std::chrono::seconds(5)).back(), std::make_pair(std::string("other"), std::string("Abfrage abgebrochen.")));
    talking->Cancel();
    const auto outcomes = WaitFor(3, std::chrono::seconds(5));
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[1].first, "silent");
    EXPECT_EQ(outcomes[2], std::make_pair(std::string("b"), std::string()));
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
}

// A job dropped before its time never runs; the others run at theirs, the last at the end.
TEST(FleetJobs, ADroppedJobDoesNotRun)
{
    std::atomic<int> ran{0};
    {
        TFleetPoller fleet(1);
        const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        const uint64_t dropped = fleet.At(soon, [&] { ran += 100; });
        // Due after the dropped one: once it has run, the dropped one's time has passed too.
        std::promise<void> kept;
        fleet.At(soon + std::chrono::milliseconds(50), [&] {
            ran += 1;
            kept.set_value();
        });
        fleet.At(soon + std::chrono::hours(1), [&] { ran += 10; });
        fleet.Drop(dropped);
        ASSERT_EQ(kept.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(ran.load(), 1);
    }
    EXPECT_EQ(ran.load(), 11);
}
