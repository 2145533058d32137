/*
 * Extends the console reporter. As runs arrive, it keeps the real time and user counters of each
 * iteration run by name. Once the console output is finished, it prints one ratio line per
 * configured pair and one per compared counter. RunWithRatios wires this reporter into the
 * benchmark library's usual start-up and shutdown.
 */
#include "bench/support/ratio_reporter.h"

#include <cstdio>

namespace BenchSupport {

void TRatioReporter::ReportRuns(const std::vector<Run>& ARuns)
{
    for (const Run& run : ARuns) {
        // Keeps only iteration runs with at least one iteration, so aggregate rows are ignored;
        // with repetitions, a later run of the same name overwrites an earlier one.
        if (run.run_type == Run::RT_Iteration && run.iterations > 0)
            FResults[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.counters};
    }
    ConsoleReporter::ReportRuns(ARuns);
}

void TRatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    for (const TRatioPair& pair : FPairs) {
        const auto ours = FResults.find(pair.Ours);
        const auto peer = FResults.find(pair.Peer);
        if (ours == FResults.end() || peer == FResults.end())
            continue;
        // Both times must be positive; for example, 2.0 against 4.0 prints 0.500.
        if (ours->second.Time > 0 && peer->second.Time > 0)
            std::printf("ratio %s / %s = %.3f\n", pair.Ours.c_str(), pair.Peer.c_str(),
                        ours->second.Time / peer->second.Time);
        for (const TCounterRatio& counter : pair.Counters) {
            const auto a = ours->second.Counters.find(counter.Counter);
            const auto b = peer->second.Counters.find(counter.Counter);
            // A counter missing on either side, or a peer value that is not positive, skips the
            // line, which keeps the division defined.
            if (a == ours->second.Counters.end() || b == peer->second.Counters.end() || b->second.value <= 0)
                continue;
            const double ratio = a->second.value / b->second.value;
            std::printf("ratio %s %s / %s = %.3f", counter.Counter.c_str(), pair.Ours.c_str(), pair.Peer.c_str(),
                        ratio);
            if (counter.Goal)
                std::printf(" (goal <= %.2f: %s)", *counter.Goal, ratio <= *counter.Goal ? "met" : "missed");
            std::printf("\n");
        }
    }
}

int RunWithRatios(int argc, char** argv, std::vector<TRatioPair> APairs)
{
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the program with exit code 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter(std::move(APairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchSupport
