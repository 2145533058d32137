// SNMPv3 through the poll thread and discovery, against the scripted USM agent answering from a
// table: a report that fails one request of a cycle, one engine discovery for all cycles, the
// walks of discovery in flight side by side.
#include "monitor/discovery.h"
#include "monitor/if_mib.h"
#include "monitor/poll_thread.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"
#include "tests/monitor/fake_mib_agent.h"
#include "tests/monitor/poll_cycles.h"
#include "tests/monitor/post_box.h"
#include "tests/support/v3_test_agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>

using namespace Snmp;
using namespace MonitorTest;
using TestSupport::TReply;
using TestSupport::TV3Request;
using TestSupport::TV3Responder;
using TestSupport::TV3TestAgent;

namespace {

// Runs SNMPv3 polling and interface discovery against a TV3TestAgent. Its TV3Responder answers
// each request from a fake MIB table and records every request it received. The helpers build that
// table, turn a decoded request into the agent's Response, and copy the client configuration the
// agent sets up into the TSnmpSettings that TPollThread takes. The poll test lets the thread run
// two cycles, delivers their results through a TPostBox, and then checks both the cycle results
// and the recorded request sequence. The discovery test holds back a batch of answers, so it
// passes only when the column walks are issued concurrently.
constexpr uint32_t kUptime = 12345;

// sysUpTime.0 and the counters of interfaces 1..ACount.
TMibRows CounterRows(int32_t ACount)
{
    TFakeMibAgent::TTable table = CounterTable(ACount);
    // sysUpTime.0 is added to the counter table so that a cycle which reads it reports kUptime,
    // and a cycle whose request carrying it was rejected reports 0.
    table[IfMib::SysUpTime] = TimeTicks(kUptime);
    return MibRows(table);
}

// The agent's Response to a request, read from its rows.
TBytes TableResponse(const TV3TestAgent& AAgent, const TMibRows& ARows, const TV3Request& ARequest)
{
    // The answer covers exactly the OIDs in the request's PDU. The Response reuses the request's
    // RequestId so the client can match it. Reply builds the agent's message around the PDU for
    // that request, and Encode turns it into the bytes sent back.
    const TTableAnswer answer = AnswerFromTable(ARows, ARequest.Pdu, false);
    return AAgent.Encode(AAgent.Reply(ARequest, BuildPdu(PduTag::Response, static_cast<int32_t>(ARequest.Pdu.RequestId),
                                                         answer.ErrorStatus, answer.ErrorIndex, answer.Oids,
                                                         answer.Values)));
}

// Settings for the agent as TV3TestAgent::Configure sets up a client.
TSnmpSettings SettingsFor(const TV3TestAgent& AAgent, uint16_t APort)
{
    // TPollThread takes settings rather than a client. So the agent configures a client exactly as
    // the discovery test does, and each connection and security field is copied over; both tests
    // then reach the agent with the same user, protocols and passwords.
    TSnmpClient client;
    AAgent.Configure(client, APort);
    TSnmpSettings settings;
    settings.Host = client.Host();
    settings.Port = client.Port();
    settings.Version = client.Version();
    settings.TimeoutMs = client.Timeout();
    settings.Retries = client.Retries();
    settings.UserName = client.UserName();
    settings.AuthProtocol = client.AuthProtocol();
    settings.AuthPassword = client.AuthPassword();
    settings.PrivProtocol = client.PrivProtocol();
    settings.PrivPassword = client.PrivPassword();
    settings.ContextName = client.ContextName();
    return settings;
}

} // namespace

// The agent answers the first request that reads interface 1 with a wrongDigests Report instead of
// a Response, and does so once. That cycle must report the error yet keep the results of its other
// requests. The next cycle must read everything, using the engine learned at the start.
TEST(PollV3, AWrongDigestReportFailsItsRequestOnlyAndTheNextCycleReadsAll)
{
    struct Case {
        const char* Name;
        TPollPattern Pattern;
        int32_t Targets;
        // The request of a cycle that reads interface 1 (and sysUpTime.0).
        std::function<bool(const TParsedPdu&)> First;
        int32_t Rejected;   // interfaces 1..Rejected are read by it
        // The requests of a cycle, by the size that tells them apart.
        std::function<size_t(const TParsedPdu&)> Size;
        // These are the expected Size values for the requests of one cycle, in send order; the
        // check below applies them to two cycles in a row.
        std::vector<size_t> Sizes;
    };
    // In the Gets case, 41 + 40 + 20 bindings cover 20 interfaces, and the first Get is one
    // binding larger for sysUpTime.0. In the walk case, the max-repetitions of eight GetBulks of 7
    // and one of 4 add up to 60 rows. The first walk request is the one whose last OID ends in arc
    // 0, so it starts below row 1.
    const Case cases[] = {
        {"Gets of eight interfaces, sysUpTime.0 last in the first", TPollPattern::Gets, 20,
         [](const TParsedPdu& p) { return Mentions(p, 1); }, 8,
         [](const TParsedPdu& p) { return p.Bindings.size(); }, {41, 40, 20}},
        {"table walk of seven columns, seven rows a request", TPollPattern::Automatic, 60,
         [](const TParsedPdu& p) { return p.Tag == PduTag::GetBulkRequest && OidLastArc(p.Bindings.back().Oid) == 0; },
         7, [](const TParsedPdu& p) { return static_cast<size_t>(p.ErrorIndex); }, {7, 7, 7, 7, 7, 7, 7, 7, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TV3TestAgent agent(TSnmpAuthProtocol::authSHA256, TSnmpPrivProtocol::privAES128);
        const TMibRows rows = CounterRows(c.Targets);
        // This makes the Report a one-time event: every later request, including the first request
        // of the second cycle, gets a table Response.
        bool reported = false;
        TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
            if (!reported && c.First(r.Pdu)) {
                reported = true;
                // The Report carries kWrongDigests and message flags 0x00 in place of a Response.
                return std::vector<TReply>{{agent.Report(r, {TestSupport::kWrongDigests}, 0x00)}};
            }
            return std::vector<TReply>{{TableResponse(agent, rows, r)}};
        });
        TPostBox box;
        std::vector<TCycle> cycles;
        {
            // Collect(cycles) is the result callback and goes through box.Dispatcher(), so cycles
            // fills only when RunPending runs the queued posts.
            TPollThread thread(SettingsFor(agent, responder.Port()), Targets(c.Targets), TPollThread::MinIntervalMs,
                               Collect(cycles), box.Dispatcher(), c.Pattern);
            // Waiting for two posts yields at least the failed cycle and the one after it; the
            // thread is destroyed at the closing brace, after its posts have run.
            ASSERT_TRUE(box.WaitPending(2));
            // Posts run only while their thread exists.
            box.RunPending();
        }
        ASSERT_GE(cycles.size(), 2u);

        const TCycle& failed = cycles[0];
        EXPECT_EQ(failed.Error, ReportMessage(TestSupport::kWrongDigests));
        // The pattern has one character per target, in order, with '0' for an invalid result. With
        // 20 targets and 8 rejected, that is eight zeros then twelve ones, which shows the cycle's
        // other Gets still delivered.
        EXPECT_EQ(ValidPattern(failed), std::string(static_cast<size_t>(c.Rejected), '0') +
                                            std::string(static_cast<size_t>(c.Targets - c.Rejected), '1'))
            << "the other requests of the cycle were answered";
        EXPECT_EQ(failed.Results.at(0).UptimeTicks, 0u) << "sysUpTime.0 was in the rejected request";
        // Only the interfaces after the rejected ones carry counters in the failed cycle.
        for (int32_t i = c.Rejected + 1; i <= c.Targets; ++i)
            ExpectCounters(failed.Results.at(static_cast<size_t>(i - 1)), i);

        const TCycle& next = cycles[1];
        EXPECT_EQ(next.Error, "");
        ASSERT_EQ(next.Results.size(), static_cast<size_t>(c.Targets));
        for (int32_t i = 1; i <= c.Targets; ++i)
            ExpectCounters(next.Results[static_cast<size_t>(i - 1)], i);
        EXPECT_EQ(next.Results[0].UptimeTicks, kUptime);

        // The engine probe, then both cycles with the engine found by it (the quick reads
        // between the cycles left aside).
        std::vector<TV3Request> requests = responder.Requests();
        // Quick reads that carry the engine ID are dropped. What remains is the probe, which has
        // no engine ID, followed by the two cycles' requests.
        std::erase_if(requests, [](const TV3Request& ARequest) { return !ARequest.EngineId.empty() && IsQuickRead(ARequest.Pdu); });
        ASSERT_GE(requests.size(), 1 + 2 * c.Sizes.size());
        EXPECT_TRUE(requests[0].EngineId.empty());
        for (size_t i = 1; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].EngineId, agent.EngineId()) << "no second engine discovery, request " << i;
            EXPECT_EQ(requests[i].Boots, agent.Boots) << i;
            // 0x07 is the SNMPv3 msgFlags value for authentication, privacy and reportable
            // together, so every request after the probe asks for authentication and encryption.
            EXPECT_EQ(requests[i].Flags, 0x07) << i;
        }
        // The modulo repeats the one-cycle Sizes for the second cycle; for Gets, requests 1..6
        // must have 41, 40, 20, 41, 40 and 20 bindings. A resend of the rejected request would
        // shift every later size.
        for (size_t i = 0; i < 2 * c.Sizes.size(); ++i)
            EXPECT_EQ(c.Size(requests[1 + i].Pdu), c.Sizes[i % c.Sizes.size()]) << "request " << 1 + i;
        EXPECT_TRUE(c.First(requests[1].Pdu)) << "the rejected request went out first";
        EXPECT_TRUE(c.First(requests[1 + c.Sizes.size()].Pdu)) << "and again first in the next cycle";
    }
}

// Runs DiscoverInterfaces once with a client configured for the agent. It checks both the device
// and interface data built from the table and the shape of the requests sent.
TEST(PollV3, DiscoveryWalksTheColumnsSideBySide)
{
    TFakeMibAgent::TTable table = {
        {IfMib::SysName, Str("core-sw")},
        {IfMib::SysDescr, Str("Scripted USM agent")},
        {IfMib::SysUpTime, TimeTicks(4242)},
    };
    struct Port {
        uint32_t IfIndex;
        const char* Descr;
        const char* Name;
        const char* Alias;
        uint32_t Speed;       // ifSpeed
        uint32_t HighSpeed;   // ifHighSpeed, Mbit/s
        int Admin;
        int Oper;
        bool HcCounters;      // ifHCInOctets present
        uint64_t SpeedBps;    // as discovery combines the two speeds
    };
    // Port 1's two speeds agree. Port 2 has ifSpeed at its 32-bit maximum, and the expected
    // 10'000'000'000 bit/s is its ifHighSpeed of 10'000 Mbit/s. Port 7 has no ifHCInOctets row, so
    // it must come out with Use64 false.
    const Port ports[] = {
        {1, "eth0", "Gi0/1", "uplink", 1'000'000'000, 1000, 1, 1, true, 1'000'000'000},
        {2, "eth1", "Te0/2", "", 4'294'967'295, 10'000, 1, 2, true, 10'000'000'000},
        {7, "mgmt", "Mgmt0", "out of band", 10'000'000, 10, 2, 2, false, 10'000'000},
    };
    for (const Port& p : ports) {
        // Each row index is the ifIndex, so the rows are .1, .2 and .7, and found must keep the
        // gap between 2 and 7.
        const std::string n = "." + std::to_string(p.IfIndex);
        table[IfMib::IfDescr + n] = Str(p.Descr);
        table[IfMib::IfSpeed + n] = Gauge32(p.Speed);
        table[IfMib::IfAdminStatus + n] = Int(p.Admin);
        table[IfMib::IfOperStatus + n] = Int(p.Oper);
        table[IfMib::IfName + n] = Str(p.Name);
        table[IfMib::IfAlias + n] = Str(p.Alias);
        table[IfMib::IfHighSpeed + n] = Gauge32(p.HighSpeed);
        // Only the presence of this row is checked, through Use64.
        if (p.HcCounters)
            table[IfMib::IfHCInOctets + n] = Counter64(5'000'000'000ULL * p.IfIndex);
    }
    const TMibRows rows = MibRows(table);
    const TV3TestAgent agent(TSnmpAuthProtocol::authSHA256, TSnmpPrivProtocol::privAES128);
    // Request 0 is the system group's Get. The answers to the next eight are held back until
    // all eight have arrived: with fewer of them in flight at once the walks would time out.
    std::vector<TReply> held;
    // Answers to requests numbered 1 to 8 are collected in held and returned together with the
    // eighth; any other number is answered at once.
    TV3Responder responder(agent, [&](const TV3Request& r, size_t n) {
        std::vector<TReply> answer = {{TableResponse(agent, rows, r)}};
        if (n < 1 || n > 8)
            return answer;
        held.push_back(answer.front());
        return n == 8 ? held : std::vector<TReply>{};
    });
    TSnmpClient client;
    agent.Configure(client, responder.Port());
    TDeviceInfo device;
    // DiscoverInterfaces fills device from the system group and returns one entry per interface,
    // in the ifIndex order that the checks below expect.
    const std::vector<TPortInfo> found = DiscoverInterfaces(client, device);

    EXPECT_EQ(device.SysName, "core-sw");
    EXPECT_EQ(device.SysDescr, "Scripted USM agent");
    EXPECT_EQ(device.UptimeTicks, 4242u);
    ASSERT_EQ(found.size(), std::size(ports));
    for (size_t i = 0; i < found.size(); ++i) {
        const Port& p = ports[i];
        SCOPED_TRACE(p.Descr);
        EXPECT_EQ(found[i].IfIndex, static_cast<int32_t>(p.IfIndex));
        EXPECT_EQ(found[i].Descr, p.Descr);
        EXPECT_EQ(found[i].Name, p.Name);
        EXPECT_EQ(found[i].Alias, p.Alias);
        EXPECT_EQ(found[i].SpeedBps, p.SpeedBps);
        EXPECT_EQ(found[i].AdminStatus, p.Admin);
        EXPECT_EQ(found[i].OperStatus, p.Oper);
        EXPECT_EQ(found[i].Use64, p.HcCounters);
        // The table has no address rows, so the address walks find nothing for any interface.
        EXPECT_TRUE(found[i].IpAddresses.empty());
    }

    // The probe, the Get, then one GetBulk per column: 25 rows end every walk at once.
    const std::set<std::string> columns = {
        IfMib::IfDescr,     IfMib::IpAdEntNetMask, IfMib::IpAdEntIfIndex, IfMib::IpAddressPrefix,
        IfMib::IpAddressIfIndex, IfMib::IfSpeed, IfMib::IfAdminStatus, IfMib::IfOperStatus,
        IfMib::IfName,      IfMib::IfAlias,        IfMib::IfHighSpeed,    IfMib::IfHCInOctets};
    const std::vector<TV3Request> requests = responder.Requests();
    // Twelve columns give 14 requests in all, which means each column was walked by a single
    // GetBulk.
    ASSERT_EQ(requests.size(), 2 + columns.size());
    EXPECT_TRUE(requests[0].EngineId.empty());
    EXPECT_EQ(requests[1].Pdu.Tag, PduTag::GetRequest);
    // The Get reads sysName, sysDescr and sysUpTime together.
    EXPECT_EQ(requests[1].Pdu.Bindings.size(), 3u);
    std::set<std::string> walked;
    for (size_t i = 2; i < requests.size(); ++i) {
        const TParsedPdu& pdu = requests[i].Pdu;
        EXPECT_EQ(pdu.Tag, PduTag::GetBulkRequest) << i;
        // In a GetBulk the error-index field carries max-repetitions, and it must equal the
        // client's own setting.
        EXPECT_EQ(pdu.ErrorIndex, client.MaxRepetitions()) << i;
        ASSERT_EQ(pdu.Bindings.size(), 1u) << i;
        walked.insert(pdu.Bindings[0].Oid);
        // Requests 2 to 9 are the eight whose answers were held. Eight distinct OIDs among them
        // show that eight walks were in flight at once, rather than one column after another.
        if (i == 9) {
            EXPECT_EQ(walked.size(), 8u) << "the first eight walks are of eight columns";
        }
    }
    EXPECT_EQ(walked, columns);
}
