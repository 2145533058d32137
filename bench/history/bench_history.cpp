// The recording's costs against its goals, on real SQLite files in a temporary folder:
// - Record: one cycle of 1 000 interfaces at 1 s going into the database (taking the samples
//   from the interfaces and the recorder's work after a measured cycle); its share of one core
//   is CPU time per cycle / 1 s. After ten
//   minutes of cycles the file's bytes per sample (in and out together).
// - ReadDay / ReadMonth: one interface's 24 h of raw samples, and its 30 days of 1-minute rows.
// - Evaluate: the figures of 48 interfaces over 30 days of 1-minute rows.
// - RollUpDay: one day of 1 000 interfaces at 1 s rolled up into 1-minute rows.
#include "history/history_store.h"
#include "history/recorder.h"
#include "history/report.h"
#include "monitor/port_info.h"
#include "util/ole_date.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

using namespace History;

namespace {

constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kStartMs = 1'765'584'000'000;   // a whole day, UTC

// A folder of its own, removed with everything in it.
class TScratch {
public:
    TScratch() : FPath(std::filesystem::temp_directory_path() / ("tarnwell-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TScratch() { std::filesystem::remove_all(FPath); }
    std::filesystem::path File(const std::string& AName) const { return FPath / AName; }
    uintmax_t Bytes() const
    {
        uintmax_t bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(FPath))
            bytes += entry.is_regular_file() ? entry.file_size() : 0;
        return bytes;
    }

private:
    std::filesystem::path FPath;
};

// Rates as a busy port shows them: around some Mbit/s, never twice the same.
TSample SampleAt(std::mt19937_64& ARandom, int64_t ATimeMs)
{
    return {ATimeMs, 40'000'000 + ARandom() % 20'000'000, 5'000'000 + ARandom() % 2'000'000};
}

// Samples every AStepMs for the interfaces, appended a minute at a time.
void Fill(THistoryStore& AStore, const std::vector<int64_t>& AInterfaces, int64_t AFromMs, int64_t AToMs,
          int64_t AStepMs = 1000)
{
    std::mt19937_64 random(7);
    std::vector<TNewSample> batch;
    for (int64_t minute = AFromMs; minute < AToMs; minute += 60'000) {
        batch.clear();
        for (const int64_t interface : AInterfaces) {
            for (int64_t ms = minute; ms < minute + 60'000; ms += AStepMs)
                batch.push_back({interface, SampleAt(random, ms)});
        }
        AStore.Append(batch);
    }
}

std::vector<int64_t> MakeInterfaces(THistoryStore& AStore, int32_t ACount)
{
    const int64_t device = *AStore.Device("bench", 161, true);
    std::vector<int64_t> interfaces;
    for (int32_t i = 1; i <= ACount; ++i)
        interfaces.push_back(AStore.Interface(device, "ge-0/0/" + std::to_string(i), i, 1'000'000'000));
    return interfaces;
}

void BM_Record1000Interfaces(benchmark::State& AState)
{
    const TScratch scratch;
    std::vector<Snmp::TPortInfo> ports(1000);
    for (size_t i = 0; i < ports.size(); ++i) {
        ports[i].IfIndex = static_cast<int32_t>(i + 1);
        ports[i].Name = "ge-0/0/" + std::to_string(i + 1);
    }
    int64_t samples = 0;
    {
        THistoryStore store(scratch.File("history.sqlite"));
        TRecorder recorder(store, "bench", 161, TakeSamples(ports));
        std::mt19937_64 random(7);
        double time = Util::NowOleDate();
        for (auto _ : AState) {
            AState.PauseTiming();
            time += 1.0 / 86400;
            for (Snmp::TPortInfo& port : ports) {
                const TSample sample = SampleAt(random, 0);
                port.Recorded.push_back({time, static_cast<double>(sample.InBps), static_cast<double>(sample.OutBps)});
            }
            samples += static_cast<int64_t>(ports.size());
            AState.ResumeTiming();
            const std::string failure = recorder.Record(TakeSamples(ports));
            if (!failure.empty())
                AState.SkipWithError(failure.c_str());
        }
    }
    AState.counters["bytesPerSample"] = static_cast<double>(scratch.Bytes()) / static_cast<double>(samples);
}
// Ten minutes of cycles: blocks of a whole minute, as a long measurement leaves them.
BENCHMARK(BM_Record1000Interfaces)->Iterations(600)->Unit(benchmark::kMillisecond);

// One interface's day of raw samples, and its month of minutes, in one file.
struct TMonth {
    TScratch Scratch;
    std::unique_ptr<THistoryStore> Store;
    std::vector<int64_t> Interfaces;
    TMonth(int32_t ACount)
    {
        Store = std::make_unique<THistoryStore>(Scratch.File("history.sqlite"));
        Interfaces = MakeInterfaces(*Store, ACount);
        // Thirty days, rolled up as the days pass; the last at 1 s, the others (whose raw samples
        // the reads do not touch) at 60 s, which leaves as many minute rows.
        for (int64_t day = 0; day < 30; ++day) {
            Fill(*Store, Interfaces, kStartMs + day * kDayMs, kStartMs + (day + 1) * kDayMs, day == 29 ? 1000 : 60'000);
            Store->RollUp(kStartMs + (day + 1) * kDayMs + THistoryStore::RollUpLagMs, {});
        }
    }
};

TMonth& Month()
{
    static TMonth month(48);
    return month;
}

void BM_ReadDay(benchmark::State& AState)
{
    TMonth& month = Month();
    const int64_t from = kStartMs + 29 * kDayMs;
    for (auto _ : AState)
        benchmark::DoNotOptimize(month.Store->Samples(month.Interfaces[0], from, from + kDayMs));
}
BENCHMARK(BM_ReadDay)->Unit(benchmark::kMillisecond);

void BM_ReadMonth(benchmark::State& AState)
{
    TMonth& month = Month();
    for (auto _ : AState)
        benchmark::DoNotOptimize(month.Store->Minutes(month.Interfaces[0], kStartMs, kStartMs + 30 * kDayMs));
}
BENCHMARK(BM_ReadMonth)->Unit(benchmark::kMillisecond);

void BM_Evaluate48Interfaces(benchmark::State& AState)
{
    TMonth& month = Month();
    for (auto _ : AState) {
        for (const int64_t interface : month.Interfaces)
            benchmark::DoNotOptimize(Evaluate(month.Store->Minutes(interface, kStartMs, kStartMs + 30 * kDayMs), 8e8));
    }
}
BENCHMARK(BM_Evaluate48Interfaces)->Unit(benchmark::kMillisecond);

void BM_RollUpDay1000Interfaces(benchmark::State& AState)
{
    for (auto _ : AState) {
        AState.PauseTiming();
        const TScratch scratch;
        THistoryStore store(scratch.File("history.sqlite"));
        Fill(store, MakeInterfaces(store, 1000), kStartMs, kStartMs + kDayMs);
        AState.ResumeTiming();
        store.RollUp(kStartMs + kDayMs + THistoryStore::RollUpLagMs, {});
    }
}
BENCHMARK(BM_RollUpDay1000Interfaces)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
