// The exporter's engine in this process, holding 50 000 scrapes of devices that never answer
// (TARNWELL_HELD_SCRAPES to change it) while the loop is woken 1 000 times a second, each time
// by a client that leaves (its scrape is let go). Reports the fleet poller thread's CPU over
// that stretch (goal: at most 10 % of a core), how long a scrape of a healthy agent and the
// exporter's own metrics take meanwhile (goal: within 1 s each), and the memory each held scrape
// costs the engine (the web server's connection comes on top: see bench_fleet).
#include "exporter/exporter_config.h"
#include "exporter/exporter_service.h"
#include "tests/exporter/exporter_process.h"
#include "tests/exporter/lab_credentials.h"
#include "tests/exporter/metrics_text.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <future>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace Exporter;

constexpr size_t kDefaultHeld = 50000;
constexpr int kWakeUpsPerSecond = 1000;
constexpr std::chrono::seconds kMeasured{5};
// Far beyond the stretch measured: the held scrapes neither retry nor end on their own.
constexpr const char* kTimeoutHeader = "120";

// patient_v2: one try as long as a scrape may take.
const std::string kConfig = std::string(R"(allowed_targets: ["127.0.0.0/8"]
max_concurrent_scrapes: 100000
auths:
)") + ExporterTest::kLabAuths + R"(  patient_v2:
    version: 2c
    community_file: lab.community
    timeout_ms: 60000
    retries: 0
)";

size_t HeldScrapes()
{
    const char* text = std::getenv("TARNWELL_HELD_SCRAPES");
    return text != nullptr && std::atol(text) > 0 ? static_cast<size_t>(std::atol(text)) : kDefaultHeld;
}

// The id of this process's thread named AName (its comm); schedstat is read by that id as by a
// process's.
pid_t ThreadNamed(const std::string& AName)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name == AName)
            return static_cast<pid_t>(std::stol(task.path().filename().string()));
    }
    throw std::runtime_error("no thread named " + AName);
}

long RssKb()
{
    return TestSupport::ProcessStatusNumber(::getpid(), "VmRSS");
}

THttpRequest ScrapeRequest(const std::string& ATarget, const std::string& AAuth)
{
    THttpRequest request;
    request.Method = "GET";
    request.Path = "/snmp";
    request.Query = {{"target", ATarget}, {"auth", AAuth}};
    request.ScrapeTimeout = kTimeoutHeader;
    return request;
}

THttpRequest MetricsRequest()
{
    THttpRequest request;
    request.Method = "GET";
    request.Path = "/metrics";
    return request;
}

// The request handed over as the web server hands it, and its answer awaited.
THttpResponse Call(TExporterService& AService, const THttpRequest& ARequest)
{
    std::promise<THttpResponse> answer;
    AService.Handle(ARequest, [&](THttpResponse AResponse) { answer.set_value(std::move(AResponse)); });
    return answer.get_future().get();
}

double SecondsOf(TExporterService& AService, const THttpRequest& ARequest, int* AStatus)
{
    const auto begin = Clock::now();
    *AStatus = Call(AService, ARequest).Status;
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

} // namespace

int main()
{
    const size_t held = HeldScrapes();
    const TestSupport::TTempDir dir;
    ExporterTest::WriteSecretFiles(dir.Path(), ExporterTest::kLabSecrets);
    const TestSupport::TSnmpdAgent agent(ExporterTest::kLabAgentUsers);
    TLogger log(TLogLevel::Error, TLogFormat::Logfmt);
    const long idleKb = RssKb();
    auto service = std::make_unique<TExporterService>(ParseConfig(kConfig, dir.File("exporter.yml"), dir.Path()), log);
    int status = 0;
    SecondsOf(*service, ScrapeRequest(agent.Target(), "lab_v2"), &status);
    const long startedKb = RssKb();
    const size_t heapStarted = mallinfo2().uordblks;

    // Silent devices: 127.2.0.0/16, ports where nobody listens. Each has a scrape whose client
    // may be made to leave.
    std::atomic<size_t> answered{0};
    const auto heldRequest = [&](size_t AIndex) {
        return ScrapeRequest("127.2." + std::to_string(AIndex / 250 % 256) + "." + std::to_string(AIndex % 250 + 1) + ":" +
                                 std::to_string(40000 + AIndex / 64000),
                             "patient_v2");
    };
    const size_t leaving = static_cast<size_t>(kWakeUpsPerSecond) * static_cast<size_t>(kMeasured.count());
    std::vector<std::shared_ptr<TCancelSignal>> leave;
    for (size_t i = 0; i < held + leaving; ++i) {
        THttpRequest request = heldRequest(i);
        if (i >= held)
            leave.push_back(request.ClientGone);
        service->Handle(request, [&](THttpResponse) { ++answered; });
    }
    // All held, their first requests sent, when the metrics say so.
    while (ExporterTest::SampleValue(Call(*service, MetricsRequest()).Body, "tarnwell_exporter_snmp_conversations")
               .value_or(0) < static_cast<double>(held + leaving))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long heldKb = RssKb();
    const double heapPerScrape =
        static_cast<double>(mallinfo2().uordblks - heapStarted) / static_cast<double>(held + leaving);

    // Wake-ups: a client leaves every millisecond.
    const pid_t poller = ThreadNamed("tw-fleet");
    const double cpuBefore = TestSupport::ProcessRunSeconds(poller);
    const auto begin = Clock::now();
    for (size_t i = 0; i < leaving; ++i) {
        std::this_thread::sleep_until(begin + std::chrono::microseconds(1000000 / kWakeUpsPerSecond) * i);
        leave[i]->Cancel();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
    const double cpu = TestSupport::ProcessRunSeconds(poller) - cpuBefore;

    int healthyStatus = 0;
    int metricsStatus = 0;
    const double healthy = SecondsOf(*service, ScrapeRequest(agent.Target(), "lab_v2"), &healthyStatus);
    const double own = SecondsOf(*service, MetricsRequest(), &metricsStatus);

    std::printf("held scrapes: %zu of silent devices, %zu more whose clients left one every %d us over %.1f s\n", held,
                leaving, 1000000 / kWakeUpsPerSecond, wall);
    std::printf("fleet poller CPU: %.2f %% of a core at %d wake-ups/s (goal <= 10 %%: %s)\n", 100 * cpu / wall,
                kWakeUpsPerSecond, 100 * cpu / wall <= 10 ? "met" : "missed");
    std::printf("meanwhile: a healthy device answered in %.3f s (HTTP %d), /metrics in %.3f s (HTTP %d) (goal <= 1 s: %s)\n",
                healthy, healthyStatus, own, metricsStatus, healthy <= 1 && own <= 1 ? "met" : "missed");
    std::printf("engine memory: idle %.1f MiB, started %.1f MiB, holding %.1f MiB: %.2f KiB RSS, %.0f B of heap per held "
                "scrape\n",
                static_cast<double>(idleKb) / 1024, static_cast<double>(startedKb) / 1024,
                static_cast<double>(heldKb) / 1024,
                static_cast<double>(heldKb - startedKb) / static_cast<double>(held + leaving), heapPerScrape);
    const auto endBegin = Clock::now();
    service->Shutdown(std::chrono::milliseconds(0));
    service.reset();
    std::printf("shutdown answered %zu of %zu in %.2f s\n", answered.load(), held + leaving,
                std::chrono::duration<double>(Clock::now() - endBegin).count());
    return 0;
}
