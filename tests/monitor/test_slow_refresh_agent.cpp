// Net-SNMP's agent as it comes (counters cached for 3 s) and with a 10 s cache, carrying
// steady traffic, measured by `watch` at 1 s: the recorded rates follow the traffic.
#include "tests/monitor/netns_device.h"
#include "tests/support/built_programs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <sstream>

using namespace MonitorTest;
using namespace std::chrono_literals;

namespace {

struct TRun {
    int32_t CacheSeconds;    // 0: the agent's default
    int32_t Cycles;
    double MinPeriod;        // the reported refresh period must lie in this range
    double MaxPeriod;
};

struct TOutcome {
    std::vector<double> Samples;   // outBps of tA, one per new sample
    std::vector<nlohmann::json> Periods;
    double WireBps = 0;
    std::string Error;
    std::string Output;            // what watch printed, for the failure messages
};

// Discovers tA, then watches with traffic flowing from before the first cycle to after the last.
TOutcome Watch(const TNetnsDevice& ADevice, const TRun& ARun)
{
    TOutcome outcome;
    const std::vector<std::string> cli = {TestSupport::CliProgram(), "--host", "127.0.0.1"};
    auto args = cli;
    args.insert(args.end(), {"discover", "--json"});
    const auto discovery = ADevice.Run(args);
    if (discovery.ExitCode != 0)
        return {{}, {}, 0, discovery.Stderr, {}};
    int32_t sender = 0;
    const nlohmann::json interfaces = nlohmann::json::parse(discovery.Stdout).at("interfaces");
    for (const auto& row : interfaces) {
        if (row.at("descr").get<std::string>() == "tA")
            sender = row.at("ifIndex").get<int32_t>();
    }
    if (sender == 0)
        return {{}, {}, 0, "no tA in " + discovery.Stdout, {}};
    if (ARun.CacheSeconds > 0)
        ADevice.SetCounterCacheSeconds(ARun.CacheSeconds);

    TNetnsTraffic traffic(ADevice);
    std::this_thread::sleep_for(1s);
    args = cli;
    args.insert(args.end(), {"watch", "--interval", "1", "--count", std::to_string(ARun.Cycles), "--json"});
    const auto watch = ADevice.Run(args);
    outcome.WireBps = traffic.WireBps();
    traffic.Stop();
    if (watch.ExitCode != 0)
        return {{}, {}, 0, watch.Stderr, {}};
    outcome.Output = watch.Stdout;
    std::istringstream lines(watch.Stdout);
    std::string line;
    int64_t samples = 0;
    while (std::getline(lines, line)) {
        const auto cycle = nlohmann::json::parse(line);
        outcome.Periods.push_back(cycle.at("counterRefreshSeconds"));
        for (const auto& row : cycle.at("interfaces")) {
            if (row.at("ifIndex") == sender && row.at("samples").get<int64_t>() > samples) {
                samples = row.at("samples");
                outcome.Samples.push_back(row.at("outBps"));
            }
        }
    }
    return outcome;
}

} // namespace

TEST(SlowRefreshAgent, EveryRateFollowsTheTrafficAndTheRefreshPeriodIsLearnt)
{
    if (const std::string reason = TNetnsDevice::Unavailable(); !reason.empty())
        GTEST_SKIP() << "no namespace device: " << reason;
    const TRun runs[] = {{0, 20, 2, 5}, {10, 55, 8, 12}};
    // Both agents at once: the run takes as long as the longer one.
    std::vector<std::unique_ptr<TNetnsDevice>> devices;
    std::vector<std::future<TOutcome>> outcomes;
    for (size_t r = 0; r < std::size(runs); ++r)
        devices.push_back(std::make_unique<TNetnsDevice>(1, 0));
    for (size_t r = 0; r < std::size(runs); ++r)
        outcomes.push_back(std::async(std::launch::async, Watch, std::cref(*devices[r]), runs[r]));
    for (size_t r = 0; r < std::size(runs); ++r) {
        const TRun& run = runs[r];
        const TOutcome outcome = outcomes[r].get();
        SCOPED_TRACE("cache " + std::to_string(run.CacheSeconds) + " s:\n" + outcome.Output);
        ASSERT_EQ(outcome.Error, "");
        ASSERT_EQ(outcome.Periods.size(), static_cast<size_t>(run.Cycles));
        ASSERT_GE(outcome.Samples.size(), static_cast<size_t>(run.Cycles / (run.MaxPeriod + 1)));
        for (const double rate : outcome.Samples)
            EXPECT_NEAR(rate, outcome.WireBps, outcome.WireBps * 0.2) << "no zero and no sum of several seconds";
        EXPECT_TRUE(outcome.Periods.front().is_null());
        ASSERT_TRUE(outcome.Periods.back().is_number());
        EXPECT_GE(outcome.Periods.back().get<double>(), run.MinPeriod);
        EXPECT_LE(outcome.Periods.back().get<double>(), run.MaxPeriod);
    }
}
