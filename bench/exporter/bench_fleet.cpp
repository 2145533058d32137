// tarnwell-exporter against Debian's prometheus-snmp-exporter 0.21 on a fleet: N devices
// (1000, or TARNWELL_FLEET_DEVICES) that are one agent in a network namespace with 41
// interfaces, answering on 127.1.x.y. Both exporters run inside the namespace. A round scrapes
// every device once, eight scrapes in flight; the first round fills the caches and is reported
// on its own. Per device scrape: the exporter's CPU time and the agent's (its idle burn
// subtracted); per round the wall time; the exporter's RSS after the rounds, in all and per
// cached device. Then devices that never answer, all scraped at once from tarnwell-exporter
// while its threads and RSS are sampled. Needs root and `ip netns`.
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
#include <cstdlib>
#include <future>
#include <iostream>
#include <map>
#include <stdexcept>

namespace {

using BenchExporter::TSubject;
using ExporterTest::THttpResult;

constexpr int32_t kVethPairs = 18;   // 2 × 18 veths, lo and the four of the traffic link: 41
constexpr int32_t kDefaultDevices = 1000;
constexpr int32_t kMaxDevices = 256 * 250;   // 127.1.0.1 … 127.1.255.250
constexpr int kMeasuredRounds = 3;
constexpr size_t kInFlight = 8;
constexpr size_t kSilentDevices = 2000;
constexpr const char* kSilentRange = "10.99.0.0/16";
constexpr std::chrono::milliseconds kSamplePeriod{100};
const std::map<std::string, std::string> kTimeoutHeader = {{"X-Prometheus-Scrape-Timeout-Seconds", "10"}};

// An exporter in the rounds, with its RSS before the first of them.
struct TFleetSubject {
    TSubject Subject;
    long IdleRssKb = -1;
};

pid_t GAgentPid = -1;
std::vector<std::string> GDevices;

int32_t FleetSize()
{
    const char* text = std::getenv("TARNWELL_FLEET_DEVICES");
    if (text == nullptr)
        return kDefaultDevices;
    const int32_t devices = std::atoi(text);
    if (devices < 1 || devices > kMaxDevices)
        throw std::invalid_argument("TARNWELL_FLEET_DEVICES must be 1 to " + std::to_string(kMaxDevices));
    return devices;
}

// The address of device AIndex (from 0) in a /16 such as "127.1".
std::string DeviceAddress(const std::string& ANet, size_t AIndex)
{
    return ANet + "." + std::to_string(AIndex / 250) + "." + std::to_string(AIndex % 250 + 1);
}

std::vector<std::string> DeviceAddresses(const std::string& ANet, size_t ACount)
{
    std::vector<std::string> addresses;
    for (size_t i = 0; i < ACount; ++i)
        addresses.push_back(DeviceAddress(ANet, i));
    return addresses;
}

std::vector<std::string> ScrapePaths(const TSubject& ASubject, const std::vector<std::string>& ATargets)
{
    std::vector<std::string> paths;
    for (const std::string& target : ATargets)
        paths.push_back(ASubject.Path(target));
    return paths;
}

double MiB(long AKb)
{
    return static_cast<double>(AKb) / 1024;
}

void BM_Round(benchmark::State& AState, const TFleetSubject* AFleetSubject)
{
    const TSubject& subject = AFleetSubject->Subject;
    const std::vector<std::string> paths = ScrapePaths(subject, GDevices);
    const BenchExporter::TCpuStretch cpu(subject.Pid, GAgentPid);
    std::vector<THttpResult> answers;
    for (auto _ : AState) {
        const auto begin = std::chrono::steady_clock::now();
        answers = ExporterTest::ConcurrentGets(subject.Port, paths, kTimeoutHeader, kInFlight);
        AState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        const auto failed = std::find_if(answers.begin(), answers.end(), [](const THttpResult& AAnswer) {
            return AAnswer.Status != 200 || BenchExporter::InterfacesIn(AAnswer.Body) == 0;
        });
        if (failed != answers.end()) {
            AState.SkipWithError((GDevices[static_cast<size_t>(failed - answers.begin())] + ": HTTP " +
                                  std::to_string(failed->Status) + ": " + failed->Body.substr(0, 500))
                                     .c_str());
            return;
        }
    }
    const auto devices = static_cast<double>(GDevices.size());
    cpu.Report(AState, static_cast<double>(AState.iterations()) * devices);
    AState.counters["interfaces"] = static_cast<double>(BenchExporter::InterfacesIn(answers.front().Body));
    AState.counters["requests"] = ExporterTest::SampleValue(answers.front().Body, subject.RequestsMetric).value_or(-1);
    const long rssKb = TestSupport::ProcessStatusNumber(subject.Pid, "VmRSS");
    AState.counters["rss_mib"] = MiB(rssKb);
    AState.counters["rss_per_device_kib"] = static_cast<double>(rssKb - AFleetSubject->IdleRssKb) / devices;
}

// Both exporters over the fleet, in benchmarks with the ratios and their goals.
int RunFleet(int argc, char** argv)
{
    const auto tarnwell = ExporterTest::StartNamespaceDeviceExporter("allowed_targets: [\"127.0.0.0/8\"]\n");
    const BenchExporter::TPeerExporter peer;
    const TFleetSubject ours{BenchExporter::TarnwellSubject(*tarnwell),
                             TestSupport::ProcessStatusNumber(tarnwell->Pid(), "VmRSS")};
    const TFleetSubject theirs{BenchExporter::PeerSubject(peer), TestSupport::ProcessStatusNumber(peer.Pid(), "VmRSS")};
    std::printf("fleet of %zu devices, %d measured rounds, %zu scrapes in flight; RSS idle: tarnwell-exporter %.1f MiB, "
                "prometheus-snmp-exporter %.1f MiB\n",
                GDevices.size(), kMeasuredRounds, kInFlight, MiB(ours.IdleRssKb), MiB(theirs.IdleRssKb));

    for (const auto& [name, subject] : {std::pair{"Tarnwell", &ours}, std::pair{"SnmpExporter", &theirs}}) {
        benchmark::RegisterBenchmark((std::string("BM_FirstRound") + name).c_str(), BM_Round, subject)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
        benchmark::RegisterBenchmark((std::string("BM_Round") + name).c_str(), BM_Round, subject)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kMeasuredRounds);
    }
    const std::string first = "/iterations:1/manual_time";
    const std::string measured = "/iterations:" + std::to_string(kMeasuredRounds) + "/manual_time";
    return BenchSupport::RunWithRatios(
        argc, argv,
        {{"BM_FirstRoundTarnwell" + first, "BM_FirstRoundSnmpExporter" + first,
          {{"exporter_cpu_ms", {}}, {"agent_cpu_ms", {}}}},
         {"BM_RoundTarnwell" + measured, "BM_RoundSnmpExporter" + measured,
          {{"exporter_cpu_ms", 0.10}, {"agent_cpu_ms", 0.30}, {"rss_mib", 1.0}, {"rss_per_device_kib", {}}}}});
}

// Devices that never answer, all scraped at once: a silent device is meant to cost the
// exporter a timer, not a thread, a socket and a buffer.
void RunSilent()
{
    std::unique_ptr<ExporterTest::TExporterProcess> exporter;
    try {
        exporter = ExporterTest::StartNamespaceDeviceExporter(std::string("allowed_targets: [\"") + kSilentRange +
                                                              "\"]\nmax_concurrent_scrapes: " +
                                                              std::to_string(2 * kSilentDevices) + "\n");
    } catch (const std::runtime_error& error) {
        // The text ends in the exporter's log, where the last line says why.
        std::string why = error.what();
        while (why.ends_with('\n'))
            why.pop_back();
        std::printf("silent devices not scraped, tarnwell-exporter did not start: %s\n",
                    why.substr(why.rfind('\n') + 1).c_str());
        return;
    }
    const pid_t pid = exporter->Pid();
    const long idleThreads = TestSupport::ProcessStatusNumber(pid, "Threads");
    const long idleRssKb = TestSupport::ProcessStatusNumber(pid, "VmRSS");
    long maxThreads = idleThreads;
    long maxRssKb = idleRssKb;
    const auto sample = [&] {
        maxThreads = std::max(maxThreads, TestSupport::ProcessStatusNumber(pid, "Threads"));
        maxRssKb = std::max(maxRssKb, TestSupport::ProcessStatusNumber(pid, "VmRSS"));
    };

    const std::vector<std::string> paths = ScrapePaths(BenchExporter::TarnwellSubject(*exporter),
                                                       DeviceAddresses("10.99", kSilentDevices));
    const auto started = std::chrono::steady_clock::now();
    auto burst = std::async(std::launch::async,
                            [&] { return ExporterTest::ConcurrentGets(exporter->Port(), paths, kTimeoutHeader); });
    while (burst.wait_for(kSamplePeriod) != std::future_status::ready)
        sample();
    const std::vector<THttpResult> answers = burst.get();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    sample();

    std::map<int, size_t> statuses;
    size_t down = 0;
    std::string firstFailure;
    for (const THttpResult& answer : answers) {
        ++statuses[answer.Status];
        if (answer.Status == 200 && ExporterTest::SampleValue(answer.Body, "tarnwell_device_up") == 0.0)
            ++down;
        else if (firstFailure.empty())
            firstFailure = "HTTP " + std::to_string(answer.Status) + ": " + answer.Body.substr(0, 300);
    }
    std::printf("%zu silent devices scraped at once (time-out 10 s), the last answer after %.1f s: %zu with "
                "tarnwell_device_up 0;",
                kSilentDevices, seconds, down);
    for (const auto& [status, count] : statuses)
        std::printf(" HTTP %d: %zu", status, count);
    std::printf("\n");
    if (!firstFailure.empty())
        std::printf("first other answer: %s\n", firstFailure.c_str());
    std::printf("tarnwell-exporter threads: idle %ld, max %ld (goal: bounded, not one per silent device)\n",
                idleThreads, maxThreads);
    std::printf("tarnwell-exporter RSS: idle %.1f MiB, max %.1f MiB = %.2f x idle (goal <= 2.00: %s)\n",
                MiB(idleRssKb), MiB(maxRssKb), static_cast<double>(maxRssKb) / static_cast<double>(idleRssKb),
                maxRssKb <= 2 * idleRssKb ? "met" : "missed");
    const double perScrapeKib = static_cast<double>(maxRssKb - idleRssKb) / kSilentDevices;
    std::printf("tarnwell-exporter RSS per waiting scrape: %.2f KiB (goal <= 4.00: %s)\n", perScrapeKib,
                perScrapeKib <= 4.0 ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::string unavailable = BenchExporter::ComparisonUnavailable(); !unavailable.empty()) {
        std::cerr << "benchmark not run: " << unavailable << '\n';
        return 0;
    }
    try {
        GDevices = DeviceAddresses("127.1", static_cast<size_t>(FleetSize()));
    } catch (const std::invalid_argument& error) {
        std::cerr << error.what() << '\n';
        return 2;
    }
    const auto device = std::make_unique<MonitorTest::TNetnsDevice>(
        kVethPairs, 0, MonitorTest::TNetnsDevice::TAgentAddresses::All);
    GAgentPid = device->AgentPid();
    device->RouteIntoSilence(kSilentRange);
    // Everything from here on, the exporters included, runs inside the device.
    MonitorTest::TNetnsDevice::EnterNamespace(device->Name());
    const MonitorTest::TNetnsTraffic traffic(*device);

    const int status = RunFleet(argc, argv);
    if (status == 0)
        RunSilent();
    return status;
}
