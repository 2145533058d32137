// tarnwell-exporter against Debian's prometheus-snmp-exporter 0.21, in one run, on the
// realistic device (a network namespace with 901 interfaces and its own snmpd): per scrape the
// wall time, the agent's CPU time (its idle burn over as long a stretch subtracted) and the
// exporter's own CPU time. Needs root and `ip netns`.
#include "bench/exporter/cpu_stretch.h"
#include "bench/exporter/peer_exporter.h"
#include "bench/exporter/scrape_subject.h"
#include "bench/support/ratio_reporter.h"
#include "tests/exporter/exporter_process.h"
#include "tests/exporter/http_get.h"
#include "tests/exporter/metrics_text.h"
#include "tests/monitor/netns_device.h"
#include "tests/support/process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace {

using BenchExporter::TSubject;

constexpr int32_t kVethPairs = 448;   // 2 × 448 veths, lo and the four of the traffic link: 901
constexpr int kScrapes = 50;

pid_t GAgentPid = -1;

void BM_Scrape(benchmark::State& AState, const TSubject* ASubject)
{
    const std::string path = ASubject->Path(MonitorTest::TNetnsDevice::Target());
    const auto scrape = [&] {
        return ExporterTest::HttpGet(ASubject->Port, path, {{"X-Prometheus-Scrape-Timeout-Seconds", "20"}});
    };
    ExporterTest::THttpResult answer = scrape();   // the peer's first connection, our discovery
    const BenchExporter::TCpuStretch cpu(ASubject->Pid, GAgentPid);
    double wall = 0;
    for (auto _ : AState) {
        const auto begin = std::chrono::steady_clock::now();
        answer = scrape();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        AState.SetIterationTime(seconds);
        wall += seconds;
        if (answer.Status != 200)
            AState.SkipWithError(("HTTP " + std::to_string(answer.Status) + ": " + answer.Body).c_str());
    }
    const auto scrapes = static_cast<double>(AState.iterations());
    cpu.Report(AState, scrapes);
    AState.counters["wall_ms"] = wall / scrapes * 1000;
    AState.counters["requests"] = ExporterTest::SampleValue(answer.Body, ASubject->RequestsMetric).value_or(-1);
    AState.counters["interfaces"] = static_cast<double>(BenchExporter::InterfacesIn(answer.Body));
}

// Many scrapes of the big device at once: each answer is some 800 kB of text.
void ReportConcurrentMemory(const TSubject& ASubject)
{
    constexpr size_t kConcurrent = 50;
    const std::string path = ASubject.Path(MonitorTest::TNetnsDevice::Target());
    const auto answers = ExporterTest::ConcurrentGets(ASubject.Port, std::vector<std::string>(kConcurrent, path),
                                                      {{"X-Prometheus-Scrape-Timeout-Seconds", "30"}});
    const auto answered = std::count_if(answers.begin(), answers.end(), [](const ExporterTest::THttpResult& AAnswer) {
        return AAnswer.Status == 200 && ExporterTest::SampleValue(AAnswer.Body, "tarnwell_device_up") == 1.0;
    });
    std::printf("%zu concurrent scrapes of %s: %ld answered with the device up; exporter VmHWM %ld kB, VmRSS %ld kB\n",
                kConcurrent, path.c_str(), static_cast<long>(answered),
                TestSupport::ProcessStatusNumber(ASubject.Pid, "VmHWM"),
                TestSupport::ProcessStatusNumber(ASubject.Pid, "VmRSS"));
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::string unavailable = BenchExporter::ComparisonUnavailable(); !unavailable.empty()) {
        std::cerr << "benchmark not run: " << unavailable << '\n';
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
    const BenchExporter::TPeerExporter peer;
    const TSubject ours = BenchExporter::TarnwellSubject(*tarnwell);
    const TSubject theirs = BenchExporter::PeerSubject(peer);
    benchmark::RegisterBenchmark("BM_ScrapeTarnwell", BM_Scrape, &ours)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kScrapes);
    benchmark::RegisterBenchmark("BM_ScrapeSnmpExporter", BM_Scrape, &theirs)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kScrapes);

    const std::string runs = "/iterations:" + std::to_string(kScrapes) + "/manual_time";
    const int status = BenchSupport::RunWithRatios(
        argc, argv,
        {{"BM_ScrapeTarnwell" + runs, "BM_ScrapeSnmpExporter" + runs, {{"agent_cpu_ms", {}}, {"exporter_cpu_ms", {}}}}});
    if (status == 0)
        ReportConcurrentMemory(ours);
    return status;
}
