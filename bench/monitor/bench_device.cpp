// The realistic device (a network namespace with 415 interfaces and its own snmpd): discovery
// against twelve snmpbulkwalk runs of the same columns (with the engine's 25 entries per
// request and with the tool's default). Needs root and `ip netns`.
#include "bench/support/ratio_reporter.h"
#include "monitor/discovery.h"
#include "tests/monitor/netns_device.h"

#include <algorithm>
#include <iostream>
#include <memory>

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
    return BenchSupport::RunWithRatios(argc, argv,
                                       {{"BM_DiscoverEngine/real_time", "BM_DiscoverSnmpbulkwalk25/real_time"},
                                        {"BM_DiscoverEngine/real_time", "BM_DiscoverSnmpbulkwalkDefault/real_time"}});
}
