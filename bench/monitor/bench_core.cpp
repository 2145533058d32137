// CPU time of folding one poll cycle into 1 000 interfaces, and the memory a full history takes.
#include "monitor/counter_refresh.h"
#include "monitor/poll_cycle.h"
#include "monitor/port_info.h"
#include "monitor/tick.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>

namespace {

constexpr int32_t kInterfaces = 1000;

// Arg 1: the poll thread's refresh check runs on the cycle first, as it does in a measurement.
void BM_ApplyCycleTo1000Ports(benchmark::State& AState)
{
    const bool refreshCheck = AState.range(0) != 0;
    Snmp::TCounterRefresh refresh(1000);
    std::vector<Snmp::TPortInfo> ports(kInterfaces);
    std::vector<Snmp::TPollResult> results(kInterfaces);
    for (int32_t i = 0; i < kInterfaces; ++i) {
        ports[static_cast<size_t>(i)].IfIndex = i + 1;
        ports[static_cast<size_t>(i)].SpeedBps = 1'000'000'000;
        results[static_cast<size_t>(i)].IfIndex = i + 1;
        results[static_cast<size_t>(i)].Valid = true;
        results[static_cast<size_t>(i)].ErrValid = true;
        results[static_cast<size_t>(i)].OperStatus = 1;
    }
    const std::vector<Snmp::TPollTarget> targets = Snmp::PollTargetsOf(ports);
    int64_t tick = 0;
    for (auto _ : AState) {
        // One simulated second per cycle; the history fills up to the limit and then trims.
        tick += Snmp::TickFrequency;
        for (Snmp::TPollResult& r : results) {
            r.Tick = tick;
            r.Time += 1.0 / 86400;
            r.InOctets += 1'250'000 + static_cast<uint64_t>(r.IfIndex);
            r.OutOctets += 625'000;
        }
        if (refreshCheck)
            refresh.Apply(targets, results);
        benchmark::DoNotOptimize(Snmp::ApplyPollResults(ports, results));
    }
    AState.counters["history"] = static_cast<double>(ports.front().History.size());
}
BENCHMARK(BM_ApplyCycleTo1000Ports)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Heap bytes per sample of one interface holding the largest history (86 400 samples).
void BM_HistoryBytesPerSample(benchmark::State& AState)
{
    constexpr int32_t samples = 86'400;
    for (auto _ : AState) {
        const size_t before = mallinfo2().uordblks;
        auto port = std::make_unique<Snmp::TPortInfo>();
        port->HistoryLimit = samples;
        Snmp::TPollResult r;
        r.Valid = true;
        for (int32_t i = 0; i <= samples + 100; ++i) {
            r.Tick += Snmp::TickFrequency;
            r.InOctets += 1000;
            port->ApplyResult(r);
        }
        const size_t after = mallinfo2().uordblks;
        AState.counters["bytes_per_sample"] =
            static_cast<double>(after - before) / static_cast<double>(port->History.size());
        AState.counters["samples"] = static_cast<double>(port->History.size());
    }
}
BENCHMARK(BM_HistoryBytesPerSample)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
