// Agents that refresh their counters on timers of their own, as chassis switches and routers
// do: each line card or port at its own moment, or all at once while a cycle is in flight.
// Measured as the poll thread measures them (quick reads between cycles included), with the
// requests of a cycle spread over its first tenths of a second and the cycles jittering.
#include "monitor/counter_refresh.h"
#include "monitor/poll_cycle.h"
#include "monitor/tick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

using namespace Snmp;

namespace {

constexpr double kMbit = 1e6 / 8;   // octets per second of 1 Mbit/s

// One interface: steady traffic (octets per second), refreshed every Period seconds at Phase;
// or, with BurstEvery, a burst of BurstOctets in one period of every BurstEvery (ARP, a
// routing protocol's hellos).
struct TTimerPort {
    double BytesPerSecond = 0;
    double Period = 5;
    double Phase = 0;
    int BurstEvery = 0;
    double BurstOctets = 0;
};

struct TTimerAgent {
    std::vector<TTimerPort> Ports;
    double RequestSpread = 0.02;   // seconds between the readings of successive interfaces
    double Jitter = 0.03;          // of every cycle's start, either way
    // The moment of the refresh that a reading at ASeconds sees.
    double Refreshed(const TTimerPort& APort, double ASeconds) const
    {
        return APort.Phase + std::floor((ASeconds - APort.Phase) / APort.Period) * APort.Period;
    }
    uint64_t Octets(size_t APort, double ASeconds) const
    {
        const TTimerPort& port = Ports[APort];
        if (port.BurstEvery > 0) {
            const double periods = std::floor((Refreshed(port, ASeconds) - port.Phase) / port.Period) + 1000;
            return static_cast<uint64_t>(port.BurstOctets * std::floor(periods / port.BurstEvery));
        }
        return static_cast<uint64_t>(port.BytesPerSecond * std::max(0.0, 100 + Refreshed(port, ASeconds)));
    }
};

struct TRun {
    std::vector<TPortInfo> Ports;
    std::vector<double> Periods;   // reported after each cycle
    bool PerPort = false;
};

// Polls the agent every AInterval seconds for ACycles cycles, with the quick reads the refresh
// check asks for in between.
TRun Measure(const TTimerAgent& AAgent, double AInterval, int ACycles, uint32_t ASeed = 1)
{
    TRun run;
    run.Ports.resize(AAgent.Ports.size());
    for (size_t i = 0; i < run.Ports.size(); ++i) {
        run.Ports[i].IfIndex = static_cast<int32_t>(i + 1);
        run.Ports[i].Use64 = true;
        run.Ports[i].SpeedBps = 1'000'000'000;
    }
    const std::vector<TPollTarget> targets = PollTargetsOf(run.Ports);
    const auto intervalMs = static_cast<int32_t>(AInterval * 1000);
    TCounterRefresh refresh(intervalMs);
    std::mt19937 random(ASeed);
    std::uniform_real_distribution<double> jitter(-AAgent.Jitter, AAgent.Jitter);
    const auto tick = [](double ASeconds) { return static_cast<int64_t>(ASeconds * TickFrequency); };
    for (int cycle = 0; cycle < ACycles; ++cycle) {
        const double start = cycle * AInterval + jitter(random);
        std::vector<TPollResult> results(AAgent.Ports.size());
        for (size_t i = 0; i < results.size(); ++i) {
            const double at = start + static_cast<double>(i) * AAgent.RequestSpread;
            results[i].IfIndex = static_cast<int32_t>(i + 1);
            results[i].Valid = true;
            results[i].InOctets = AAgent.Octets(i, at);
            results[i].OutOctets = AAgent.Octets(i, at) / 2;
            results[i].Tick = tick(at);
            results[i].Time = at;   // seconds stand in for the wall clock here
        }
        refresh.Apply(targets, results);
        ApplyPollResults(run.Ports, results, intervalMs);
        run.Periods.push_back(CycleFacts(results).RefreshSeconds);
        run.PerPort = CycleFacts(results).RefreshPerPort;

        double now = start + static_cast<double>(results.size()) * AAgent.RequestSpread;
        const double next = (cycle + 1) * AInterval;
        while (const std::optional<TCounterRefresh::TQuickRead> read = refresh.NextQuickRead(tick(now))) {
            if (now + 2 * read->Spacing >= next)
                break;
            now += read->Spacing;
            for (const size_t position : read->Positions)
                refresh.ApplyQuickRead(position, AAgent.Octets(position, now), AAgent.Octets(position, now) / 2, tick(now));
        }
        refresh.EndQuickReads(tick(now));
    }
    return run;
}

// Every sample of every busy interface within ±20 % of its traffic, and the idle ones at zero.
void ExpectTrueRates(const TTimerAgent& AAgent, const TRun& ARun, size_t AMinSamples)
{
    for (size_t i = 0; i < AAgent.Ports.size(); ++i) {
        const double truth = AAgent.Ports[i].BytesPerSecond * 8;
        const auto& history = ARun.Ports[i].History;
        EXPECT_GE(history.size(), AMinSamples) << "port " << i;
        for (const TTrafficSample& sample : history)
            EXPECT_NEAR(sample.InBps, truth, truth * 0.2) << "port " << i << " at " << sample.Time;
        EXPECT_LE(ARun.Ports[i].PeakIn, truth * 1.2) << "port " << i;
    }
}

} // namespace

TEST(RefreshPerPort, PortsOnTimersOfTheirOwnGiveTheirTrueRatesAndTheirPeriod)
{
    struct Case { double Period; int Cycles; };
    for (const Case c : {Case{2, 30}, Case{5, 30}, Case{10, 80}}) {
        SCOPED_TRACE("period " + std::to_string(c.Period));
        // Five busy ports and an idle one, each refreshed at its own moment of the period.
        TTimerAgent agent;
        for (int i = 0; i < 6; ++i)
            agent.Ports.push_back({i < 5 ? (i + 1) * kMbit : 0.0, c.Period, c.Period * (0.1 + i / 6.0) + 0.37});
        const TRun run = Measure(agent, 1, c.Cycles);
        ExpectTrueRates(agent, run, static_cast<size_t>(c.Cycles / c.Period) - 2);
        EXPECT_NEAR(run.Periods.back(), c.Period, c.Period * 0.2);
        EXPECT_TRUE(run.PerPort);
        EXPECT_EQ(CounterRefreshText(run.Periods.back(), run.PerPort),
                  "Gerät aktualisiert Zähler je Interface alle " + std::to_string(static_cast<int>(c.Period)) + " s");
    }
}

TEST(RefreshPerPort, TwoLineCardsAtTwoPhases)
{
    TTimerAgent agent;
    for (int i = 0; i < 6; ++i)
        agent.Ports.push_back({(i + 1) * kMbit, 5, i < 3 ? 0.3 : 2.8});
    const TRun run = Measure(agent, 1, 40);
    ExpectTrueRates(agent, run, 6);
    EXPECT_NEAR(run.Periods.back(), 5, 1);
}

TEST(RefreshPerPort, ARefreshInTheMiddleOfALongCycleGivesNoFalseSamples)
{
    // 200 interfaces read over 0.1 s, refreshed all at once every 3.01 s: the refresh drifts
    // through the cycle and falls between its requests again and again.
    TTimerAgent agent;
    agent.RequestSpread = 0.0005;
    for (int i = 0; i < 200; ++i)
        agent.Ports.push_back({(i % 4 + 1) * 0.16 * kMbit, 3.01, 0.6});
    const TRun run = Measure(agent, 1, 400);
    ExpectTrueRates(agent, run, 80);
    EXPECT_FALSE(run.PerPort);
    EXPECT_EQ(CounterRefreshText(run.Periods.back(), run.PerPort), "Gerät aktualisiert Zähler alle 3 s");
}

TEST(RefreshPerPort, TheFirstValueNeverComesFromACacheOfUnknownAge)
{
    // Twelve starts at twelve moments of a 3 s timer (none within the jitter of a poll: there
    // the window of the first refresh is a whole interval wide, and only the grid of later
    // refreshes tells which side of the poll it fell on).
    for (int start = 0; start < 12; ++start) {
        const double phase = 0.1 + start * 0.25;
        TTimerAgent agent;
        agent.Ports = {{0.16 * kMbit, 3, phase}, {1.12 * kMbit, 3, phase}, {0, 3, phase}};
        const TRun run = Measure(agent, 1, 9, static_cast<uint32_t>(start));
        SCOPED_TRACE("start " + std::to_string(start));
        ExpectTrueRates(agent, run, 1);
    }
}

TEST(RefreshPerPort, AnyIntervalGivesTheRateOverTheRefreshTimes)
{
    // A 3 s timer that runs a little slow, as Net-SNMP's does, polled for five minutes every
    // 2 s, which is no multiple of it, and every 4 and 5 s, where every poll sees a change:
    // dividing by the time between the polls would be off by a quarter to a half in most
    // samples. Once the polls and quick reads have laid the refreshes on a grid (the first
    // minute), nineteen samples in twenty are within a fifth, and the period is the timer's.
    for (const double interval : {2.0, 4.0, 5.0}) {
        SCOPED_TRACE("interval " + std::to_string(interval));
        TTimerAgent agent;
        agent.Ports = {{1.12 * kMbit, 3.04, 0.7}, {0.48 * kMbit, 3.04, 0.7}, {0, 3.04, 0.7}};
        const TRun run = Measure(agent, interval, static_cast<int>(300 / interval));
        for (size_t i = 0; i < agent.Ports.size(); ++i) {
            const double truth = agent.Ports[i].BytesPerSecond * 8;
            size_t near = 0;
            size_t counted = 0;
            for (const TTrafficSample& sample : run.Ports[i].History) {
                if (sample.Time < 60)
                    continue;
                ++counted;
                near += std::abs(sample.InBps - truth) <= truth * 0.2 ? 1 : 0;
            }
            EXPECT_GE(counted, static_cast<size_t>(240 / std::max(interval, 3.04)) - 4) << "port " << i;
            EXPECT_GE(near * 20, counted * 19) << "port " << i;
        }
        EXPECT_NEAR(run.Periods.back(), 3.04, 3.04 * 0.2);
    }
}

TEST(RefreshPerPort, AnIntervalThatDividesThePeriodsGridGivesTrueRatesFromTheFirstSample)
{
    // Net-SNMP's 3 s cache of 200 interfaces refreshed all at once, polled every 2 s: the polls
    // meet the refreshes at the same three places over and over, so their windows never narrow
    // and the first gaps they show (2 s) are not the period. The rates wait for the grid that
    // the quick reads lay, and then every one is right.
    TTimerAgent agent;
    agent.RequestSpread = 0.001;
    agent.Jitter = 0.01;
    for (int i = 0; i < 200; ++i)
        agent.Ports.push_back({i < 2 ? 1.24 * kMbit : 0.0, 3.0, 0.7});
    TRun run = Measure(agent, 2, 150);
    // Two busy ones, and an idle one for the rest.
    agent.Ports.resize(3);
    run.Ports.resize(3);
    ExpectTrueRates(agent, run, 90);
    EXPECT_NEAR(run.Periods.back(), 3, 0.1);
}

TEST(RefreshPerPort, InterfacesWithSporadicTrafficDoNotPlaceTheRefreshes)
{
    // A 3 s cache of 200 interfaces polled every 4 s: every poll of the busy one sees a
    // refresh. Most of the others carry a packet now and then; read before it and unchanged,
    // they do not show that the refresh had not come yet (it had, without traffic for them).
    TTimerAgent agent;
    agent.RequestSpread = 0.001;
    agent.Jitter = 0.01;
    for (int i = 0; i < 199; ++i)
        agent.Ports.push_back({0, 3.0, 0.7, 7 + i % 13, 90});
    agent.Ports.push_back({1.24 * kMbit, 3.0, 0.7});
    const TRun run = Measure(agent, 4, 75);
    const TPortInfo& busy = run.Ports.back();
    const double truth = agent.Ports.back().BytesPerSecond * 8;
    size_t counted = 0;
    for (const TTrafficSample& sample : busy.History) {
        if (sample.Time < 60)
            continue;
        ++counted;
        EXPECT_NEAR(sample.InBps, truth, truth * 0.2) << "at " << sample.Time;
    }
    EXPECT_GE(counted, 55u);
    EXPECT_NEAR(run.Periods.back(), 3, 0.1);
}
