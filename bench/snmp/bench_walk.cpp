// A 60-row v2c walk against a local snmpd: the engine in-process, tarnwell-cli as a process,
// and Net-SNMP's snmpbulkwalk as a process, in one run.
#include "bench/support/ratio_reporter.h"
#include "snmp/client.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Runs the same 60-row walk three ways against a shared local snmpd that starts on first use:
// through the in-process client, through the CLI as a child process and through snmpbulkwalk as a
// child process. Each timed loop checks that the row count matches kRows, so an incomplete walk is
// flagged as an error instead of being timed. main prints time ratios of ours against
// snmpbulkwalk.
constexpr const char* kRoot = "1.3.6.1.4.1.99999.1";
constexpr int kRows = 60;

// Function-local static, so the agent starts once, on the first call, which each benchmark makes
// before its timed loop. There is one override line per row; for example, i = 7 yields the OID
// kRoot followed by .7, with the text "row 7".
TestSupport::TSnmpdAgent& Agent()
{
    static const std::unique_ptr<TestSupport::TSnmpdAgent> agent = [] {
        std::string rows;
        for (int i = 1; i <= kRows; ++i)
            rows += "override ." + std::string(kRoot) + "." + std::to_string(i) + " octet_str \"row " +
                    std::to_string(i) + "\"\n";
        return std::make_unique<TestSupport::TSnmpdAgent>(rows);
    }();
    return *agent;
}

void CheckRows(benchmark::State& AState, size_t ARows)
{
    if (ARows != kRows)
        AState.SkipWithError(("walk returned " + std::to_string(ARows) + " rows").c_str());
}

void BM_WalkEngine(benchmark::State& AState)
{
    Snmp::TSnmpClient client;
    client.SetHost(TestSupport::TSnmpdAgent::Host);
    client.SetPort(Agent().Port());
    for (auto _ : AState)
        CheckRows(AState, client.Walk(kRoot).size());
}
BENCHMARK(BM_WalkEngine)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Counts newlines, so a final line without one is not counted as a row.
size_t Lines(const std::string& AText)
{
    return static_cast<size_t>(std::count(AText.begin(), AText.end(), '\n'));
}

void BM_WalkTarnwellCli(benchmark::State& AState)
{
    const std::vector<std::string> args = {TARNWELL_CLI, "--host", TestSupport::TSnmpdAgent::Host, "--port",
                                           std::to_string(Agent().Port()), "walk", kRoot};
    for (auto _ : AState)
        CheckRows(AState, Lines(TestSupport::RunProcess(args).Stdout));
}
BENCHMARK(BM_WalkTarnwellCli)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WalkSnmpbulkwalk(benchmark::State& AState)
{
    const std::vector<std::string> args = {"snmpbulkwalk", "-v2c", "-c", "public", "-On", Agent().Target(), kRoot};
    for (auto _ : AState)
        CheckRows(AState, Lines(TestSupport::RunProcess(args, {{"MIBS", ""}}).Stdout));
}
BENCHMARK(BM_WalkSnmpbulkwalk)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Each pair divides our real time by snmpbulkwalk's; the benchmark library adds the /real_time
    // suffix because every benchmark uses UseRealTime.
    return BenchSupport::RunWithRatios(argc, argv, {{"BM_WalkTarnwellCli/real_time", "BM_WalkSnmpbulkwalk/real_time"},
                                                    {"BM_WalkEngine/real_time", "BM_WalkSnmpbulkwalk/real_time"}});
}
