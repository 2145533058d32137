// tarnwell-exporter against Debian's prometheus-snmp-exporter 0.21, in one run, on the
// realistic device (a network namespace with 901 interfaces and its own snmpd): per scrape the
// wall time, the agent's CPU time (its idle burn over as long a stretch subtracted) and the
// exporter's own CPU time. The peer gets a module written by hand with numeric OIDs for the
// same metrics and labels; 0.21 has no scaling, so its uptime stays in ticks and its speed in
// ifHighSpeed's Mbit/s, which costs the agent the same. Needs root and `ip netns`.
#include "bench/support/ratio_reporter.h"
#include "tests/exporter/exporter_process.h"
#include "tests/exporter/http_get.h"
#include "tests/exporter/metrics_text.h"
#include "tests/monitor/netns_device.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

namespace {

constexpr int32_t kVethPairs = 448;   // 2 × 448 veths, lo and the four of the traffic link: 901
constexpr int kScrapes = 50;
constexpr const char* kPeer = "/usr/bin/prometheus-snmp-exporter";

const char* const kPeerModule = R"(tarnwell:
  version: 2
  auth:
    community: public
  max_repetitions: 25
  retries: 1
  timeout: 10s
  get:
    - 1.3.6.1.2.1.1.3.0
  walk:
    - 1.3.6.1.2.1.2.2.1.2
    - 1.3.6.1.2.1.2.2.1.8
    - 1.3.6.1.2.1.2.2.1.14
    - 1.3.6.1.2.1.2.2.1.20
    - 1.3.6.1.2.1.31.1.1.1.1
    - 1.3.6.1.2.1.31.1.1.1.6
    - 1.3.6.1.2.1.31.1.1.1.10
    - 1.3.6.1.2.1.31.1.1.1.15
    - 1.3.6.1.2.1.31.1.1.1.18
  metrics:
    - {name: tarnwell_device_uptime_seconds, oid: 1.3.6.1.2.1.1.3, type: gauge, help: sysUpTime in ticks}
    - {name: tarnwell_if_in_octets_total, oid: 1.3.6.1.2.1.31.1.1.1.6, type: counter, help: ifHCInOctets,
       indexes: &index [{labelname: if_index, type: gauge}], lookups: &labels [
         {labels: [if_index], labelname: if_name, oid: 1.3.6.1.2.1.31.1.1.1.1, type: DisplayString},
         {labels: [if_index], labelname: if_descr, oid: 1.3.6.1.2.1.2.2.1.2, type: DisplayString},
         {labels: [if_index], labelname: if_alias, oid: 1.3.6.1.2.1.31.1.1.1.18, type: DisplayString}]}
    - {name: tarnwell_if_out_octets_total, oid: 1.3.6.1.2.1.31.1.1.1.10, type: counter, help: ifHCOutOctets,
       indexes: *index, lookups: *labels}
    - {name: tarnwell_if_in_errors_total, oid: 1.3.6.1.2.1.2.2.1.14, type: counter, help: ifInErrors,
       indexes: *index, lookups: *labels}
    - {name: tarnwell_if_out_errors_total, oid: 1.3.6.1.2.1.2.2.1.20, type: counter, help: ifOutErrors,
       indexes: *index, lookups: *labels}
    - {name: tarnwell_if_oper_status, oid: 1.3.6.1.2.1.2.2.1.8, type: gauge, help: ifOperStatus,
       indexes: *index, lookups: *labels}
    - {name: tarnwell_if_speed_bytes_per_second, oid: 1.3.6.1.2.1.31.1.1.1.15, type: gauge, help: ifHighSpeed,
       indexes: *index, lookups: *labels}
)";

// One exporter under test: its process and how a scrape of the device is asked for.
struct TSubject {
    pid_t Pid = -1;
    uint16_t Port = 0;
    std::string Path;
    const char* RequestsMetric = "";   // PDUs sent, as the exporter reports them
};

pid_t GAgentPid = -1;

double Seconds(std::chrono::steady_clock::duration ADuration)
{
    return std::chrono::duration<double>(ADuration).count();
}

void BM_Scrape(benchmark::State& AState, const TSubject* ASubject)
{
    const auto scrape = [&] {
        return ExporterTest::HttpGet(ASubject->Port, ASubject->Path, {{"X-Prometheus-Scrape-Timeout-Seconds", "20"}});
    };
    ExporterTest::THttpResult answer = scrape();   // the peer's first connection, our discovery
    const double exporterBefore = TestSupport::ProcessCpuSeconds(ASubject->Pid);
    const double agentBefore = TestSupport::ProcessCpuSeconds(GAgentPid);
    const auto started = std::chrono::steady_clock::now();
    double wall = 0;
    for (auto _ : AState) {
        const auto begin = std::chrono::steady_clock::now();
        answer = scrape();
        const double seconds = Seconds(std::chrono::steady_clock::now() - begin);
        AState.SetIterationTime(seconds);
        wall += seconds;
        if (answer.Status != 200)
            AState.SkipWithError(("HTTP " + std::to_string(answer.Status) + ": " + answer.Body).c_str());
    }
    const auto stretch = std::chrono::steady_clock::now() - started;
    const double exporterCpu = TestSupport::ProcessCpuSeconds(ASubject->Pid) - exporterBefore;
    const double agentCpu = TestSupport::ProcessCpuSeconds(GAgentPid) - agentBefore;
    const double idleBefore = TestSupport::ProcessCpuSeconds(GAgentPid);
    std::this_thread::sleep_for(stretch);
    const double agentIdle = TestSupport::ProcessCpuSeconds(GAgentPid) - idleBefore;

    const auto scrapes = static_cast<double>(AState.iterations());
    AState.counters["agent_cpu_ms"] = (agentCpu - agentIdle) / scrapes * 1000;
    AState.counters["agent_idle_ms"] = agentIdle / scrapes * 1000;
    AState.counters["exporter_cpu_ms"] = exporterCpu / scrapes * 1000;
    AState.counters["wall_ms"] = wall / scrapes * 1000;
    AState.counters["requests"] = ExporterTest::SampleValue(answer.Body, ASubject->RequestsMetric).value_or(-1);
    size_t interfaces = 0;
    for (size_t at = 0; (at = answer.Body.find("\ntarnwell_if_in_octets_total{", at)) != std::string::npos; ++at)
        ++interfaces;
    AState.counters["interfaces"] = static_cast<double>(interfaces);
}

// The ratio lines of TRatioReporter, and the same for the CPU counters.
class TExporterReporter : public BenchSupport::TRatioReporter {
public:
    using BenchSupport::TRatioReporter::TRatioReporter;
    void ReportRuns(const std::vector<Run>& ARuns) override
    {
        for (const Run& run : ARuns)
            FCounters[run.run_name.function_name] = run.counters;
        TRatioReporter::ReportRuns(ARuns);
    }
    void Finalize() override
    {
        TRatioReporter::Finalize();
        const auto& ours = FCounters["BM_ScrapeTarnwell"];
        const auto& peer = FCounters["BM_ScrapeSnmpExporter"];
        for (const char* name : {"wall_ms", "agent_cpu_ms", "exporter_cpu_ms"}) {
            if (ours.contains(name) && peer.contains(name) && peer.at(name).value > 0)
                std::printf("ratio %s tarnwell-exporter / prometheus-snmp-exporter = %.3f\n", name,
                            ours.at(name).value / peer.at(name).value);
        }
    }

private:
    std::map<std::string, benchmark::UserCounters> FCounters;
};

// Many scrapes of the big device at once: each answer is some 800 kB of text.
void ReportConcurrentMemory(const TSubject& ASubject)
{
    constexpr size_t kConcurrent = 50;
    const auto answers = ExporterTest::ConcurrentGets(ASubject.Port, std::vector<std::string>(kConcurrent, ASubject.Path),
                                                      {{"X-Prometheus-Scrape-Timeout-Seconds", "30"}});
    const auto answered = std::count_if(answers.begin(), answers.end(), [](const ExporterTest::THttpResult& AAnswer) {
        return AAnswer.Status == 200 && ExporterTest::SampleValue(AAnswer.Body, "tarnwell_device_up") == 1.0;
    });
    std::printf("%zu concurrent scrapes of %s: %ld answered with the device up; exporter VmHWM %ld kB, VmRSS %ld kB\n",
                kConcurrent, ASubject.Path.c_str(), static_cast<long>(answered),
                TestSupport::ProcessStatusKb(ASubject.Pid, "VmHWM"), TestSupport::ProcessStatusKb(ASubject.Pid, "VmRSS"));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string unavailable = MonitorTest::TNetnsDevice::Unavailable();
    if (!unavailable.empty() || !std::filesystem::exists(kPeer)) {
        std::cerr << "benchmark not run: " << (unavailable.empty() ? std::string(kPeer) + " is missing" : unavailable)
                  << '\n';
        return 0;
    }
    // The agent reloads its interface table on a timer (every 3 s, some 90 ms of CPU with 901
    // interfaces), asked or not: that is the idle burn. Scrapes follow each other at once, so
    // that the stretches stay short and a reload more or less in one of them weighs little.
    const auto device = std::make_unique<MonitorTest::TNetnsDevice>(kVethPairs, 0);
    GAgentPid = device->AgentPid();
    // Everything from here on, the exporters included, runs inside the device.
    MonitorTest::TNetnsDevice::EnterNamespace(device->Name());

    const auto tarnwell = ExporterTest::StartNamespaceDeviceExporter();
    const TestSupport::TTempDir peerDir;
    TestSupport::WriteTextFile(peerDir.File("snmp.yml"), kPeerModule);
    const uint16_t peerPort = TestSupport::FreeTcpPort();
    TestSupport::TChildProcess peer({kPeer, "--config.file=" + peerDir.File("snmp.yml"),
                                     "--web.listen-address=127.0.0.1:" + std::to_string(peerPort)},
                                    peerDir.File("peer.log"));
    for (int attempt = 0; attempt < 100 && ExporterTest::HttpGet(peerPort, "/").Status != 200; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const std::string target = MonitorTest::TNetnsDevice::Target();
    const TSubject ours{tarnwell->Pid(), tarnwell->Port(), ExporterTest::ScrapePath(target, "lab_v2"),
                        "tarnwell_scrape_requests"};
    const TSubject theirs{peer.Pid(), peerPort, "/snmp?target=" + target + "&module=tarnwell", "snmp_scrape_packets_sent"};
    benchmark::RegisterBenchmark("BM_ScrapeTarnwell", BM_Scrape, &ours)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kScrapes);
    benchmark::RegisterBenchmark("BM_ScrapeSnmpExporter", BM_Scrape, &theirs)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kScrapes);

    benchmark::Initialize(&argc, argv);
    const std::string runs = "/iterations:" + std::to_string(kScrapes) + "/manual_time";
    TExporterReporter reporter(std::vector<std::pair<std::string, std::string>>{
        {"BM_ScrapeTarnwell" + runs, "BM_ScrapeSnmpExporter" + runs}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    ReportConcurrentMemory(ours);
    return 0;
}
