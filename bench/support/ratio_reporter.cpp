#include "bench/support/ratio_reporter.h"

#include <cstdio>

namespace BenchSupport {

void TRatioReporter::ReportRuns(const std::vector<Run>& ARuns)
{
    for (const Run& run : ARuns) {
        if (run.run_type == Run::RT_Iteration && run.iterations > 0)
            FTimes.emplace_back(run.benchmark_name(), run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(ARuns);
}

void TRatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    const auto find = [this](const std::string& AName) -> double {
        for (const auto& [name, time] : FTimes)
            if (name == AName)
                return time;
        return 0.0;
    };
    for (const auto& [ours, peer] : FPairs) {
        const double a = find(ours);
        const double b = find(peer);
        if (a > 0 && b > 0)
            std::printf("ratio %s / %s = %.3f\n", ours.c_str(), peer.c_str(), a / b);
    }
}

int RunWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> APairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter(std::move(APairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchSupport
