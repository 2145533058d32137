// The realistic device (a network namespace with 415 interfaces and its own snmpd): discovery
// against twelve snmpbulkwalk runs of the same columns (with the engine's 25 entries per
// request and with the tool's default), and the poll cycle over all interfaces with the
// client's own CPU share. Needs root and `ip netns`.
#include "bench/support/ratio_reporter.h"
#include "monitor/discovery.h"
#include "monitor/poll_cycle.h"
#include "monitor/poll_thread.h"
#include "monitor/tick.h"
#include "tests/monitor/netns_device.h"

#include <condition_variable>
#include <deque>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <iostream>
#include <memory>
#include <mutex>

namespace {

constexpr int32_t kVethPairs = 200;
constexpr int32_t kBridges = 10;

const char* const kColumns[] = {
    "1.3.6.1.2.1.2.2.1.2",     "1.3.6.1.2.1.2.2.1.5",     "1.3.6.1.2.1.2.2.1.7",    "1.3.6.1.2.1.2.2.1.8",
    "1.3.6.1.2.1.31.1.1.1.1",  "1.3.6.1.2.1.31.1.1.1.18", "1.3.6.1.2.1.31.1.1.1.15", "1.3.6.1.2.1.31.1.1.1.6",
    "1.3.6.1.2.1.4.20.1.3",    "1.3.6.1.2.1.4.20.1.2",    "1.3.6.1.2.1.4.34.1.5",   "1.3.6.1.2.1.4.34.1.3"};

Snmp::TSnmpSettings DeviceSettings()
{
    Snmp::TSnmpSettings settings;
    settings.Host = "127.0.0.1";
    settings.TimeoutMs = 2000;
    return settings;
}

// User and system CPU time of this process so far, in seconds.
struct TCpuTime {
    double User = 0;
    double System = 0;
};

TCpuTime ProcessCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& ATime) {
        return static_cast<double>(ATime.tv_sec) + static_cast<double>(ATime.tv_usec) * 1e-6;
    };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

void BM_DiscoverEngine(benchmark::State& AState)
{
    size_t interfaces = 0;
    for (auto _ : AState) {
        Snmp::TDeviceInfo device;
        interfaces = Snmp::DiscoverInterfaces(DeviceSettings(), device).size();
    }
    AState.counters["interfaces"] = static_cast<double>(interfaces);
}

// The twelve columns with snmpbulkwalk, one process after another; ARepetitions 0 keeps the
// tool's own default (10).
void DiscoverSnmpbulkwalk(benchmark::State& AState, int32_t ARepetitions)
{
    std::vector<std::string> argv = {"snmpbulkwalk", "-v2c", "-c", "public", "-On"};
    if (ARepetitions > 0)
        argv.push_back("-Cr" + std::to_string(ARepetitions));
    argv.push_back(MonitorTest::TNetnsDevice::Target());
    size_t lines = 0;
    for (auto _ : AState) {
        lines = 0;
        for (const char* column : kColumns) {
            argv.push_back(column);
            const auto result = TestSupport::RunProcess(argv, {{"MIBS", ""}});
            argv.pop_back();
            lines += static_cast<size_t>(std::count(result.Stdout.begin(), result.Stdout.end(), '\n'));
        }
    }
    AState.counters["lines"] = static_cast<double>(lines);
}

// Steady state of a running poll thread over every interface: per cycle the wall time from the
// first to the last response and the process CPU time spent meanwhile (the agent is another
// process, so that is the client's own share).
void BM_PollCycle(benchmark::State& AState)
{
    Snmp::TDeviceInfo device;
    const auto ports = Snmp::DiscoverInterfaces(DeviceSettings(), device);
    const auto targets = Snmp::PollTargetsOf(ports);
    const auto batches = static_cast<double>((targets.size() + Snmp::TPollThread::BatchSize - 1) /
                                             Snmp::TPollThread::BatchSize);
    std::mutex lock;
    std::condition_variable posted;
    std::deque<std::vector<Snmp::TPollResult>> cycles;
    const Snmp::TPollThread thread(
        DeviceSettings(), targets, Snmp::TPollThread::MinIntervalMs,
        [&](const std::vector<Snmp::TPollResult>& AResults, const std::string&) {
            const std::lock_guard guard(lock);
            cycles.push_back(AResults);
            posted.notify_one();
        },
        [](std::function<void()> APost) { APost(); });
    const auto next = [&] {
        std::unique_lock guard(lock);
        posted.wait(guard, [&] { return !cycles.empty(); });
        auto results = std::move(cycles.front());
        cycles.pop_front();
        return results;
    };
    next();   // thread start, client and the agent's first cache load
    TCpuTime cpu;
    double wall = 0;
    size_t valid = 0;
    TCpuTime cpuBefore = ProcessCpu();
    for (auto _ : AState) {
        const auto results = next();
        const TCpuTime cpuNow = ProcessCpu();
        cpu.User += cpuNow.User - cpuBefore.User;
        cpu.System += cpuNow.System - cpuBefore.System;
        cpuBefore = cpuNow;
        // Ticks are taken after each response: first to last spans all batches but one.
        const double seconds = static_cast<double>(results.back().Tick - results.front().Tick) /
                               Snmp::TickFrequency * batches / (batches - 1);
        wall += seconds;
        AState.SetIterationTime(seconds);
        valid = static_cast<size_t>(
            std::count_if(results.begin(), results.end(), [](const Snmp::TPollResult& r) { return r.Valid; }));
    }
    AState.counters["interfaces"] = static_cast<double>(targets.size());
    AState.counters["valid"] = static_cast<double>(valid);
    AState.counters["requests"] = batches;
    // On loopback the kernel also delivers each request to the agent's socket on the client's
    // system time; user time is the client's own code.
    AState.counters["client_user_pct"] = cpu.User / wall * 100;
    AState.counters["client_cpu_pct"] = (cpu.User + cpu.System) / wall * 100;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string unavailable = MonitorTest::TNetnsDevice::Unavailable();
    if (!unavailable.empty()) {
        std::cerr << "realistic device not built: " << unavailable << '\n';
        return 0;
    }
    const auto device = std::make_unique<MonitorTest::TNetnsDevice>(kVethPairs, kBridges);
    // Everything from here on, threads and child processes included, runs inside the device.
    MonitorTest::TNetnsDevice::EnterNamespace(device->Name());
    benchmark::RegisterBenchmark("BM_DiscoverEngine", BM_DiscoverEngine)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_DiscoverSnmpbulkwalk25", DiscoverSnmpbulkwalk, 25)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_DiscoverSnmpbulkwalkDefault", DiscoverSnmpbulkwalk, 0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Each iteration waits for the next cycle, 500 ms apart.
    benchmark::RegisterBenchmark("BM_PollCycle", BM_PollCycle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
    return BenchSupport::RunWithRatios(argc, argv,
                                       {{"BM_DiscoverEngine/real_time", "BM_DiscoverSnmpbulkwalk25/real_time"},
                                        {"BM_DiscoverEngine/real_time", "BM_DiscoverSnmpbulkwalkDefault/real_time"}});
}
