#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace BenchSupport {

// A user counter compared within a pair, and the bound that ours / peer is meant to stay
// under (none: the ratio is only printed).
struct TCounterRatio {
    std::string Counter;
    std::optional<double> Goal;
};

// Two benchmarks by full name, ours against the peer's, and the counters compared besides
// the real time.
struct TRatioPair {
    std::string Ours;
    std::string Peer;
    std::vector<TCounterRatio> Counters = {};
};

// Console output plus, at the end, one line per pair: ours / peer in real time per iteration,
// so the comparison comes from one run on one machine; then one per counter, with its goal.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit TRatioReporter(std::vector<TRatioPair> APairs) : FPairs(std::move(APairs)) {}
    void ReportRuns(const std::vector<Run>& ARuns) override;
    void Finalize() override;

private:
    struct TResult {
        double Time = 0;
        benchmark::UserCounters Counters;
    };

    std::vector<TRatioPair> FPairs;
    std::map<std::string, TResult> FResults;   // by benchmark name
};

// Runs all registered benchmarks with the reporter; returns the process exit code.
int RunWithRatios(int argc, char** argv, std::vector<TRatioPair> APairs);

} // namespace BenchSupport
