// The 901-interface namespace device (448 veth pairs, lo and the traffic link; its own snmpd
// with a 1 s counter cache), asked in three ways:
// - through a UDP relay that delays every datagram by 10 ms each way: a poll cycle and a
//   discovery with eight requests in flight and with one at a time, and `tarnwell-cli watch
//   --interval 1 --count 6` from start to end; a poll cycle on loopback too, each with the
//   client's own CPU share;
// - on loopback, 30 cycles a second apart for each request pattern: the agent's CPU per cycle
//   (its idle burn subtracted) against a GetBulk walk of the same five columns, and the
//   client's own CPU.
// Needs root and `ip netns`.
#include "bench/support/ratio_reporter.h"
#include "monitor/cycle_exchange.h"
#include "monitor/create_client.h"
#include "monitor/discovery.h"
#include "monitor/if_mib.h"
#include "monitor/poll_cycle.h"
#include "tests/monitor/netns_device.h"
#include "tests/support/built_programs.h"
#include "tests/support/process.h"
#include "tests/support/udp_relay.h"

#include <cmath>
#include <ctime>
#include <sys/resource.h>
#include <iostream>
#include <map>
#include <numeric>
#include <memory>
#include <thread>

namespace {

constexpr int32_t kVethPairs = 448;
constexpr int kAgentCycles = 30;

enum TPattern : int64_t { TableWalk, Gets, ColumnWalk, WideTableWalk };
const char* const kPatternNames[] = {"table walk", "Gets", "GetBulk walk of the five columns",
                                     "table walk of 125 bindings a request"};

pid_t GAgentPid = -1;
uint16_t GRelayPort = 0;
std::vector<Snmp::TPollTarget> GTargets;
// The agent's CPU per cycle in ms by pattern, median and mean.
std::map<int64_t, std::pair<double, double>> GCpuPerCycle;

Snmp::TSnmpSettings Settings(uint16_t APort, int32_t AWindow)
{
    Snmp::TSnmpSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = APort;
    settings.TimeoutMs = 2000;
    settings.Window = AWindow;
    return settings;
}

double Seconds(std::chrono::steady_clock::duration ADuration)
{
    return std::chrono::duration<double>(ADuration).count();
}

// CPU time of the calling thread: the client's own, without the relay's thread.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The user part of it: on loopback the kernel delivers each datagram to the agent's socket on
// the sender's system time.
double ThreadUserSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

// One poll cycle of all targets in the pattern; returns the interfaces read.
size_t Cycle(Snmp::TSnmpClient& AClient, const Snmp::TPollPlan& APlan, int64_t APattern)
{
    if (APattern == ColumnWalk) {
        const auto walks = AClient.WalkAll({Snmp::IfMib::IfHCInOctets, Snmp::IfMib::IfHCOutOctets,
                                            Snmp::IfMib::IfInErrors, Snmp::IfMib::IfOutErrors,
                                            Snmp::IfMib::IfOperStatus});
        return walks.front().Bindings.size();
    }
    Snmp::TCycleOptions options;
    options.TableWalk = APattern == TableWalk || APattern == WideTableWalk;
    if (APattern == WideTableWalk)
        options.BindingsPerRequest = 125;
    const std::atomic<bool> never{false};
    Snmp::TCycleExchange cycle(APlan, options, never);
    AClient.Exchange(cycle);
    if (!cycle.Error().empty())
        throw std::runtime_error(cycle.Error());
    return static_cast<size_t>(std::count_if(cycle.Results().begin(), cycle.Results().end(),
                                             [](const Snmp::TPollResult& r) { return r.Valid; }));
}

// A poll cycle: args pattern, window, and 1 through the relay or 0 on loopback.
void BM_Cycle(benchmark::State& AState)
{
    const int64_t pattern = AState.range(0);
    const uint16_t port = AState.range(2) != 0 ? GRelayPort : 161;
    const auto client = Snmp::CreateClient(Settings(port, static_cast<int32_t>(AState.range(1))));
    const Snmp::TPollPlan plan(GTargets);
    Cycle(*client, plan, pattern);   // socket and the agent's cache
    const uint64_t requestsBefore = client->RequestsSent();
    double wall = 0;
    double cpu = 0;
    double user = 0;
    size_t read = 0;
    for (auto _ : AState) {
        const double cpuBefore = ThreadCpuSeconds();
        const double userBefore = ThreadUserSeconds();
        const auto started = std::chrono::steady_clock::now();
        read = Cycle(*client, plan, pattern);
        const double seconds = Seconds(std::chrono::steady_clock::now() - started);
        cpu += ThreadCpuSeconds() - cpuBefore;
        user += ThreadUserSeconds() - userBefore;
        wall += seconds;
        AState.SetIterationTime(seconds);
    }
    const auto cycles = static_cast<double>(AState.iterations());
    AState.counters["read"] = static_cast<double>(read);
    AState.counters["requests"] = static_cast<double>(client->RequestsSent() - requestsBefore) / cycles;
    AState.counters["client_cpu_pct"] = cpu / wall * 100;
    AState.counters["client_user_pct"] = user / wall * 100;
}

// A discovery through the relay: arg window.
void BM_DiscoveryRelay(benchmark::State& AState)
{
    size_t interfaces = 0;
    for (auto _ : AState) {
        Snmp::TDeviceInfo device;
        const auto started = std::chrono::steady_clock::now();
        interfaces = Snmp::DiscoverInterfaces(Settings(GRelayPort, static_cast<int32_t>(AState.range(0))), device).size();
        AState.SetIterationTime(Seconds(std::chrono::steady_clock::now() - started));
    }
    AState.counters["interfaces"] = static_cast<double>(interfaces);
}

// `tarnwell-cli watch --interval 1 --count 6` through the relay, discovery included.
void BM_WatchRelay(benchmark::State& AState)
{
    for (auto _ : AState) {
        const auto started = std::chrono::steady_clock::now();
        const auto result = TestSupport::RunProcess({TestSupport::CliProgram(), "--host", "127.0.0.1", "--port",
                                                     std::to_string(GRelayPort), "watch", "--interval", "1", "--count",
                                                     "6"});
        AState.SetIterationTime(Seconds(std::chrono::steady_clock::now() - started));
        if (result.ExitCode != 0)
            AState.SkipWithError(("watch: " + result.Stderr).c_str());
    }
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    const size_t middle = AValues.size() / 2;
    return AValues.size() % 2 == 1 ? AValues[middle] : (AValues[middle - 1] + AValues[middle]) / 2;
}

// Cycles on loopback a second apart, the patterns and a second without requests taking turns,
// thirty rounds: the agent's CPU in each second (to the nanosecond), less that of the idle
// seconds, is its work for one cycle. The agent reloads its counter cache every second, asked
// or not, and now and then once more when a request finds it just expired; the median second
// leaves those extra reloads out, the mean keeps them. Taking turns second by second lets slow
// changes of the idle burn fall on all patterns alike.
void BM_AgentCpu(benchmark::State& AState)
{
    const std::vector<int64_t> patterns = {TableWalk, Gets, ColumnWalk, WideTableWalk};
    const auto client = Snmp::CreateClient(Settings(161, 0));
    const Snmp::TPollPlan plan(GTargets);
    for (const int64_t pattern : patterns)
        Cycle(*client, plan, pattern);
    std::map<int64_t, std::vector<double>> agent;   // ms per second, by pattern; -1 for the idle seconds
    std::map<int64_t, double> ownCpu;
    for (auto _ : AState) {
        const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        int slot = 0;
        for (int round = 0; round < kAgentCycles; ++round) {
            for (size_t turn = 0; turn <= patterns.size(); ++turn, ++slot) {
                std::this_thread::sleep_until(started + std::chrono::seconds(slot));
                const double before = TestSupport::ProcessRunSeconds(GAgentPid);
                const int64_t pattern = turn < patterns.size() ? patterns[turn] : -1;
                if (pattern >= 0) {
                    const double cpuBefore = ThreadCpuSeconds();
                    Cycle(*client, plan, pattern);
                    ownCpu[pattern] += ThreadCpuSeconds() - cpuBefore;
                }
                std::this_thread::sleep_until(started + std::chrono::seconds(slot + 1));
                agent[pattern].push_back((TestSupport::ProcessRunSeconds(GAgentPid) - before) * 1000);
            }
        }
    }
    const auto mean = [](const std::vector<double>& AValues) {
        return std::accumulate(AValues.begin(), AValues.end(), 0.0) / static_cast<double>(AValues.size());
    };
    AState.counters["idle_ms"] = Median(agent[-1]);
    for (const int64_t pattern : patterns) {
        const std::string key = std::vector<std::string>{"walk", "gets", "columns", "walk125"}[static_cast<size_t>(pattern)];
        const double median = Median(agent[pattern]) - Median(agent[-1]);
        AState.counters[key + "_median_ms"] = median;
        AState.counters[key + "_mean_ms"] = mean(agent[pattern]) - mean(agent[-1]);
        AState.counters[key + "_client_ms"] = ownCpu[pattern] / kAgentCycles * 1000;
        GCpuPerCycle[pattern] = {median, mean(agent[pattern]) - mean(agent[-1])};
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string unavailable = MonitorTest::TNetnsDevice::Unavailable();
    if (!unavailable.empty()) {
        std::cerr << "realistic device not built: " << unavailable << '\n';
        return 0;
    }
    const auto device = std::make_unique<MonitorTest::TNetnsDevice>(kVethPairs, 0);
    device->SetCounterCacheSeconds(1);
    GAgentPid = device->AgentPid();
    // Everything from here on, the relay's sockets included, lives inside the device.
    MonitorTest::TNetnsDevice::EnterNamespace(device->Name());
    TestSupport::TUdpRelay relay(161, {std::chrono::milliseconds(10), 0, 0, std::chrono::milliseconds(0), 1});
    GRelayPort = relay.Port();
    Snmp::TDeviceInfo info;
    GTargets = Snmp::PollTargetsOf(Snmp::DiscoverInterfaces(Settings(161, 0), info));
    std::cout << GTargets.size() << " interfaces\n";

    const auto manual = [](benchmark::internal::Benchmark* ABenchmark) {
        ABenchmark->Unit(benchmark::kMillisecond)->UseManualTime();
    };
    for (const int64_t pattern : {TableWalk, Gets}) {
        for (const int64_t window : {8, 1})
            manual(benchmark::RegisterBenchmark("BM_Cycle", BM_Cycle)->Args({pattern, window, 1})->Iterations(10));
        manual(benchmark::RegisterBenchmark("BM_Cycle", BM_Cycle)->Args({pattern, 8, 0})->Iterations(10));
    }
    for (const int64_t window : {8, 1})
        manual(benchmark::RegisterBenchmark("BM_DiscoveryRelay", BM_DiscoveryRelay)->Arg(window)->Iterations(3));
    manual(benchmark::RegisterBenchmark("BM_WatchRelay", BM_WatchRelay)->Iterations(1));
    benchmark::RegisterBenchmark("BM_AgentCpu", BM_AgentCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

    const int status = BenchSupport::RunWithRatios(
        argc, argv,
        {{"BM_Cycle/0/8/1/iterations:10/manual_time", "BM_Cycle/0/1/1/iterations:10/manual_time"},
         {"BM_Cycle/1/8/1/iterations:10/manual_time", "BM_Cycle/1/1/1/iterations:10/manual_time"},
         {"BM_DiscoveryRelay/8/iterations:3/manual_time", "BM_DiscoveryRelay/1/iterations:3/manual_time"}});
    if (GCpuPerCycle.count(ColumnWalk) != 0) {
        const auto& [columnsMedian, columnsMean] = GCpuPerCycle[ColumnWalk];
        for (const int64_t pattern : {TableWalk, Gets, WideTableWalk}) {
            std::cout << "agent CPU per cycle, " << kPatternNames[pattern] << " / " << kPatternNames[ColumnWalk]
                      << ": median " << GCpuPerCycle[pattern].first / columnsMedian << ", mean "
                      << GCpuPerCycle[pattern].second / columnsMean << '\n';
        }
    }
    return status;
}
