// The poll thread against a scripted agent: batching, fall-back, failures, timing, shut-down.
#include "monitor/poll_cycle.h"
#include "monitor/poll_thread.h"
#include "monitor/port_info.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"
#include "tests/monitor/fake_mib_agent.h"
#include "tests/monitor/poll_cycles.h"
#include "tests/monitor/post_box.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace Snmp;
using namespace MonitorTest;
using namespace std::chrono_literals;
using TReplies = TFakeMibAgent::TReplies;

namespace {

// A minute between cycles, so a test sees only the first cycle unless it ends the wait itself.
constexpr int32_t kLongInterval = 60'000;

// An answer that echoes only the first requested OID, without values, with error status AStatus at
// index 1; status 5 is genErr, as the error text in FailuresOfACycle shows.
TReplies Status(const TParsedPdu& APdu, int32_t AStatus)
{
    return {{TestSupport::ResponseV2c(static_cast<int32_t>(APdu.RequestId), {APdu.Bindings.at(0).Oid}, {}, AStatus, 1)}};
}

// Runs one cycle against the agent and returns it.
TCycle OneCycle(const TFakeMibAgent& AAgent, int32_t ATargets, TSnmpVersion AVersion = TSnmpVersion::snmpV2c,
                TPollPattern APattern = TPollPattern::Automatic)
{
    // The thread starts polling on construction; the box runs its one post on this thread so
    // Collect fills cycles, and the thread is destroyed on return. Without a cycle an empty TCycle
    // comes back, so callers fail on their own checks rather than on access.
    TPostBox box;
    std::vector<TCycle> cycles;
    TPollThread thread(AAgent.Settings(AVersion), Targets(ATargets), kLongInterval, Collect(cycles), box.Dispatcher(),
                       APattern);
    EXPECT_TRUE(box.WaitPending(1));
    box.RunPending();
    return cycles.empty() ? TCycle{} : cycles.front();
}

// Interfaces 1..ACount of CounterTable, as Targets asks for them.
void ExpectCounterTableRead(const TCycle& ACycle, size_t ACount)
{
    // Result i belongs to interface i + 1; the assertion returns before a short list is indexed.
    ASSERT_EQ(ACycle.Results.size(), ACount);
    for (size_t i = 0; i < ACount; ++i)
        ExpectCounters(ACycle.Results[i], static_cast<int32_t>(i + 1));
}

std::string TimeoutText(const TFakeMibAgent& AAgent)
{
    // The message names the agent's own port, so each case compares against its own agent.
    return "Zeitüberschreitung: keine Antwort von 127.0.0.1:" + std::to_string(AAgent.Port()) +
           " (Host, Community und SNMP-Version prüfen)";
}

// Answers by cycle: sysUpTime and a 32-bit counter from the cycle's reading (the quick reads
// between cycles see the counter move on by one at every request, as live counters do); an
// OID for which AOther has an answer gets that instead.
using TCycleReadings = std::vector<std::pair<uint32_t, uint32_t>>;
// Both counters sit in shared_ptrs, so every copy of the returned lambda shares them. A request
// that asks for sysUpTime opens the next cycle; every other OID, whatever its column, gets the
// Counter32 octets, and each binding of a request without sysUpTime adds one more.
TFakeMibAgent::TOverride CycleReadings(const TCycleReadings& AReadings,
                                       std::function<std::optional<TBytes>(const std::string&)> AOther = {})
{
    auto cycle = std::make_shared<std::atomic<size_t>>(0);
    auto quick = std::make_shared<std::atomic<uint32_t>>(0);
    return [=](const TParsedPdu& APdu, size_t, TReplies) {
        const bool withUptime = AsksForUptime(APdu);
        *cycle += withUptime ? 1 : 0;
        // Cycle 0 (nothing asked yet) and cycle 1 take entry 0, cycle 3 takes entry 2, and any
        // cycle past the list keeps taking the last entry.
        const auto& [uptime, octets] = AReadings[std::min(std::max<size_t>(*cycle, 1) - 1, AReadings.size() - 1)];
        std::vector<std::string> oids;
        std::vector<TBytes> values;
        for (const TSnmpVarBind& bind : APdu.Bindings) {
            oids.push_back(bind.Oid);
            std::optional<TBytes> other = AOther ? AOther(bind.Oid) : std::nullopt;
            // An answer from AOther wins over both sysUpTime and the counter.
            values.push_back(other                              ? *other
                             : bind.Oid == "1.3.6.1.2.1.1.3.0" ? TimeTicks(uptime)
                                                                : Counter32(octets + (withUptime ? 0 : ++*quick)));
        }
        return TReplies{{TestSupport::ResponseV2c(static_cast<int32_t>(APdu.RequestId), oids, values)}};
    };
}

} // namespace

TEST(PollThread, IntervalAndWaitRules)
{
    // On time, then overruns: the next start is the next slot on the grid at least 50 ms away.
    EXPECT_EQ(PollWaitMs(2000, 300), 1700);
    // Within the interval the wait is the rest, but at least 50 ms: 1960 ms leaves 40, so the wait
    // is 50.
    EXPECT_EQ(PollWaitMs(2000, 1960), 50);
    // Once the cycle reaches the interval, the wait runs to the next grid slot at least 50 ms
    // away: 2000 and 2500 both wait for 4000; at 1000 ms, 3990 is only 10 ms short of 4000, so it
    // waits for 5000.
    EXPECT_EQ(PollWaitMs(2000, 2000), 2000);
    EXPECT_EQ(PollWaitMs(2000, 2500), 1500);
    EXPECT_EQ(PollWaitMs(1000, 3990), 1010);
    EXPECT_EQ(PollWaitMs(500, 0), 500);

    const TFakeMibAgent agent(CounterTable(1));
    TPostBox box;
    // Asked intervals below 500 ms are raised to 500, and others are kept; with no callback these
    // threads post nothing.
    for (const auto& [asked, used] : {std::pair{200, 500}, {499, 500}, {500, 500}, {2000, 2000}}) {
        TPollThread thread(agent.Settings(), {}, asked, {}, box.Dispatcher());
        EXPECT_EQ(thread.IntervalMs(), used) << asked;
    }
}

TEST(PollThread, TwentyTargetsGoOutInBatchesOfEightEightAndFour)
{
    const TFakeMibAgent agent(CounterTable(20));
    // The Gets pattern sends eight targets a request, five bindings each: 40, 40 and 20 bindings,
    // and sysUpTime.0 makes the first 41.
    const TCycle cycle = OneCycle(agent, 20, TSnmpVersion::snmpV2c, TPollPattern::Gets);
    EXPECT_EQ(cycle.Error, "");
    ASSERT_EQ(cycle.Results.size(), 20u);
    ExpectCounterTableRead(cycle, 20);

    const auto requests = agent.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The cycle's first request also reads sysUpTime.0, as its last binding.
    ASSERT_EQ(requests[0].Bindings.size(), 41u);
    EXPECT_EQ(requests[0].Bindings.back().Oid, "1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(requests[1].Bindings.size(), 40u);
    EXPECT_EQ(requests[2].Bindings.size(), 20u);
    // Interface 1 is read through the 32-bit octet columns .10 and .16, interface 2 through
    // ifXTable's 64-bit .6 and .10; each is followed by in and out errors (.14, .20) and status
    // (.8).
    const std::vector<std::string> first = {
        "1.3.6.1.2.1.2.2.1.10.1", "1.3.6.1.2.1.2.2.1.16.1", "1.3.6.1.2.1.2.2.1.14.1", "1.3.6.1.2.1.2.2.1.20.1",
        "1.3.6.1.2.1.2.2.1.8.1", "1.3.6.1.2.1.31.1.1.1.6.2", "1.3.6.1.2.1.31.1.1.1.10.2", "1.3.6.1.2.1.2.2.1.14.2",
        "1.3.6.1.2.1.2.2.1.20.2", "1.3.6.1.2.1.2.2.1.8.2"};
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(requests[0].Bindings[i].Oid, first[i]);
    for (size_t r = 0; r < requests.size(); ++r) {
        // Binding b of request r belongs to interface r * 8 + b / 5 + 1, so request 1, binding 12
        // is interface 11; the first request is checked only up to 40 to skip sysUpTime.
        for (size_t b = 0; b < (r == 0 ? 40u : requests[r].Bindings.size()); ++b)
            EXPECT_EQ(OidLastArc(requests[r].Bindings[b].Oid), static_cast<int32_t>(r * 8 + b / 5 + 1)) << r << "/" << b;
    }

    // Result i shares the tick of the first result of its batch, i / 8 * 8: result 13 shares it
    // with result 8.
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(cycle.Results[i].Tick, cycle.Results[i / 8 * 8].Tick) << "one reading per batch";
}

TEST(PollThread, TheTableWalkReadsTheSameInGetBulksOfAboutFiftyBindings)
{
    const TFakeMibAgent agent(CounterTable(20));
    // The default Automatic pattern walks the table with GetBulk.
    const TCycle cycle = OneCycle(agent, 20);
    EXPECT_EQ(cycle.Error, "");
    ExpectCounterTableRead(cycle, 20);
    EXPECT_EQ(cycle.Results[0].UptimeTicks, 0u) << "the table has no sysUpTime";

    // Both counter widths are in use: 64-bit octets, 32-bit octets, errors, status. Seven
    // columns make seven rows a request.
    const std::vector<std::string> columns = {"1.3.6.1.2.1.31.1.1.1.6.",  "1.3.6.1.2.1.31.1.1.1.10.",
                                              "1.3.6.1.2.1.2.2.1.10.",    "1.3.6.1.2.1.2.2.1.16.",
                                              "1.3.6.1.2.1.2.2.1.14.",    "1.3.6.1.2.1.2.2.1.20.",
                                              "1.3.6.1.2.1.2.2.1.8."};
    const auto requests = agent.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const int32_t rows[] = {7, 7, 6};
    const char* after[] = {"0", "7", "14"};
    // In a GetBulk the error-status field carries non-repeaters and the error-index field
    // max-repetitions. Seven rows of seven columns make 49 bindings, and 7 + 7 + 6 rows cover the
    // 20 interfaces, each request starting after the last row of the one before (0, 7, 14).
    for (size_t r = 0; r < requests.size(); ++r) {
        const TParsedPdu& bulk = requests[r];
        EXPECT_EQ(bulk.Tag, PduTag::GetBulkRequest) << r;
        EXPECT_EQ(static_cast<int32_t>(bulk.ErrorStatus), r == 0 ? 1 : 0) << "sysUpTime as the first request's non-repeater";
        EXPECT_EQ(bulk.ErrorIndex, rows[r]) << r;
        const size_t first = r == 0 ? 1 : 0;
        ASSERT_EQ(bulk.Bindings.size(), first + columns.size()) << r;
        if (r == 0) {
            // Asking for the successor of sysUpTime without its .0 returns sysUpTime.0.
            EXPECT_EQ(bulk.Bindings[0].Oid, "1.3.6.1.2.1.1.3");
        }
        for (size_t c = 0; c < columns.size(); ++c)
            EXPECT_EQ(bulk.Bindings[first + c].Oid, columns[c] + after[r]) << r;
    }
}

TEST(PollThread, TheTableWalkGoesOnWhereAShortAnswerEnded)
{
    // Rows 1..30 with targets 1, 2 and 30: rows 3..29 lie between them. The agent returns at
    // most four rows, so the walk needs further requests and counts the rows it had no use for.
    const TFakeMibAgent agent(CounterTable(30), [](const TParsedPdu& APdu, size_t, TReplies AAnswer) {
        const TParsedPdu answer = RequestPdu(AAnswer.at(0).Bytes);
        const auto nonRepeaters = static_cast<size_t>(APdu.ErrorStatus);
        // At most the non-repeaters plus four rows are kept: with five columns a later request
        // gets 4 * 5 = 20 bindings, and an answer that is already shorter stays whole. The values
        // go back as Counter32 of their unsigned reading.
        const size_t keep = std::min(answer.Bindings.size(), nonRepeaters + 4 * (APdu.Bindings.size() - nonRepeaters));
        std::vector<std::string> oids;
        std::vector<TBytes> values;
        for (size_t i = 0; i < keep; ++i) {
            oids.push_back(answer.Bindings[i].Oid);
            values.push_back(Counter32(static_cast<uint32_t>(answer.Bindings[i].UIntValue)));
        }
        return TReplies{{TestSupport::ResponseV2c(static_cast<int32_t>(APdu.RequestId), oids, values)}};
    });
    TPostBox box;
    std::vector<TCycle> cycles;
    // The targets are out of index order, and the results follow this order (30, 1, 2), not the
    // walk's.
    const std::vector<TPollTarget> targets = {{30, false}, {1, false}, {2, false}};
    TPollThread thread(agent.Settings(), targets, kLongInterval, Collect(cycles), box.Dispatcher());
    ASSERT_TRUE(box.WaitPending(1));
    box.RunPending();
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_EQ(ValidPattern(cycles[0]), "111");
    EXPECT_EQ(cycles[0].Results[0].InOctets, 30'000u);
    EXPECT_EQ(cycles[0].Results[1].OutOctets, 2'000u);
    EXPECT_EQ(cycles[0].Results[2].InErrors, 2u);
    // 1..3 | 4..7 | ... | 28..30: eight requests, each from the last row of the one before.
    const auto requests = agent.Requests();
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests[1].Bindings.at(0).Oid, "1.3.6.1.2.1.2.2.1.10.3");
    EXPECT_EQ(requests[1].ErrorStatus, Snmp::TErrorStatus{0}) << "no second sysUpTime";
    // Max-repetitions 10 with five columns asks for 50 bindings, though the agent cuts the answer
    // to four rows.
    EXPECT_EQ(requests[1].ErrorIndex, 10) << "a full GetBulk: ten rows of five columns";
}

TEST(PollThread, NoSuchNameOfAV1AgentFallsBackToOneRequestPerInterface)
{
    const TFakeMibAgent agent(CounterTable(20, 5));
    const TCycle cycle = OneCycle(agent, 20, TSnmpVersion::snmpV1);
    EXPECT_EQ(cycle.Error, "");
    // Only the batch of interfaces 1..8 is rejected; its single requests read all of them but
    // interface 5, the fifth position of the pattern.
    EXPECT_EQ(ValidPattern(cycle), "11110111111111111111");
    // The three batches go out together; the rejected one then as eight single requests.
    const auto requests = agent.Requests();
    // Requests 0..2 are the batches, and requests 3..10 are the singles for interfaces 1..8 in
    // order.
    ASSERT_EQ(requests.size(), 11u) << "three batches, eight single requests";
    EXPECT_EQ(requests[1].Bindings.size(), 40u);
    for (size_t i = 1; i <= 8; ++i) {
        EXPECT_EQ(requests[i + 2].Bindings.size(), 5u);
        EXPECT_TRUE(Mentions(requests[i + 2], static_cast<int32_t>(i)));
    }
}

TEST(PollThread, FailuresOfACycle)
{
    // Each case scripts the agent's answer to a request by its number n, counting from 0, and
    // states the resulting valid pattern, error text and request count.
    struct Case {
        const char* Name;
        int32_t Targets;
        std::function<TReplies(const TParsedPdu&, size_t, TReplies)> Override;
        const char* Valid;
        bool Timeout;            // the error text is the time-out message
        const char* Error;       // otherwise this one
        size_t Requests;
    };
    // Two datagrams that do not parse as a response; they count as no answer, so the batch times
    // out.
    const auto garbage = TReplies{{TestSupport::Hex("30 03 02 01")}, {TestSupport::Hex("30 84 FF FF FF FF")}};
    const Case cases[] = {
        // The batches of a cycle are in flight together: a time-out ends the cycle, but what
        // the others delivered counts.
        {"time-out in the first batch", 20,
         [](const TParsedPdu&, size_t n, TReplies a) { return n == 0 ? TReplies{} : a; },
         "00000000111111111111", true, "", 3},
        {"time-out in the second batch", 20,
         [](const TParsedPdu&, size_t n, TReplies a) { return n == 1 ? TReplies{} : a; },
         "11111111000000001111", true, "", 3},
        {"garbage is no answer", 20,
         [&](const TParsedPdu&, size_t n, TReplies a) { return n == 0 ? garbage : a; },
         "00000000111111111111", true, "", 3},
        {"fewer bindings than asked", 20,
         [](const TParsedPdu& p, size_t n, TReplies a) {
             // Only the first binding comes back, so the batch is invalid without an error text.
             return n == 1 ? TReplies{{TestSupport::ResponseV2c(static_cast<int32_t>(p.RequestId), {p.Bindings[0].Oid},
                                                                {Counter32(1)})}}
                           : a;
         },
         "11111111000000001111", false, "", 3},
        {"error status isolates the interface", 20,
         [](const TParsedPdu& p, size_t, TReplies a) { return Mentions(p, 10) ? Status(p, 5) : a; },
         "11111111101111111111", false, "", 11},
        {"time-out during the fall-back", 20,
         [](const TParsedPdu& p, size_t, TReplies a) {
             // As in the case before, the error on interface 10 breaks batch 9..16 into singles, 3
             // + 8 = 11 requests; here the single for 12 also gets no answer.
             if (Mentions(p, 10))
                 return Status(p, 5);
             // Five bindings mark the single request; the 40-binding batch that also names 12 is
             // answered.
             return Mentions(p, 12) && p.Bindings.size() == 5 ? TReplies{} : a;
         },
         "11111111101011111111", true, "", 11},
        {"a single-interface batch reports its error", 17,
         [](const TParsedPdu& p, size_t, TReplies a) { return Mentions(p, 17) ? Status(p, 5) : a; },
         "11111111111111110", false, "SNMP-Fehler: genErr (Index 1)", 3},
    };
    // With 17 targets the third batch holds only interface 17, so its genErr becomes the cycle's
    // error text instead of a fall-back. Every case builds a fresh agent, so request counts start
    // at 0.
    for (const Case& c : cases) {
        const TFakeMibAgent agent(CounterTable(20), c.Override);
        const TCycle cycle = OneCycle(agent, c.Targets, TSnmpVersion::snmpV2c, TPollPattern::Gets);
        EXPECT_EQ(ValidPattern(cycle), c.Valid) << c.Name;
        EXPECT_EQ(cycle.Error, c.Timeout ? TimeoutText(agent) : c.Error) << c.Name;
        EXPECT_EQ(agent.Requests().size(), c.Requests) << c.Name;
    }
}

TEST(PollThread, GapsInsideAResponseStayPerInterface)
{
    // Interface 3 vanished, interface 4 lost its error counters, interface 5 its status.
    TFakeMibAgent::TTable table = CounterTable(8);
    for (const char* column : {"10", "16", "14", "20", "8"})
        table.erase(std::string("1.3.6.1.2.1.2.2.1.") + column + ".3");
    table.erase("1.3.6.1.2.1.2.2.1.20.4");
    table.erase("1.3.6.1.2.1.2.2.1.8.5");
    const TFakeMibAgent agent(table);
    for (const TPollPattern pattern : {TPollPattern::Gets, TPollPattern::Automatic}) {
        const TCycle cycle = OneCycle(agent, 8, TSnmpVersion::snmpV2c, pattern);
        const int p = static_cast<int>(pattern);
        EXPECT_EQ(cycle.Error, "") << p;
        // Missing rows make only interface 3 invalid, with both patterns. A missing error column
        // clears ErrValid but keeps the octets, and a missing status leaves OperStatus 0.
        EXPECT_EQ(ValidPattern(cycle), "11011111") << p;
        EXPECT_FALSE(cycle.Results[3].ErrValid) << p;
        EXPECT_EQ(cycle.Results[3].InOctets, 1'000'000'000'004u) << p;
        EXPECT_TRUE(cycle.Results[4].ErrValid) << p;
        EXPECT_EQ(cycle.Results[4].OutErrors, 10u) << p;
        EXPECT_EQ(cycle.Results[4].OperStatus, 0) << p;
        EXPECT_EQ(cycle.Results[5].OperStatus, 2) << p;
        // The unread result still carries its IfIndex, with zero counters.
        EXPECT_EQ(cycle.Results[2].IfIndex, 3) << p;
        EXPECT_EQ(cycle.Results[2].InOctets, 0u) << p;
    }
}

TEST(PollThread, ZeroTargetsPostEmptyCyclesWithoutRequests)
{
    const TFakeMibAgent agent(CounterTable(1));
    // Zero targets still post a cycle, empty and without error.
    const TCycle cycle = OneCycle(agent, 0);
    EXPECT_TRUE(cycle.Results.empty());
    EXPECT_EQ(cycle.Error, "");
    EXPECT_TRUE(agent.Requests().empty());
}

TEST(PollThread, CyclesStartAnIntervalApartFromStartToStart)
{
    struct Case { std::chrono::milliseconds Delay; int64_t MinGapMs; int64_t MaxGapMs; };
    // Three requests a cycle. 150 ms each: the cycle takes 450 ms and the next starts 500 ms
    // after the first (waiting a full interval after the end would give 950 ms). 250 ms each:
    // the cycle outlasts the interval and the next starts on the next slot of the grid, 1000 ms
    // after the first, keeping the phase. 50 ms each: a fixed pause after the cycle would start
    // the next after 200 ms instead of 500 ms.
    const Case cases[] = {{50ms, 450, 750}, {150ms, 450, 750}, {250ms, 950, 1300}};
    for (const Case& c : cases) {
        std::mutex lock;
        std::vector<std::chrono::steady_clock::time_point> arrivals;
        // The delay goes on every answer; arrivals is filled on the agent's thread and read here,
        // hence the lock.
        const TFakeMibAgent agent(CounterTable(20), [&](const TParsedPdu& APdu, size_t, TReplies AAnswer) {
            // The requests of the cycles, not the quick reads between them.
            if (!IsQuickRead(APdu)) {
                const std::lock_guard guard(lock);
                arrivals.push_back(std::chrono::steady_clock::now());
            }
            AAnswer.at(0).Delay = c.Delay;
            return AAnswer;
        });
        TPostBox box;
        std::vector<TCycle> cycles;
        {
            // The three requests are in flight together, and the agent answers one after another.
            TSnmpSettings settings = agent.Settings();
            // 2000 ms keeps three answers 250 ms apart inside the time-out.
            settings.TimeoutMs = 2000;
            TPollThread thread(settings, Targets(20), 500, Collect(cycles), box.Dispatcher(), TPollPattern::Gets);
            // After two cycles the thread is destroyed at the end of the block, before arrivals is
            // read.
            ASSERT_TRUE(box.WaitPending(2));
        }
        const std::lock_guard guard(lock);
        ASSERT_GE(arrivals.size(), 4u);
        // Three requests a cycle make arrivals[3] the first request of the second cycle, so the
        // gap runs from start to start.
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(arrivals[3] - arrivals[0]).count();
        EXPECT_GE(gap, c.MinGapMs) << c.Delay.count();
        EXPECT_LE(gap, c.MaxGapMs) << c.Delay.count();
    }
}

TEST(PollThread, TerminationEndsTheWaitAtOnce)
{
    const TFakeMibAgent agent(CounterTable(4));
    TPostBox box;
    std::vector<TCycle> cycles;
    auto thread = std::make_unique<TPollThread>(agent.Settings(), Targets(4), kLongInterval, Collect(cycles),
                                                box.Dispatcher());
    ASSERT_TRUE(box.WaitPending(1));
    const auto started = std::chrono::steady_clock::now();
    // Destroying the thread ends its 60 s wait; the four targets took one request, and no second
    // cycle started.
    thread.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the 60 s wait was cut short";
    EXPECT_EQ(agent.Requests().size(), 1u);
}

TEST(PollThread, TerminationDuringARequestFinishesItWithoutPosting)
{
    // Only the first request is answered late, so the thread is still waiting for it when
    // terminated.
    const TFakeMibAgent agent(CounterTable(20), [](const TParsedPdu&, size_t n, TReplies AAnswer) {
        if (n == 0)
            AAnswer.at(0).Delay = 400ms;
        return AAnswer;
    });
    TPostBox box;
    std::vector<TCycle> cycles;
    TPollThread thread(agent.Settings(), Targets(20), kLongInterval, Collect(cycles), box.Dispatcher());
    // Waits up to 5 s for that request to arrive.
    for (int i = 0; i < 1000 && agent.Requests().empty(); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(agent.Requests().empty());
    // Terminated is true at once; Finished is then polled for up to 4 s while the late answer
    // comes in.
    thread.Terminate();
    EXPECT_TRUE(thread.Terminated());
    for (int i = 0; i < 400 && !thread.Finished(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(agent.Requests().size(), 1u) << "the remaining batches are not sent";
    EXPECT_EQ(box.Pending(), 0u) << "no cycle is posted after termination";
}

TEST(PollThread, PostsOfADestroyedThreadNeverRun)
{
    const TFakeMibAgent agent(CounterTable(2));
    TPostBox box;
    std::vector<TCycle> cycles;
    // With 500 ms between cycles, a second post is pending soon after the first has run.
    auto thread = std::make_unique<TPollThread>(agent.Settings(), Targets(2), 500, Collect(cycles), box.Dispatcher());
    ASSERT_TRUE(box.WaitPending(1));
    EXPECT_EQ(box.RunPending(), 1u);
    EXPECT_EQ(cycles.size(), 1u) << "a post of a living thread runs";
    ASSERT_TRUE(box.WaitPending(1));
    thread.reset();
    // After the thread is gone, the box still runs its queued post, but that post no longer
    // delivers the cycle.
    EXPECT_EQ(box.RunPending(), 1u);
    EXPECT_EQ(cycles.size(), 1u) << "the pending post was discarded";
}

TEST(PollThread, WithoutACallbackNothingIsPosted)
{
    const TFakeMibAgent agent(CounterTable(12));
    TPostBox box;
    {
        TPollThread thread(agent.Settings(), Targets(12), 500, {}, box.Dispatcher());
        // Without a callback the thread keeps polling, at least four requests here, yet queues
        // nothing.
        for (int i = 0; i < 1000 && agent.Requests().size() < 4; ++i)
            std::this_thread::sleep_for(5ms);
        ASSERT_GE(agent.Requests().size(), 4u);
    }
    EXPECT_EQ(box.Pending(), 0u);
}

TEST(PollThread, AnUptimeThatGoesBackMarksTheCycleAsARestart)
{
    // Uptime and the in-octet counter of one interface per cycle: the device restarts before
    // the third cycle, its counter starting again near zero.
    const TCycleReadings readings = {{1000, 4'000'000'000}, {1100, 4'000'125'000}, {50, 1000}, {150, 126'000}};
    const TFakeMibAgent agent({}, CycleReadings(readings));
    TPostBox box;
    std::vector<TCycle> cycles;
    TPortInfo port;
    port.IfIndex = 1;
    port.SpeedBps = 1'000'000;
    {
        TPollThread thread(agent.Settings(), Targets(1), TPollThread::MinIntervalMs, Collect(cycles), box.Dispatcher(),
                           TPollPattern::Gets);
        // Waiting for 1, 2, 3 and then 4 pending posts lets four cycles queue up before any of
        // them runs.
        for (size_t i = 1; i <= readings.size(); ++i)
            ASSERT_TRUE(box.WaitPending(i));
        // Posts run only while their thread exists.
        box.RunPending();
    }
    ASSERT_GE(cycles.size(), readings.size());
    for (size_t i = 0; i < readings.size(); ++i) {
        ASSERT_EQ(cycles[i].Results.size(), 1u);
        EXPECT_EQ(cycles[i].Results[0].UptimeTicks, readings[i].first) << i;
        // Only cycle 3 flags a restart: its uptime, 50, is below the 1100 of cycle 2.
        EXPECT_EQ(cycles[i].Results[0].DeviceRestarted, i == 2) << i;
        port.ApplyResult(cycles[i].Results[0]);
    }
    // Samples from cycles 2 and 4 only, each about 2 Mbit/s (1 Mbit in half a second); a 32-bit
    // "wrap" after the restart would have given gigabits.
    EXPECT_EQ(port.SampleCount, 2);
    // Cycles 2 and 4 each add 125,000 octets (1,000,000 bits). Read as a 32-bit wrap, cycle 3
    // would have counted 4,294,967,296 - 4,000,000,000 + 1000 = 294,968,296 octets.
    EXPECT_LT(port.PeakIn, 10'000'000.0);
}

TEST(PollThread, ALowerThirtyTwoBitCounterIsABreakWhereTheAgentDatesOneAfterTheReadingBefore)
{
    // A 10G port whose 32-bit in-octet counter is lower at the second cycle: 295 MB in half a
    // second would be a possible wrap. The agent's ifCounterDiscontinuityTime tells a counter
    // that was reset in between from one that wrapped; it is asked only when a counter went lower.
    struct Case { const char* Name; std::optional<uint32_t> BreakAt; bool Discontinuity; };
    // Break times are in ticks. 1020 lies after the first reading at uptime 1000, so the counter
    // was reset; 900 lies before it, and with no column at all the drop is taken as a wrap.
    const Case cases[] = {
        {"a break after the first cycle (uptime 1000)", 1020, true},
        {"a break before it", 900, false},
        {"an agent without the column", std::nullopt, false},
    };
    // The second cycle's counter, 1000, is below the 4,000,000,000 of the first.
    const TCycleReadings readings = {{1000, 4'000'000'000}, {1050, 1000}, {1100, 126'000}};
    for (const Case& c : cases) {
        // Counted on the agent's thread, hence atomic.
        std::atomic<size_t> asked = 0;
        const TFakeMibAgent agent({}, CycleReadings(readings, [&](const std::string& AOid) -> std::optional<TBytes> {
            if (!AOid.starts_with("1.3.6.1.2.1.31.1.1.1.19."))
                return std::nullopt;
            ++asked;
            // Without BreakAt the agent answers NoSuchInstance.
            return c.BreakAt ? TimeTicks(*c.BreakAt) : NoSuchInstance();
        }));
        TPostBox box;
        std::vector<TCycle> cycles;
        TPortInfo port;
        port.IfIndex = 1;
        port.SpeedBps = 10'000'000'000;
        {
            TPollThread thread(agent.Settings(), Targets(1), TPollThread::MinIntervalMs, Collect(cycles), box.Dispatcher(),
                               TPollPattern::Gets);
            ASSERT_TRUE(box.WaitPending(readings.size())) << c.Name;
            box.RunPending();
        }
        ASSERT_GE(cycles.size(), readings.size()) << c.Name;
        for (size_t i = 0; i < readings.size(); ++i) {
            EXPECT_EQ(cycles[i].Results.at(0).CounterDiscontinuity, c.Discontinuity && i == 1) << c.Name << ", cycle " << i;
            port.ApplyResult(cycles[i].Results[0]);
        }
        EXPECT_EQ(asked.load(), 1u) << c.Name << ": only the cycle whose counter went lower asks";
        // A wrap is no discontinuity; only the reset counts.
        EXPECT_EQ(port.Discontinuities, c.Discontinuity ? 1 : 0) << c.Name;
    }
}

TEST(PollThread, AV1AgentWithoutSysUpTimeIsPolledWithoutIt)
{
    const TFakeMibAgent agent(CounterTable(3));
    const TCycle cycle = OneCycle(agent, 3, TSnmpVersion::snmpV1);
    EXPECT_EQ(ValidPattern(cycle), "111");
    EXPECT_EQ(cycle.Results[0].UptimeTicks, 0u);
    const auto requests = agent.Requests();
    // The first request holds three interfaces of five bindings plus sysUpTime.0, 16 in all. The
    // refused one goes out again as the 15 without it, after which UptimeTicks stays 0.
    ASSERT_EQ(requests.size(), 2u) << "the refused request once more, without sysUpTime.0";
    EXPECT_EQ(requests[0].Bindings.size(), 16u);
    EXPECT_EQ(requests[1].Bindings.size(), 15u);
}

TEST(PollThread, AFailureThatEndsTheThreadIsReportedOnce)
{
    const TFakeMibAgent agent(CounterTable(2));
    TPostBox box;
    std::vector<TCycle> cycles;
    std::atomic<int> posts{0};
    // The first post throws; later posts go to the box, so the thread's final report arrives
    // there.
    const TDispatcher failingOnce = [&](std::function<void()> APost) {
        if (posts++ == 0)
            throw std::runtime_error("Warteschlange voll");
        box.Dispatcher()(std::move(APost));
    };
    TPollThread thread(agent.Settings(), Targets(2), TPollThread::MinIntervalMs, Collect(cycles), failingOnce);
    ASSERT_TRUE(box.WaitPending(1));
    for (int i = 0; i < 500 && !thread.Finished(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(thread.Finished());
    box.RunPending();
    ASSERT_EQ(cycles.size(), 1u);
    // The failure ends the thread, and the one cycle it reports carries the thrown text and no
    // valid reading.
    EXPECT_EQ(cycles[0].Error, "Messung beendet: Warteschlange voll");
    EXPECT_EQ(ValidPattern(cycles[0]), "00");
}

TEST(PollThread, InterfacesRenumberedAfterARestartAreFollowedByTheirNames)
{
    // Three interfaces 1..3; the device restarts after the sixth cycle and numbers them anew:
    // eth0 becomes 11, eth1 10, and eth2 is gone (12 is another interface now).
    std::mutex lock;
    size_t cycle = 0;
    // Cycles 1..6 show interfaces 1..3 at uptime 100,000; from cycle 7 the uptime is 50 and the
    // same names sit under new numbers.
    const auto table = [&](size_t ACycle) {
        const bool after = ACycle > 6;
        const auto u = static_cast<uint32_t>(ACycle);
        TFakeMibAgent::TTable rows{{"1.3.6.1.2.1.1.3.0", TimeTicks(after ? 50 : 100'000)}};
        const std::vector<std::pair<int, const char*>> interfaces =
            after ? std::vector<std::pair<int, const char*>>{{10, "eth1"}, {11, "eth0"}, {12, "eth9"}}
                  : std::vector<std::pair<int, const char*>>{{1, "eth0"}, {2, "eth1"}, {3, "eth2"}};
        for (const auto& [index, name] : interfaces) {
            const std::string n = "." + std::to_string(index);
            rows["1.3.6.1.2.1.31.1.1.1.1" + n] = Str(name);
            // In-octets grow with index and cycle, so index 2 at cycle 3 reads 6000, and each
            // interface moves every cycle.
            rows["1.3.6.1.2.1.2.2.1.10" + n] = Counter32(static_cast<uint32_t>(index) * 1000 * u);
            rows["1.3.6.1.2.1.2.2.1.16" + n] = Counter32(0);
            rows["1.3.6.1.2.1.2.2.1.14" + n] = Counter32(0);
            rows["1.3.6.1.2.1.2.2.1.20" + n] = Counter32(0);
            rows["1.3.6.1.2.1.2.2.1.8" + n] = Int(1);
        }
        return MibRows(rows);
    };
    // A request asking for sysUpTime counts the cycle under the lock; the table answer passes its
    // error status and index on.
    const TFakeMibAgent agent({}, [&](const TParsedPdu& APdu, size_t, TReplies) {
        const std::lock_guard guard(lock);
        const bool withUptime = AsksForUptime(APdu);
        cycle += withUptime ? 1 : 0;
        const TTableAnswer answer = AnswerFromTable(table(cycle), APdu, false);
        return TReplies{{TestSupport::ResponseV2c(static_cast<int32_t>(APdu.RequestId), answer.Oids, answer.Values,
                                                  answer.ErrorStatus, answer.ErrorIndex)}};
    });
    std::vector<TPortInfo> ports(3);
    for (size_t i = 0; i < ports.size(); ++i) {
        ports[i].IfIndex = static_cast<int32_t>(i + 1);
        ports[i].Name = "eth" + std::to_string(i);
        // The alias shows whether the description follows the interface to its new number.
        ports[i].Alias = "port " + std::to_string(i);
    }
    TPostBox box;
    std::vector<TCycle> cycles;
    {
        TPollThread thread(agent.Settings(), PollTargetsOf(ports), TPollThread::MinIntervalMs, Collect(cycles),
                           box.Dispatcher(), TPollPattern::Gets);
        for (size_t i = 1; i <= 10; ++i)
            ASSERT_TRUE(box.WaitPending(i));
        box.RunPending();
    }
    ASSERT_GE(cycles.size(), 10u);
    int32_t samplesBefore = 0;
    for (size_t c = 0; c < 10; ++c) {
        const std::vector<TPollResult>& results = cycles[c].Results;
        ASSERT_EQ(results.size(), 3u);
        // The seventh cycle, c == 6, is the first to see the restart.
        EXPECT_EQ(results[0].Renumbered, c == 6) << c;
        if (c == 6) {
            EXPECT_EQ(CycleFacts(results).Restarted, true);
            EXPECT_EQ(results[0].IfIndex, 11);
            EXPECT_EQ(results[1].IfIndex, 10);
            EXPECT_TRUE(results[2].Gone);
            EXPECT_FALSE(results[0].Valid) << "read under the old numbers";
            samplesBefore = ports[0].SampleCount;
        }
        // Each result's IfIndex now differs from its port's old one, yet the renumbered results
        // are applied and move the ports to 11 and 10.
        ApplyPollResults(ports, results, TPollThread::MinIntervalMs);
        if (c > 6) {
            EXPECT_TRUE(results[0].Valid && results[1].Valid) << c;
            EXPECT_FALSE(results[2].Valid) << c;
        }
    }
    EXPECT_GT(samplesBefore, 0);
    EXPECT_EQ(ports[0].IfIndex, 11);
    EXPECT_EQ(ports[1].IfIndex, 10);
    EXPECT_TRUE(ports[2].Gone);
    EXPECT_FALSE(ports[0].Gone);
    EXPECT_EQ(ports[0].Alias, "port 0") << "the description stays with the interface";
    EXPECT_GT(ports[0].SampleCount, samplesBefore) << "its history goes on under the new number";
    // With RefreshSeconds zeroed the refresh part is left out; 45000.5 is noon, shown as 12:00:00.
    TCycleFacts facts = CycleFacts(cycles[6].Results);
    facts.RefreshSeconds = 0;
    EXPECT_EQ(PollStatusText(ports, 2, "", 45000.5, facts),
              "Letzte Abfrage: 12:00:00   |   2/3 Interfaces gelesen, 3 up   |   Gerät wurde neu gestartet, Zähler "
              "neu bezogen   |   Gerät hat seine Interfaces neu nummeriert");
}
