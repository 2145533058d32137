/*
 * Measures an exporter's and an agent's CPU time across a benchmark. The constructor records both
 * processes' CPU seconds and the start time; Report, called once at the end, turns the differences
 * into milliseconds per unit. It estimates the agent's idle burn by sleeping as long as the
 * measured stretch lasted, which blocks the caller that long.
 */
#include "bench/exporter/cpu_stretch.h"

#include "tests/support/process.h"

#include <thread>

namespace BenchExporter {

TCpuStretch::TCpuStretch(pid_t AExporter, pid_t AAgent)
    : FExporter(AExporter), FAgent(AAgent), FExporterBefore(TestSupport::ProcessCpuSeconds(AExporter)),
      FAgentBefore(TestSupport::ProcessCpuSeconds(AAgent)), FStarted(std::chrono::steady_clock::now())
{
}

void TCpuStretch::Report(benchmark::State& AState, double AUnits) const
{
    const auto stretch = std::chrono::steady_clock::now() - FStarted;
    const double exporterCpu = TestSupport::ProcessCpuSeconds(FExporter) - FExporterBefore;
    const double agentCpu = TestSupport::ProcessCpuSeconds(FAgent) - FAgentBefore;
    const double idleBefore = TestSupport::ProcessCpuSeconds(FAgent);
    std::this_thread::sleep_for(stretch);
    const double agentIdle = TestSupport::ProcessCpuSeconds(FAgent) - idleBefore;

    // The idle burn is taken off before dividing: 0.9 s of agent CPU, 0.3 s idle and 50 scrapes
    // give (0.9 - 0.3) / 50 * 1000 = 12 ms.
    AState.counters["agent_cpu_ms"] = (agentCpu - agentIdle) / AUnits * 1000;
    AState.counters["agent_idle_ms"] = agentIdle / AUnits * 1000;
    AState.counters["exporter_cpu_ms"] = exporterCpu / AUnits * 1000;
}

} // namespace BenchExporter
