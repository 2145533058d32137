// Agents that answer from a counter cache refreshed slower than the poll: a simulated agent,
// polled every second, whose cache follows the traffic of its interfaces.
#include "monitor/counter_refresh.h"
#include "monitor/poll_cycle.h"
#include "monitor/tick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Snmp;

namespace {

constexpr double kInterval = 1.0;
constexpr double kNever = std::numeric_limits<double>::infinity();

// Octets counted by an interface up to a moment (seconds).
using TTraffic = std::function<double(double ASeconds)>;

TTraffic Steady(double ABytesPerSecond, double AStop = kNever)
{
    return [=](double ASeconds) { return ABytesPerSecond * std::min(ASeconds, AStop); };
}

// The agent's cache: refreshed when a request finds it older than the period of that moment
// (Net-SNMP's way), or on a timer of its own.
struct TAgent {
    std::vector<TTraffic> Interfaces;
    std::function<double(double ASeconds)> Period;
    bool OnTimer = false;
    double Phase = 0;
    double CachedAt = -kNever;
    std::vector<uint64_t> Cache{};

    std::vector<TPollResult> Poll(double ASeconds)
    {
        if (OnTimer) {
            const double period = Period(ASeconds);
            const double refresh = Phase + std::floor((ASeconds - Phase) / period) * period;
            if (refresh > CachedAt)
                Refresh(refresh);
        } else if (ASeconds - CachedAt >= Period(ASeconds)) {
            Refresh(ASeconds);
        }
        std::vector<TPollResult> results(Interfaces.size());
        for (size_t i = 0; i < results.size(); ++i) {
            results[i].IfIndex = static_cast<int32_t>(i + 1);
            results[i].Valid = true;
            results[i].InOctets = Cache[i];
            results[i].OutOctets = Cache[i] / 2;
            results[i].Tick = static_cast<int64_t>(ASeconds * TickFrequency);
            results[i].Time = ASeconds;   // seconds stand in for the wall clock here
        }
        return results;
    }

    void Refresh(double ASeconds)
    {
        CachedAt = ASeconds;
        Cache.clear();
        for (const TTraffic& traffic : Interfaces)
            Cache.push_back(static_cast<uint64_t>(traffic(ASeconds)));
    }
};

struct TMeasurement {
    std::vector<TPortInfo> Ports;
    std::vector<double> Periods;   // reported after each cycle
};

// The moment of cycle k: on the second, or late where the poll thread was held up.
using TSchedule = std::function<double(int ACycle)>;

double OnTime(int ACycle)
{
    return ACycle * kInterval;
}

// Polls the agent every second for ASeconds, as the poll thread and the window do.
TMeasurement Measure(TAgent& AAgent, int ASeconds, bool ATrack = true, const TSchedule& AAt = OnTime)
{
    TMeasurement m;
    m.Ports.resize(AAgent.Interfaces.size());
    for (size_t i = 0; i < m.Ports.size(); ++i)
        m.Ports[i].IfIndex = static_cast<int32_t>(i + 1);
    const std::vector<TPollTarget> targets = PollTargetsOf(m.Ports);
    TCounterRefresh refresh(static_cast<int32_t>(kInterval * 1000));
    for (int second = 0; second <= ASeconds; ++second) {
        std::vector<TPollResult> results = AAgent.Poll(AAt(second));
        if (ATrack)
            refresh.Apply(targets, results);
        ApplyPollResults(m.Ports, results, 1000);
        m.Periods.push_back(CycleFacts(results).RefreshSeconds);
    }
    return m;
}

} // namespace

TEST(CounterRefresh, SlowCacheGivesTheTrueRateAndAnIdleNeighbourShowsZeroAtOnce)
{
    TAgent agent{{Steady(1e6), Steady(0)}, [](double) { return 3.0; }};
    const TMeasurement m = Measure(agent, 30);
    const auto& busy = m.Ports[0].History;
    const auto& idle = m.Ports[1].History;
    ASSERT_GE(busy.size(), 9u);
    for (const TTrafficSample& sample : busy)
        EXPECT_NEAR(sample.InBps, 8e6, 8e6 * 0.001) << "at " << sample.Time;
    EXPECT_NEAR(m.Ports[0].PeakIn, 8e6, 8e6 * 0.001) << "no peak of three seconds in one";
    ASSERT_EQ(idle.size(), busy.size());
    for (const TTrafficSample& sample : idle)
        EXPECT_EQ(sample.InBps, 0);
    EXPECT_EQ(idle.front().Time, busy.front().Time) << "the idle interface has its zero with the first refresh";
    EXPECT_EQ(m.Periods.back(), 3.0);
    EXPECT_EQ(m.Periods[5], 0.0) << "unknown until three gaps were seen";
}

TEST(CounterRefresh, TrafficThatStopsShowsZeroWithinAPeriodAndAnIntervalOfTheLastRefresh)
{
    constexpr double kStop = 20.5;
    TAgent agent{{Steady(1e6, kStop)}, [](double) { return 3.0; }};
    const TMeasurement m = Measure(agent, 40);
    double lastMoving = 0;
    double firstZero = -1;
    for (const TTrafficSample& sample : m.Ports[0].History) {
        if (sample.InBps > 0) {
            EXPECT_LT(firstZero, 0) << "traffic after zero at " << sample.Time;
            lastMoving = sample.Time;
        } else if (firstZero < 0) {
            firstZero = sample.Time;
        }
    }
    ASSERT_GT(firstZero, 0);
    EXPECT_GE(lastMoving, kStop);
    EXPECT_LE(firstZero, lastMoving + 3.0 + kInterval);
    EXPECT_EQ(m.Ports[0].History.back().InBps, 0) << "and stays at zero, cycle by cycle";
    EXPECT_EQ(m.Ports[0].History.back().Time, 40);
}

TEST(CounterRefresh, AnAgentThatRefreshesEveryCycleIsMeasuredAsWithoutTheRule)
{
    for (const double stop : {kNever, 10.0}) {
        TAgent tracked{{Steady(1e6, stop), Steady(3e5), Steady(0)}, [](double) { return 0.5; }};
        TAgent plain = tracked;
        const TMeasurement with = Measure(tracked, 20);
        const TMeasurement without = Measure(plain, 20, false);
        for (size_t i = 0; i < with.Ports.size(); ++i) {
            ASSERT_EQ(with.Ports[i].History.size(), without.Ports[i].History.size()) << i << " stop " << stop;
            for (size_t s = 0; s < with.Ports[i].History.size(); ++s)
                EXPECT_EQ(with.Ports[i].History[s].InBps, without.Ports[i].History[s].InBps) << i << "/" << s;
        }
        EXPECT_EQ(with.Periods.back(), 1.0);
    }
}

TEST(CounterRefresh, ACycleAfterALateOneThatFindsTheCacheStillFreshIsHeldNotIdle)
{
    // Net-SNMP's cache as long as the interval: a late cycle refreshes it, and the prompt one
    // after it finds it still fresh. Every interface is unchanged then, busy or not.
    TAgent agent{{Steady(1e6), Steady(3e5), Steady(0)}, [](double) { return 1.0; }};
    const auto lateNowAndThen = [](int ACycle) { return ACycle * kInterval + (ACycle == 12 || ACycle == 25 ? 0.3 : 0.0); };
    const TMeasurement m = Measure(agent, 30, true, lateNowAndThen);
    for (size_t i = 0; i < 2; ++i) {
        const double truth = i == 0 ? 8e6 : 2.4e6;
        ASSERT_GE(m.Ports[i].History.size(), 20u);
        for (const TTrafficSample& sample : m.Ports[i].History)
            EXPECT_NEAR(sample.InBps, truth, truth * 0.001) << i << " at " << sample.Time;
    }
    for (const TTrafficSample& sample : m.Ports[2].History)
        EXPECT_EQ(sample.InBps, 0);
}

TEST(CounterRefresh, APeriodThatChangesIsLearntAgain)
{
    // Every 2 s for a minute, then every 6 s.
    TAgent agent{{Steady(1e6)}, [](double ASeconds) { return ASeconds < 60 ? 2.0 : 6.0; }};
    const TMeasurement m = Measure(agent, 150);
    EXPECT_EQ(m.Periods[59], 2.0);
    EXPECT_EQ(m.Periods.back(), 6.0);
    // The first long gap is taken for an idle stretch; from the second one on, rates are right.
    for (const TTrafficSample& sample : m.Ports[0].History) {
        if (sample.Time < 60 || sample.Time > 72) {
            EXPECT_NEAR(sample.InBps, 8e6, 8e6 * 0.001) << "at " << sample.Time;
        }
    }
}

TEST(CounterRefresh, ACacheOnATimerOfTenSecondsIsWithinAnIntervalOfTheTruth)
{
    TAgent agent{{Steady(1e6)}, [](double) { return 10.0; }, true, 0.4};
    const TMeasurement m = Measure(agent, 90);
    ASSERT_GE(m.Ports[0].History.size(), 7u);
    for (const TTrafficSample& sample : m.Ports[0].History)
        EXPECT_NEAR(sample.InBps, 8e6, 8e6 * 0.11) << "at " << sample.Time;
    EXPECT_EQ(m.Periods.back(), 10.0);
}

TEST(CounterRefresh, ARestartedDeviceStartsAfreshButKeepsItsHabit)
{
    TAgent agent{{Steady(1e6)}, [](double) { return 3.0; }};
    std::vector<TPortInfo> ports(1);
    ports[0].IfIndex = 1;
    const std::vector<TPollTarget> targets = PollTargetsOf(ports);
    TCounterRefresh refresh(1000);
    for (int second = 0; second <= 40; ++second) {
        std::vector<TPollResult> results = agent.Poll(second);
        if (second == 30) {
            // The agent restarts: counters from zero, a fresh cache at once.
            agent.Interfaces[0] = [](double ASeconds) { return 1e6 * (ASeconds - 30); };
            agent.Refresh(second);
            results = agent.Poll(second);
            results[0].DeviceRestarted = true;
        }
        refresh.Apply(targets, results);
        ApplyPollResults(ports, results, 1000);
        EXPECT_EQ(CycleFacts(results).RefreshSeconds == 3.0, second >= 12) << second;
    }
    for (const TTrafficSample& sample : ports[0].History)
        EXPECT_NEAR(sample.InBps, 8e6, 8e6 * 0.001) << "at " << sample.Time;
}

TEST(CounterRefresh, AFirstReadingFromAnOldCacheIsOnlyReplacedByTheFirstRefresh)
{
    // Discovery filled the cache a second before the measurement, half a second after traffic
    // began. (Were the cache refreshed at the second reading already, the agent could not be
    // told from one that refreshes at every cycle.)
    TAgent agent{{[](double ASeconds) { return 1e6 * std::max(ASeconds + 1.5, 0.0); }}, [](double) { return 3.0; }};
    agent.Refresh(-1);
    const TMeasurement m = Measure(agent, 20);
    ASSERT_GE(m.Ports[0].History.size(), 5u);
    for (const TTrafficSample& sample : m.Ports[0].History)
        EXPECT_NEAR(sample.InBps, 8e6, 8e6 * 0.001) << "at " << sample.Time;
}
