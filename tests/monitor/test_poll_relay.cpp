// Rates measured through a UDP relay that delays, drops and holds back datagrams, from an agent
// whose counters grow at exactly known rates.
#include "monitor/poll_thread.h"
#include "monitor/port_info.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"
#include "tests/monitor/fake_mib_agent.h"
#include "tests/monitor/poll_cycles.h"
#include "tests/monitor/post_box.h"
#include "tests/support/scripted_responder.h"
#include "tests/support/udp_relay.h"

#include <gtest/gtest.h>


using namespace Snmp;
using namespace MonitorTest;
using namespace std::chrono_literals;

namespace {

constexpr int32_t kPorts = 4;
constexpr double kInBps = 1'000'000;    // every port, in bit/s
constexpr double kOutBps = 2'000'000;

// A v2c agent with kPorts interfaces whose 64-bit octet counters grow at kInBps and kOutBps
// from its start, read at the moment a request arrives.
class TClockAgent {
public:
    TClockAgent()
        : FStart(std::chrono::steady_clock::now()),
          FResponder([this](const TBytes& ARequest, size_t) { return Answer(ARequest); })
    {
    }

    uint16_t Port() const { return FResponder.Port(); }

private:
    std::vector<TestSupport::TReply> Answer(const TBytes& ARequest) const
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
        TFakeMibAgent::TTable table = {{"1.3.6.1.2.1.1.3.0", TimeTicks(static_cast<uint32_t>(seconds * 100) + 1000)}};
        for (int32_t i = 1; i <= kPorts; ++i) {
            const std::string n = "." + std::to_string(i);
            table["1.3.6.1.2.1.31.1.1.1.6" + n] = Counter64(static_cast<uint64_t>(seconds * kInBps / 8));
            table["1.3.6.1.2.1.31.1.1.1.10" + n] = Counter64(static_cast<uint64_t>(seconds * kOutBps / 8));
            table["1.3.6.1.2.1.2.2.1.14" + n] = Counter32(0);
            table["1.3.6.1.2.1.2.2.1.20" + n] = Counter32(0);
            table["1.3.6.1.2.1.2.2.1.8" + n] = Int(1);
        }
        const TParsedPdu pdu = TestSupport::RequestPdu(ARequest);
        const TTableAnswer answer = AnswerFromTable(MibRows(table), pdu, false);
        return {{TestSupport::ResponseV2c(static_cast<int32_t>(pdu.RequestId), answer.Oids, answer.Values)}};
    }

    const std::chrono::steady_clock::time_point FStart;
    TestSupport::TScriptedResponder FResponder;
};

// Runs a measurement of all ports through the relay until ACycles cycles came back; ADuring
// runs after each cycle with its number.
std::vector<TCycle> Measure(const TestSupport::TUdpRelay& ARelay, int32_t ATimeoutMs, TPollPattern APattern,
                            size_t ACycles, const std::function<void(size_t)>& ADuring = {})
{
    TSnmpSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = ARelay.Port();
    settings.TimeoutMs = ATimeoutMs;
    settings.Retries = 1;
    std::vector<TPollTarget> targets;
    for (int32_t i = 1; i <= kPorts; ++i)
        targets.push_back({i, true});
    TPostBox box;
    std::vector<TCycle> cycles;
    TPollThread thread(settings, targets, TPollThread::MinIntervalMs, Collect(cycles), box.Dispatcher(), APattern);
    while (cycles.size() < ACycles) {
        if (!box.WaitPending(1, 10s))
            break;
        box.RunPending();
        if (ADuring)
            ADuring(cycles.size());
    }
    return cycles;
}

// Applies the cycles to ports as the window does; every sample must lie within 10 % of the
// true rates, and a port without a reading in a cycle gets no sample from it.
void ExpectTrueRates(const std::vector<TCycle>& ACycles, const char* ACase)
{
    std::vector<TPortInfo> ports(kPorts);
    for (int32_t i = 0; i < kPorts; ++i) {
        ports[static_cast<size_t>(i)].IfIndex = i + 1;
        ports[static_cast<size_t>(i)].Use64 = true;
    }
    for (size_t c = 0; c < ACycles.size(); ++c) {
        for (size_t p = 0; p < ports.size(); ++p) {
            const size_t before = ports[p].History.size();
            ports[p].ApplyResult(ACycles[c].Results.at(p), TPollThread::MinIntervalMs);
            if (!ACycles[c].Results[p].Valid) {
                EXPECT_EQ(ports[p].History.size(), before) << ACase << ": a sample from a cycle without reading";
            }
        }
    }
    for (const TPortInfo& port : ports) {
        EXPECT_GE(port.History.size(), ACycles.size() / 2) << ACase << ": too few samples to judge";
        for (const TTrafficSample& sample : port.History) {
            EXPECT_NEAR(sample.InBps, kInBps, kInBps * 0.1) << ACase << ", port " << port.IfIndex;
            EXPECT_NEAR(sample.OutBps, kOutBps, kOutBps * 0.1) << ACase << ", port " << port.IfIndex;
        }
    }
}

} // namespace

TEST(PollRelay, HeldBackAndLateAnswersKeepTheTrueRates)
{
    // Tenth of the answers 1.5 s late (within the 2 s time-out, so they are taken), on both
    // request patterns.
    for (const TPollPattern pattern : {TPollPattern::Automatic, TPollPattern::Gets}) {
        const TClockAgent agent;
        TestSupport::TUdpRelay relay(agent.Port(), {0ms, 0, 0.1, 1500ms, 6});
        const auto cycles = Measure(relay, 2000, pattern, 8);
        const std::string name = pattern == TPollPattern::Gets ? "held back, Gets" : "held back, table walk";
        EXPECT_GT(relay.HeldBack(), 0u) << name << ": the case needs late answers";
        ExpectTrueRates(cycles, name.c_str());
    }
}

TEST(PollRelay, AnAgentThatStallsOneCycleGivesNoZeroSample)
{
    // Every answer of one cycle comes 700 ms late, longer than the interval.
    const TClockAgent agent;
    TestSupport::TUdpRelay relay(agent.Port(), {});
    const auto cycles = Measure(relay, 2000, TPollPattern::Automatic, 8, [&](size_t ACycle) {
        if (ACycle == 3)
            relay.SetConfig({0ms, 0, 1.0, 700ms, 1});
        else if (ACycle == 4)
            relay.SetConfig({});
    });
    EXPECT_EQ(relay.HeldBack(), 1u) << "one cycle's single request was held back";
    ExpectTrueRates(cycles, "stall");
}

TEST(PollRelay, DelayAndLossKeepTheTrueRatesAndLostCyclesGiveNoSample)
{
    // 10 ms each way and a fifth of all datagrams lost, with one retry after 150 ms.
    const TClockAgent agent;
    TestSupport::TUdpRelay relay(agent.Port(), {10ms, 0.2, 0, 0ms, 5});
    const auto cycles = Measure(relay, 150, TPollPattern::Automatic, 14);
    EXPECT_GT(relay.Dropped(), 0u);
    const auto lost = std::count_if(cycles.begin(), cycles.end(), [](const TCycle& C) { return !C.Error.empty(); });
    EXPECT_GT(lost, 0) << "the seed makes some cycles lose both tries";
    ExpectTrueRates(cycles, "delay and loss");
}
