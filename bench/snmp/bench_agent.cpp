// Requests against a local snmpd, ours and Net-SNMP's in one run: a 60-row v2c walk (the engine
// in-process, tarnwell-cli and snmpbulkwalk as processes) and one authPriv SHA-256/AES-128 Get
// (tarnwell-cli and snmpget as processes, each deriving its keys and discovering the engine).
#include "bench/support/ratio_reporter.h"
#include "snmp/client.h"
#include "tests/support/built_programs.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Benchmarks the same SNMP requests through the in-process client, the CLI as a child process and
// Net-SNMP's command-line tools, all against one shared local snmpd that starts on first use. Each
// benchmark builds its client or argument list once, repeats the request in the timed loop and
// checks the count of result lines, so a wrong or partial answer marks the run as an error instead
// of recording a fast time. main registers ours-against-peer pairs by their real-time names, so a
// single run prints their time ratios.
constexpr const char* kRoot = "1.3.6.1.4.1.99999.1";
constexpr int kRows = 60;

// Starts the agent once, on the first call, as a function-local static that lives until the
// program exits. Each benchmark calls it before its timed loop, so agent startup is never
// measured. The config text holds one override line per row (row 3 gives `override
// .1.3.6.1.4.1.99999.1.3 octet_str "row 3"`), followed by the SNMPv3 user whose passwords the v3
// benchmarks use.
TestSupport::TSnmpdAgent& Agent()
{
    static const std::unique_ptr<TestSupport::TSnmpdAgent> agent = [] {
        std::string rows;
        for (int i = 1; i <= kRows; ++i)
            rows += "override ." + std::string(kRoot) + "." + std::to_string(i) + " octet_str \"row " +
                    std::to_string(i) + "\"\n";
        rows += "createUser bench SHA-256 bench-auth-1 AES bench-priv-2\nrwuser bench priv\n";
        return std::make_unique<TestSupport::TSnmpdAgent>(rows);
    }();
    return *agent;
}

// Counts newline characters, so a last line without a trailing newline is not counted; the process
// benchmarks use this count as the number of result rows.
size_t Lines(const std::string& AText)
{
    return static_cast<size_t>(std::count(AText.begin(), AText.end(), '\n'));
}

// On a mismatch, SkipWithError flags the benchmark so that its timing is reported as an error
// rather than as a result.
void CheckLines(benchmark::State& AState, size_t ALines, size_t AExpected)
{
    if (ALines != AExpected)
        AState.SkipWithError(("got " + std::to_string(ALines) + " lines instead of " + std::to_string(AExpected)).c_str());
}

void BM_WalkEngine(benchmark::State& AState)
{
    Snmp::TSnmpSettings settings;
    settings.Host = TestSupport::TSnmpdAgent::Host;
    settings.Port = Agent().Port();
    Snmp::TSnmpClient client(settings);
    for (auto _ : AState)
        CheckLines(AState, client.Walk(kRoot).size(), kRows);
}
// UseRealTime measures wall-clock time, which covers the waits on the agent and on child processes
// that the benchmark thread's CPU time would miss.
BENCHMARK(BM_WalkEngine)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WalkTarnwellCli(benchmark::State& AState)
{
    const std::vector<std::string> args = {TestSupport::CliProgram(), "--host", TestSupport::TSnmpdAgent::Host, "--port",
                                           std::to_string(Agent().Port()), "walk", kRoot};
    for (auto _ : AState)
        CheckLines(AState, Lines(TestSupport::RunProcess(args).Stdout), kRows);
}
BENCHMARK(BM_WalkTarnwellCli)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WalkSnmpbulkwalk(benchmark::State& AState)
{
    const std::vector<std::string> args = {"snmpbulkwalk", "-v2c", "-c", "public", "-On", Agent().Target(), kRoot};
    for (auto _ : AState)
        CheckLines(AState, Lines(TestSupport::RunProcess(args, {{"MIBS", ""}}).Stdout), kRows);
}
BENCHMARK(BM_WalkSnmpbulkwalk)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_V3GetTarnwellCli(benchmark::State& AState)
{
    // The CLI's v3 options take passwords from files, so both passwords are written into a temp
    // directory that lives until the benchmark returns. The file contents match the createUser
    // line in the agent config.
    TestSupport::TTempDir dir;
    TestSupport::WriteTextFile(dir.File("auth"), "bench-auth-1\n");
    TestSupport::WriteTextFile(dir.File("priv"), "bench-priv-2\n");
    const std::vector<std::string> args = {
        TestSupport::CliProgram(), "--host", TestSupport::TSnmpdAgent::Host, "--port", std::to_string(Agent().Port()),
        "--version", "3", "--user", "bench", "--auth-protocol", "SHA-256", "--auth-password-file", dir.File("auth"),
        "--priv-protocol", "AES-128", "--priv-password-file", dir.File("priv"), "get", "1.3.6.1.2.1.1.5.0"};
    for (auto _ : AState)
        CheckLines(AState, Lines(TestSupport::RunProcess(args).Stdout), 1);
}
BENCHMARK(BM_V3GetTarnwellCli)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_V3GetSnmpget(benchmark::State& AState)
{
    // snmpget takes the same passwords directly on its command line; -On prints OIDs numerically.
    const std::vector<std::string> args = {"snmpget", "-v3", "-l", "authPriv", "-u", "bench", "-a", "SHA-256",
                                           "-A", "bench-auth-1", "-x", "AES", "-X", "bench-priv-2", "-On",
                                           Agent().Target(), "1.3.6.1.2.1.1.5.0"};
    for (auto _ : AState)
        CheckLines(AState, Lines(TestSupport::RunProcess(args, {{"MIBS", ""}}).Stdout), 1);
}
BENCHMARK(BM_V3GetSnmpget)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The names carry the /real_time suffix that the benchmark library appends under UseRealTime;
    // a pair whose names match no recorded run prints no ratio.
    return BenchSupport::RunWithRatios(argc, argv, {{"BM_WalkTarnwellCli/real_time", "BM_WalkSnmpbulkwalk/real_time"},
                                                    {"BM_WalkEngine/real_time", "BM_WalkSnmpbulkwalk/real_time"},
                                                    {"BM_V3GetTarnwellCli/real_time", "BM_V3GetSnmpget/real_time"}});
}
