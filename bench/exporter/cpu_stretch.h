#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/types.h>

namespace BenchExporter {

// The CPU time (user + system) that an exporter and the agent it asks spend over a stretch
// of work. The agent burns CPU also when nobody asks (Net-SNMP reloads its interface table on
// a timer), so its burn over an idle stretch as long, right after, is subtracted.
class TCpuStretch {
public:
    // Starts the stretch.
    TCpuStretch(pid_t AExporter, pid_t AAgent);

    // Ends the stretch, waits as long again, and sets the counters exporter_cpu_ms,
    // agent_cpu_ms (idle burn subtracted) and agent_idle_ms per unit of work done in it.
    void Report(benchmark::State& AState, double AUnits) const;

private:
    pid_t FExporter;
    pid_t FAgent;
    double FExporterBefore;
    double FAgentBefore;
    std::chrono::steady_clock::time_point FStarted;
};

} // namespace BenchExporter
