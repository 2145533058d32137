#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace BenchSupport {

// Console output plus one line per (ours, peer) pair at the end: ours / peer in real time per
// iteration, so the comparison comes from one run on one machine.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit TRatioReporter(std::vector<std::pair<std::string, std::string>> APairs) : FPairs(std::move(APairs)) {}
    void ReportRuns(const std::vector<Run>& ARuns) override;
    void Finalize() override;

private:
    std::vector<std::pair<std::string, std::string>> FPairs;
    std::vector<std::pair<std::string, double>> FTimes;
};

// Runs all registered benchmarks with the reporter; returns the process exit code.
int RunWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> APairs);

} // namespace BenchSupport
