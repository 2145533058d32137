// End to end: Debian's Prometheus scrapes two snmpd agents (v2c and SNMPv3 authPriv) every
// second through two exporter replicas sharded with hashmod, as the README shows. The rate
// Prometheus computes for lo must match the kernel's own counter. And Prometheus scrapes an
// exporter behind TLS and a password, as the README's web configuration shows.
#include "tests/exporter/exporter_process.h"
#include "tests/exporter/http_get.h"
#include "tests/exporter/tls_material.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace ExporterTest;
using TestSupport::FreeTcpPort;
using TestSupport::TChildProcess;
using TestSupport::TSnmpdAgent;

namespace {

// Both tests skip when this binary is absent.
constexpr const char* kPrometheus = "/usr/bin/prometheus";
// Length of the rate window in seconds. The wait below asks for at least kWindowSeconds + 1
// samples per series in a range two seconds longer, that is nine samples in 10 s.
constexpr double kWindowSeconds = 8;

const char* const kExporterConfig = R"(allowed_targets: ["127.0.0.1"]
auths:
  lab_v2:
    version: 2c
    community_file: lab.community
  core_v3:
    version: 3
    user: monitor
    auth_protocol: SHA-512
    auth_password_file: core.auth
    priv_protocol: AES-256
    priv_password_file: core.priv
)";

// Wall-clock seconds since the Unix epoch, with fractions: the time base of Prometheus queries,
// used for the kernel samples too so that both can be compared.
double UnixNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// lo's received-bytes counter as sysfs shows it; stoull stops at the trailing newline.
uint64_t LoopbackRxBytes()
{
    return std::stoull(TestSupport::ReadTextFile("/sys/class/net/lo/statistics/rx_bytes"));
}

// Steady traffic on loopback, to a socket that is never read (the kernel counts the bytes on
// lo and then drops them), and the kernel's lo counter sampled every 50 ms meanwhile.
class TLoopbackTraffic {
public:
    // Binds the sink to port 0 on loopback, then reads back the port the kernel chose with
    // getsockname and hands that address to the sender. The sampler starts at once, so the samples
    // cover everything that follows.
    TLoopbackTraffic()
    {
        FSink = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(FSink, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(FSink, reinterpret_cast<sockaddr*>(&address), &length);
        FSender = std::thread([this, address] { Send(address); });
        FSampler = std::thread([this] { Sample(); });
    }
    // Both loops see FStop on their next round; both threads are joined before the sink is closed.
    ~TLoopbackTraffic()
    {
        FStop = true;
        FSender.join();
        FSampler.join();
        ::close(FSink);
    }
    // The kernel's counter at a Unix time, between the two samples around it.
    double RxBytesAt(double AUnixTime) const
    {
        // The sampler appends to FSamples concurrently, so the search holds the same lock.
        const std::lock_guard guard(FLock);
        // Linear interpolation between neighbours: a time 30% of the way from a sample of 1000
        // bytes to the next of 2000 gives 1300. The samples are in time order because one thread
        // appends them as it reads the clock.
        for (size_t i = 1; i < FSamples.size(); ++i) {
            const auto& [t0, v0] = FSamples[i - 1];
            const auto& [t1, v1] = FSamples[i];
            if (t0 <= AUnixTime && AUnixTime <= t1)
                return v0 + (v1 - v0) * (AUnixTime - t0) / (t1 - t0);
        }
        // A time before the first or after the last sample has no neighbours; NAN then makes the
        // rate comparison fail.
        return NAN;
    }

private:
    // One 60000-byte datagram every 5 ms is 200 per second, 12,000,000 bytes. Sleeping until a
    // running deadline keeps that pace even when a send takes time.
    void Send(sockaddr_in AAddress)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const std::vector<char> datagram(60000, 'x');
        auto next = std::chrono::steady_clock::now();
        while (!FStop) {
            ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&AAddress), sizeof(AAddress));
            next += std::chrono::milliseconds(5);   // about 12 MB/s
            std::this_thread::sleep_until(next);
        }
        ::close(fd);
    }
    // Each sample pairs the clock with the counter read right after it, then sleeps 50 ms, until
    // the destructor sets FStop.
    void Sample()
    {
        while (!FStop) {
            const double now = UnixNow();
            const double value = static_cast<double>(LoopbackRxBytes());
            {
                const std::lock_guard guard(FLock);
                FSamples.emplace_back(now, value);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    int FSink = -1;
    // Written by the destructor's thread and read by both worker threads.
    std::atomic<bool> FStop{false};
    // Mutable so that the const RxBytesAt can lock it.
    mutable std::mutex FLock;
    // (Unix time, received bytes) pairs, only ever appended.
    std::vector<std::pair<double, double>> FSamples;
    std::thread FSender;
    std::thread FSampler;
};

// A Prometheus server whose configuration, TSDB and log live in a temporary directory. The
// constructor returns only once /-/ready answers 200, so queries can follow at once.
class TPrometheus {
public:
    explicit TPrometheus(const std::string& AConfig)
    {
        TestSupport::WriteTextFile(FDir.File("prometheus.yml"), AConfig);
        // Up to five starts, each on a newly found free port. An attempt ends when the process has
        // exited or after 30 s without readiness.
        for (int attempt = 0; attempt < 5; ++attempt) {
            FPort = FreeTcpPort();
            FProcess = std::make_unique<TChildProcess>(
                std::vector<std::string>{kPrometheus, "--config.file=" + FDir.File("prometheus.yml"),
                                         "--storage.tsdb.path=" + FDir.File("data"),
                                         "--web.listen-address=127.0.0.1:" + std::to_string(FPort)},
                FDir.File("prometheus.log"));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!FProcess->Wait(std::chrono::milliseconds(0)) && std::chrono::steady_clock::now() < deadline) {
                if (HttpGet(FPort, "/-/ready").Status == 200)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        // Reached only after all five attempts; the log shown is that of the last one.
        throw std::runtime_error("prometheus did not start:\n" + FProcess->Log());
    }
    // The result vector of an instant query at a Unix time.
    nlohmann::json Query(const std::string& AExpression, double AUnixTime) const
    {
        // The expression is URL-encoded since it holds braces, quotes and brackets. The time goes
        // as Unix seconds with std::to_string's six decimals.
        const THttpResult answer = HttpGet(FPort, "/api/v1/query?query=" + UrlEncode(AExpression) +
                                                      "&time=" + std::to_string(AUnixTime));
        // A body that is not JSON throws here, before the status is looked at.
        const auto body = nlohmann::json::parse(answer.Body);
        if (answer.Status != 200 || body.at("status") != "success")
            throw std::runtime_error("query " + AExpression + " failed: " + answer.Body);
        // For an instant query, an array with one {metric, value} object per series.
        return body.at("data").at("result");
    }
    std::string Log() const { return FProcess->Log(); }

private:
    TestSupport::TTempDir FDir;
    uint16_t FPort = 0;
    std::unique_ptr<TChildProcess> FProcess;
};

// Prometheus sends a sample's value as [time, "number as string"], so the second element is
// parsed.
double Value(const nlohmann::json& ASample)
{
    return std::stod(ASample.at("value").at(1).get<std::string>());
}

// The scrape jobs of the README's sample, pointed at the test's agents and replicas.
std::string PrometheusConfig(const TSnmpdAgent& AV2, const TSnmpdAgent& AV3, uint16_t AReplicaA, uint16_t AReplicaB)
{
    const std::string a = "127.0.0.1:" + std::to_string(AReplicaA);
    const std::string b = "127.0.0.1:" + std::to_string(AReplicaB);
    // Relabelling in each SNMP job: the device address becomes the target parameter and the
    // instance label. Then hashmod with modulus 2 turns it into 0 or 1, and that number picks
    // replica a or b as the address actually scraped. Each device thus goes to exactly one
    // replica, chosen by the hash of its address.
    const std::string shards = "    relabel_configs:\n"
                               "      - source_labels: [__address__]\n        target_label: __param_target\n"
                               "      - source_labels: [__address__]\n        target_label: instance\n"
                               "      - source_labels: [__address__]\n        modulus: 2\n"
                               "        target_label: __tmp_replica\n        action: hashmod\n"
                               "      - source_labels: [__tmp_replica]\n        regex: \"0\"\n"
                               "        target_label: __address__\n        replacement: " + a + "\n"
                               "      - source_labels: [__tmp_replica]\n        regex: \"1\"\n"
                               "        target_label: __address__\n        replacement: " + b + "\n";
    // Scrape interval and time-out are both 1 s. The third job scrapes both replicas' own metrics,
    // which is why up has four series.
    return "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
           "scrape_configs:\n"
           "  - job_name: tarnwell_lab\n    metrics_path: /snmp\n    params:\n      auth: [lab_v2]\n"
           "    static_configs:\n      - targets: [\"" + AV2.Target() + "\"]\n" + shards +
           "  - job_name: tarnwell_core\n    metrics_path: /snmp\n    params:\n      auth: [core_v3]\n"
           "    static_configs:\n      - targets: [\"" + AV3.Target() + "\"]\n" + shards +
           "  - job_name: tarnwell_exporter\n    static_configs:\n      - targets: [\"" + a + "\", \"" + b + "\"]\n";
}

TEST(ExporterPrometheus, RatesOfLoopbackAgreeWithTheKernel)
{
    if (!std::filesystem::exists(kPrometheus))
        GTEST_SKIP() << "prometheus is not installed (scripts/install-deps.sh installs it)";
    // Traffic and sampling start before anything else, so the kernel counter is known over the
    // whole window queried later.
    const TLoopbackTraffic traffic;
    const TSnmpdAgent v2;
    const TSnmpdAgent v3("createUser monitor SHA-512 Core-Auth-1 AES-256 Core-Priv-2\nrouser monitor priv\n");
    // Net-SNMP refreshes its interface counters every 3 s by default: too coarse for 1 s scrapes.
    for (const TSnmpdAgent* agent : {&v2, &v3}) {
        const auto set = TestSupport::RunProcess({"snmpset", "-v2c", "-c", "private", agent->Target(),
                                                  "1.3.6.1.4.1.8072.1.5.3.1.2.1.3.6.1.2.1.2.2", "i", "1"},
                                                 {{"MIBS", ""}});
        ASSERT_EQ(set.ExitCode, 0) << set.Stderr;
    }
    const std::map<std::string, std::string> secrets = {
        {"lab.community", "public"}, {"core.auth", "Core-Auth-1"}, {"core.priv", "Core-Priv-2"}};
    // Two replicas with identical configuration and secrets; the hash decides which of them reads
    // which agent.
    const TExporterProcess replicaA(kExporterConfig, secrets);
    const TExporterProcess replicaB(kExporterConfig, secrets);
    const TPrometheus prometheus(PrometheusConfig(v2, v3, replicaA.Port(), replicaB.Port()));

    // Wait until both jobs hold a full window of samples.
    const std::string series = "tarnwell_if_in_octets_total{if_name=\"lo\"}";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // Counts each lo series over 10 s. The loop goes on until both devices' series exist with
        // at least nine samples each, and fails after 60 s.
        const auto counts = prometheus.Query("count_over_time(" + series + "[" + std::to_string(int(kWindowSeconds) + 2) + "s])",
                                             UnixNow());
        if (counts.size() == 2 && Value(counts[0]) >= kWindowSeconds + 1 && Value(counts[1]) >= kWindowSeconds + 1)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "too few scrapes\n" << prometheus.Log() << replicaA.Log();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // Half a second in the past, so that RxBytesAt finds samples on both sides of this time and of
    // the window's start.
    const double at = UnixNow() - 0.5;

    const auto up = prometheus.Query("up", at);
    EXPECT_EQ(up.size(), 4U);   // two devices, two replicas
    for (const auto& sample : up)
        EXPECT_EQ(Value(sample), 1.0) << sample.dump();
    const auto deviceUp = prometheus.Query("tarnwell_device_up", at);
    ASSERT_EQ(deviceUp.size(), 2U);
    for (const auto& sample : deviceUp)
        EXPECT_EQ(Value(sample), 1.0) << sample.dump() << replicaA.Log() << replicaB.Log();

    // The kernel's mean rate over the same 8 s, from the interpolated counter at both ends. Each
    // job's rate(), which Prometheus extrapolates from the samples in its window, must lie within
    // 15% of it.
    const double kernel = (traffic.RxBytesAt(at) - traffic.RxBytesAt(at - kWindowSeconds)) / kWindowSeconds;
    const auto rates = prometheus.Query("rate(" + series + "[" + std::to_string(int(kWindowSeconds)) + "s])", at);
    ASSERT_EQ(rates.size(), 2U);
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.dump());
        std::cout << rate.at("metric").at("job").get<std::string>() << ": rate " << Value(rate) << " B/s, kernel "
                  << kernel << " B/s\n";
        EXPECT_NEAR(Value(rate), kernel, kernel * 0.15);
    }
}

// One job with the right password, one with a wrong one: only the first is up.
std::string TlsPrometheusConfig(const std::string& ACaFile, uint16_t APort)
{
    // Two jobs to the same exporter over HTTPS, both trusting the test CA, differing only in the
    // basic-auth password.
    std::string config = "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\nscrape_configs:\n";
    const std::pair<const char*, const char*> jobs[] = {{"right_password", "Geheim-1"}, {"wrong_password", "Geheim-2"}};
    for (const auto& [job, password] : jobs) {
        config += std::string("  - job_name: ") + job + "\n    scheme: https\n" +
                  "    tls_config:\n      ca_file: " + ACaFile + "\n" +
                  "    basic_auth:\n      username: prom\n      password: " + password + "\n" +
                  "    static_configs:\n      - targets: [\"127.0.0.1:" + std::to_string(APort) + "\"]\n";
    }
    return config;
}

TEST(ExporterPrometheus, ScrapesOverTlsWithBasicAuth)
{
    if (!std::filesystem::exists(kPrometheus))
        GTEST_SKIP() << "prometheus is not installed (scripts/install-deps.sh installs it)";
    const TestSupport::TTempDir dir;
    // web.yml gives the exporter the server certificate and key, and a single user, prom, with a
    // bcrypt hash of the right password only.
    const TTlsMaterial tls(dir.Path());
    TestSupport::WriteTextFile(dir.File("web.yml"),
                               "tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n"
                               "basic_auth_users:\n  prom: '" + BcryptHash("Geheim-1") + "'\n");
    // With no allowed targets the exporter is only scraped for its own metrics, which is all up
    // needs here.
    const TExporterProcess exporter("allowed_targets: []\n", {}, {"--web.config.file", dir.File("web.yml")});
    const TPrometheus prometheus(TlsPrometheusConfig(tls.CaFile, exporter.Port()));

    std::map<std::string, double> up;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls up every 500 ms for at most 30 s, until both jobs have appeared and the right one is
    // 1. The wrong one only has to be present; its value is checked afterwards.
    while (!(up.contains("wrong_password") && up.contains("right_password") && up.at("right_password") == 1.0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (const auto& sample : prometheus.Query("up", UnixNow()))
            up[sample.at("metric").at("job").get<std::string>()] = Value(sample);
    }
    // Both jobs must have reported, or the server's log explains why not.
    ASSERT_EQ(up.size(), 2U) << prometheus.Log();
    EXPECT_EQ(up.at("right_password"), 1.0) << prometheus.Log() << exporter.Log();
    EXPECT_EQ(up.at("wrong_password"), 0.0);
}

} // namespace
