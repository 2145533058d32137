// tarnwell-exporter as operators run it, as a program against a real snmpd on loopback and
// silent devices: an outage of hundreds of devices, clients that leave before their answer,
// reloads of the configuration, and signals.
#include "tests/exporter/exporter_process.h"
#include "tests/exporter/lab_credentials.h"
#include "tests/exporter/log_records.h"
#include "tests/exporter/metrics_text.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <sched.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

using namespace ExporterTest;
using TestSupport::TSnmpdAgent;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

const std::map<std::string, std::string> kSecrets = LabSecretsAnd("edge.auth", "Core-Auth-Secret-1");

// patient_*: one try as long as a scrape may take, so that only the client leaving, the budget
// or the end of the exporter ends a silent scrape.
const std::string kConfig = std::string(R"(allowed_targets: ["127.0.0.0/8"]
auths:
)") + kLabAuths + R"(  patient_v1:
    version: 1
    community_file: lab.community
    timeout_ms: 9000
    retries: 0
  patient_v2:
    version: 2c
    community_file: lab.community
    timeout_ms: 9000
    retries: 0
  patient_v3:
    version: 3
    user: monitor
    auth_protocol: SHA-256
    auth_password_file: core.auth
    priv_protocol: AES-128
    priv_password_file: core.priv
    timeout_ms: 9000
    retries: 0
)";

// The same user as core_v3 under another name and its own password file.
const std::string kEdgeAuth = R"(  edge_v3:
    version: 3
    user: monitor
    auth_protocol: SHA-256
    auth_password_file: edge.auth
    priv_protocol: AES-128
    priv_password_file: core.priv
    timeout_ms: 1000
)";

const std::map<std::string, std::string> kPrometheusTimeout = {{"X-Prometheus-Scrape-Timeout-Seconds", "10"}};

// ACount devices where nothing listens: loopback addresses besides 127.0.0.1 and a UDP port
// that is free. Their ports answer with ICMP, which the exporter's unconnected sockets never
// see: to the exporter they are silent.
std::vector<std::string> SilentTargets(size_t ACount)
{
    const std::string port = std::to_string(TestSupport::FreeUdpPort());
    std::vector<std::string> targets;
    for (size_t i = 0; i < ACount; ++i)
        targets.push_back("127.0." + std::to_string(10 + i / 250) + "." + std::to_string(1 + i % 250) + ":" + port);
    return targets;
}

double ExporterMetric(const TExporterProcess& AExporter, const std::string& AName, const std::string& ALabels = {})
{
    return SampleValue(AExporter.Get("/metrics").Body, AName, ALabels).value_or(-1);
}

// Asks ACondition every 50 ms until it holds or ATimeout has passed; whether it held.
bool WaitUntil(const std::function<bool()>& ACondition, Clock::duration ATimeout)
{
    const auto deadline = Clock::now() + ATimeout;
    for (;;) {
        if (ACondition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
}

size_t LogCount(const TExporterProcess& AExporter, const TLogRecord& AWanted)
{
    return CountLogRecords(ParseLogfmt(AExporter.Log()), AWanted);
}

// One GET on a connection that waits at most one second for the answer.
THttpResult GetWithinASecond(const TExporterProcess& AExporter, const std::string& APathAndQuery)
{
    return THttpConnection("127.0.0.1", AExporter.Port(), 1s).Get(APathAndQuery, kPrometheusTimeout, false);
}

bool HealthyAnswer(const THttpResult& AAnswer)
{
    return AAnswer.Status == 200 && SampleValue(AAnswer.Body, "tarnwell_device_up") == 1.0;
}

// Answered probes of one kind: how many of how many.
struct TProbeCount {
    size_t Answered = 0;
    size_t Sent = 0;
    double Ratio() const { return Sent == 0 ? 0 : static_cast<double>(Answered) / static_cast<double>(Sent); }
};

// Prometheus scraping 320 devices that have all gone silent, each once in its 30-s interval
// (spread over it) with a time-out of 10 s, each waiting nearly all of it for its device, while
// a device that still answers and the exporter's own metrics are scraped every second: a
// silent device costs a timer, not the answers of the others.
TEST(ExporterOutage, SilentFleetLeavesHealthyScrapesAndMetricsAnswered)
{
    constexpr size_t kSilent = 320;
    constexpr auto kInterval = 30s;
    constexpr auto kAfterLoad = 10s;
    const TSnmpdAgent agent(kLabAgentUsers);
    const TExporterProcess exporter(kConfig, kSecrets);
    const std::string healthyPath = ScrapePath(agent.Target(), "lab_v2");
    ASSERT_TRUE(HealthyAnswer(exporter.Get(healthyPath))) << exporter.Log();

    const std::vector<std::string> silent = SilentTargets(kSilent);
    std::vector<THttpResult> silentAnswers(kSilent);
    const auto start = Clock::now();
    const auto loadEnd = start + kInterval;
    const auto probesEnd = loadEnd + kAfterLoad;
    std::vector<std::thread> clients;
    for (size_t i = 0; i < kSilent; ++i) {
        clients.emplace_back([&, i] {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kInterval) * i / kSilent);
            silentAnswers[i] =
                exporter.Get(ScrapePath(silent[i], i % 2 == 0 ? "patient_v2" : "patient_v3"), kPrometheusTimeout);
        });
    }
    TProbeCount healthy;
    TProbeCount metrics;
    const auto probe = [&](const std::string& APath, TProbeCount& ACount, bool (*AAnswered)(const THttpResult&)) {
        for (auto next = start; next < probesEnd; next += 1s) {
            std::this_thread::sleep_until(next);
            ++ACount.Sent;
            if (AAnswered(GetWithinASecond(exporter, APath)))
                ++ACount.Answered;
        }
    };
    clients.emplace_back(probe, healthyPath, std::ref(healthy), HealthyAnswer);
    clients.emplace_back(probe, "/metrics", std::ref(metrics), [](const THttpResult& AAnswer) {
        return AAnswer.Status == 200 && SampleValue(AAnswer.Body, "tarnwell_exporter_scrapes_in_progress").has_value();
    });

    std::this_thread::sleep_until(loadEnd);
    // Every silent scrape has been sent: the last ones end within their budget.
    const bool drained = WaitUntil(
        [&] { return ExporterMetric(exporter, "tarnwell_exporter_scrapes_in_progress") == 0; }, kAfterLoad);
    for (std::thread& client : clients)
        client.join();

    std::cout << "healthy scrapes answered within 1 s: " << healthy.Answered << " of " << healthy.Sent
              << ", /metrics: " << metrics.Answered << " of " << metrics.Sent << "\n";
    RecordProperty("healthy_answered_permille", static_cast<int>(healthy.Ratio() * 1000));
    RecordProperty("metrics_answered_permille", static_cast<int>(metrics.Ratio() * 1000));
    EXPECT_GE(healthy.Sent, 39u);
    EXPECT_GE(healthy.Ratio(), 0.99);
    EXPECT_GE(metrics.Sent, 39u);
    EXPECT_GE(metrics.Ratio(), 0.99);
    EXPECT_TRUE(drained);
    size_t down = 0;
    for (const THttpResult& answer : silentAnswers)
        down += answer.Status == 200 && SampleValue(answer.Body, "tarnwell_device_up") == 0.0 ? 1 : 0;
    EXPECT_EQ(down, kSilent);
    // Silence, not an error: each of their requests timed out.
    EXPECT_GE(ExporterMetric(exporter, "tarnwell_exporter_snmp_timeouts_total"), static_cast<double>(kSilent));
}

class ExporterOperations : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FAgent = new TSnmpdAgent(std::string("engineID tarnwell-operations\n") + kLabAgentUsers); }
    static void TearDownTestSuite()
    {
        delete FAgent;
        FAgent = nullptr;
    }

    static TSnmpdAgent* FAgent;
};

TSnmpdAgent* ExporterOperations::FAgent = nullptr;

// Clients that close their connection right after the request: their scrapes stop at once
// and hold nothing, and the exporter goes on answering the others.
TEST_F(ExporterOperations, AbandonedScrapesAreCancelled)
{
    constexpr size_t kAbandoned = 40;
    const TExporterProcess exporter(kConfig, kSecrets);
    const std::vector<std::string> silent = SilentTargets(kAbandoned);
    const auto sent = Clock::now();
    for (size_t i = 0; i < kAbandoned; ++i)
        THttpConnection("127.0.0.1", exporter.Port()).SendGet(ScrapePath(silent[i], i % 2 == 0 ? "patient_v2" : "patient_v3"));

    EXPECT_TRUE(HealthyAnswer(GetWithinASecond(exporter, ScrapePath(FAgent->Target(), "lab_v2"))));
    EXPECT_EQ(GetWithinASecond(exporter, "/metrics").Status, 200);
    // Their tries would last the whole budget of 9.5 s.
    const auto settled = [&] {
        const std::string own = exporter.Get("/metrics").Body;
        return SampleValue(own, "tarnwell_exporter_scrapes_in_progress") == 0.0 &&
               SampleValue(own, "tarnwell_exporter_scrapes_total", "result=\"abandoned\"") ==
                   static_cast<double>(kAbandoned);
    };
    EXPECT_TRUE(WaitUntil(settled, 3s - (Clock::now() - sent))) << exporter.Get("/metrics").Body;
    // The devices are not at fault.
    EXPECT_EQ(ExporterMetric(exporter, "tarnwell_exporter_scrapes_total", "result=\"device_down\""), 0.0);
    EXPECT_EQ(LogCount(exporter, {{"msg", "Gerät antwortet nicht"}}), 0u) << exporter.Log();
    EXPECT_EQ(ExporterMetric(exporter, "tarnwell_exporter_snmp_timeouts_total"), 0.0);
}

// SIGHUP takes a new auth; a file that cannot be used keeps the configuration in force and
// says why; POST /-/reload reads it again, GET may not.
TEST_F(ExporterOperations, ReloadTakesNewAuthsAndKeepsTheOldConfigurationOnABrokenFile)
{
    TExporterProcess exporter(kConfig, kSecrets);
    const std::string edgePath = ScrapePath(FAgent->Target(), "edge_v3");
    const TLogRecord reloaded = {{"level", "info"}, {"msg", "Konfiguration neu geladen"}};
    const TLogRecord refused = {{"level", "error"}, {"msg", "Konfiguration nicht neu geladen, die bisherige gilt weiter"}};
    ASSERT_EQ(exporter.Get(edgePath).Status, 400);

    exporter.Rewrite(kConfig + kEdgeAuth, kSecrets);
    ::kill(exporter.Pid(), SIGHUP);
    ASSERT_TRUE(WaitUntil([&] { return LogCount(exporter, reloaded) == 1; }, 5s)) << exporter.Log();
    EXPECT_TRUE(HealthyAnswer(exporter.Get(edgePath))) << exporter.Log();
    EXPECT_EQ(ExporterMetric(exporter, "tarnwell_exporter_config_last_reload_successful"), 1.0);

    // An auth of SNMPv2c with a user: the line of the mistake is named.
    const std::string valid = kConfig + kEdgeAuth;
    exporter.Rewrite(valid + "  broken_v2:\n    version: 2c\n    user: monitor\n", kSecrets);
    const std::string userLine = std::to_string(std::count(valid.begin(), valid.end(), '\n') + 3);
    ::kill(exporter.Pid(), SIGHUP);
    ASSERT_TRUE(WaitUntil([&] { return LogCount(exporter, refused) == 1; }, 5s)) << exporter.Log();
    const std::vector<TLogRecord> log = ParseLogfmt(exporter.Log());
    const TLogRecord* reason = FindLogRecord(log, refused);
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(reason->at("reason").find("tarnwell-exporter.yml, Zeile " + userLine +
                                          ": Zugang broken_v2: unbekannter Schlüssel \"user\""),
              std::string::npos)
        << reason->at("reason");
    EXPECT_TRUE(HealthyAnswer(exporter.Get(edgePath))) << exporter.Log();
    EXPECT_TRUE(HealthyAnswer(exporter.Get(ScrapePath(FAgent->Target(), "lab_v2"))));
    EXPECT_EQ(ExporterMetric(exporter, "tarnwell_exporter_config_last_reload_successful"), 0.0);

    const THttpResult stillBroken = HttpPost(exporter.Port(), "/-/reload");
    EXPECT_EQ(stillBroken.Status, 500);
    EXPECT_EQ(stillBroken.Body, "Konfiguration nicht neu geladen, die bisherige gilt weiter (Grund im Log).\n");
    EXPECT_EQ(LogCount(exporter, refused), 2u);

    exporter.Rewrite(kConfig, kSecrets);
    const THttpResult get = exporter.Get("/-/reload");
    EXPECT_EQ(get.Status, 405);
    EXPECT_EQ(get.Body, "Neu laden nur mit POST.\n");
    EXPECT_EQ(LogCount(exporter, reloaded), 1u);
    const THttpResult post = HttpPost(exporter.Port(), "/-/reload");
    EXPECT_EQ(post.Status, 200);
    EXPECT_EQ(post.Body, "Konfiguration neu geladen.\n");
    EXPECT_EQ(ExporterMetric(exporter, "tarnwell_exporter_config_last_reload_successful"), 1.0);
    EXPECT_EQ(exporter.Get(edgePath).Status, 400);
}

// After a reload a device read under an unchanged auth goes on with its SNMPv3 engine, keys
// and descriptive columns (one Get and one walk); under an auth whose password changed it
// starts afresh, so that keys from the old password are never used again.
TEST_F(ExporterOperations, ReloadKeepsTheStateOfUnchangedAuthsOnly)
{
    const TExporterProcess exporter(kConfig + kEdgeAuth, kSecrets);
    const auto scrape = [&](const char* AAuth) { return exporter.Scrape(FAgent->Target(), AAuth); };
    const auto requests = [](const THttpResult& AAnswer) {
        return SampleValue(AAnswer.Body, "tarnwell_scrape_requests").value_or(-1);
    };
    const auto refreshes = [&] { return ExporterMetric(exporter, "tarnwell_exporter_cache_refreshes_total"); };
    const auto reload = [&](const std::string& AEdgePassword, size_t AReloads) {
        std::map<std::string, std::string> secrets = kSecrets;
        secrets["edge.auth"] = AEdgePassword;
        exporter.Rewrite(kConfig + kEdgeAuth, secrets);
        ::kill(exporter.Pid(), SIGHUP);
        return WaitUntil([&] { return LogCount(exporter, {{"msg", "Konfiguration neu geladen"}}) == AReloads; }, 5s);
    };
    for (const char* auth : {"core_v3", "edge_v3"}) {
        ASSERT_TRUE(HealthyAnswer(scrape(auth))) << auth << "\n" << exporter.Log();
        ASSERT_EQ(requests(scrape(auth)), 2.0) << auth;
    }
    const double refreshesBefore = refreshes();

    ASSERT_TRUE(reload("Not-The-Password-3", 1)) << exporter.Log();
    const THttpResult kept = scrape("core_v3");
    EXPECT_TRUE(HealthyAnswer(kept));
    EXPECT_EQ(requests(kept), 2.0);
    EXPECT_EQ(refreshes(), refreshesBefore);
    const THttpResult wrong = scrape("edge_v3");
    EXPECT_EQ(SampleValue(wrong.Body, "tarnwell_device_up"), 0.0);
    const std::vector<TLogRecord> log = ParseLogfmt(exporter.Log());
    const TLogRecord* logged = FindLogRecord(log, {{"msg", "Gerät antwortet nicht"}, {"auth", "edge_v3"}});
    EXPECT_TRUE(logged && logged->at("reason").starts_with("SNMPv3: Authentifizierung fehlgeschlagen")) << exporter.Log();

    ASSERT_TRUE(reload(kSecrets.at("edge.auth"), 2)) << exporter.Log();
    const THttpResult fresh = scrape("edge_v3");
    EXPECT_TRUE(HealthyAnswer(fresh)) << exporter.Log();
    EXPECT_GT(requests(fresh), 2.0);
    EXPECT_EQ(refreshes(), refreshesBefore + 1);
    EXPECT_EQ(requests(scrape("core_v3")), 2.0);
}

// SIGUSR1 and SIGUSR2, which other daemons use for their logs, change nothing.
TEST_F(ExporterOperations, UserSignalsLeaveItServing)
{
    TExporterProcess exporter(kConfig, kSecrets);
    for (const int signal : {SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(signal);
        ::kill(exporter.Pid(), signal);
        EXPECT_FALSE(exporter.Wait(300ms).has_value());
        EXPECT_TRUE(HealthyAnswer(exporter.Scrape(FAgent->Target(), "lab_v2"))) << exporter.Log();
        EXPECT_EQ(exporter.Get("/metrics").Status, 200);
    }
    EXPECT_EQ(LogCount(exporter, {{"msg", "Konfiguration neu geladen"}}), 0u);
}

// SIGTERM while silent and slow devices are being scraped: new scrapes are refused, those in
// progress get their grace, every client has an HTTP answer and the exporter ends with 0.
TEST_F(ExporterOperations, TerminateAnswersEveryWaitingClientAndExitsZero)
{
    constexpr size_t kSilent = 16;
    TExporterProcess exporter(kConfig, kSecrets);
    const std::vector<std::string> silent = SilentTargets(kSilent);
    const std::vector<std::string> slowAuths = {"patient_v1", "patient_v2", "patient_v3"};
    std::vector<std::string> paths;
    for (size_t i = 0; i < kSilent; ++i)
        paths.push_back(ScrapePath(silent[i], i % 2 == 0 ? "patient_v2" : "patient_v3"));
    for (const std::string& auth : slowAuths)
        paths.push_back(ScrapePath(FAgent->Target(), auth));

    // The agent stopped, its scrapes wait for it as the silent ones do.
    ::kill(FAgent->Pid(), SIGSTOP);
    std::vector<THttpResult> answers(paths.size());
    std::vector<std::thread> clients;
    for (size_t i = 0; i < paths.size(); ++i)
        clients.emplace_back([&, i] { answers[i] = exporter.Get(paths[i], kPrometheusTimeout); });
    const bool allWaiting = WaitUntil(
        [&] { return ExporterMetric(exporter, "tarnwell_exporter_scrapes_in_progress") == static_cast<double>(paths.size()); },
        5s);
    ::kill(exporter.Pid(), SIGTERM);
    const auto terminated = Clock::now();
    std::this_thread::sleep_for(1s);
    const THttpResult late = exporter.Scrape(FAgent->Target(), "lab_v2");
    ::kill(FAgent->Pid(), SIGCONT);
    const std::optional<int> exitCode = exporter.Wait(
        std::chrono::duration_cast<std::chrono::milliseconds>(5s - (Clock::now() - terminated)));
    for (std::thread& client : clients)
        client.join();

    ASSERT_TRUE(allWaiting);
    ASSERT_TRUE(exitCode.has_value()) << exporter.Log();
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(late.Status, 503);
    EXPECT_EQ(late.Body, "Der Exporter wird beendet.\n");
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_TRUE(answers[i].Status == 200 || answers[i].Status == 503) << answers[i].Status << " " << answers[i].Body;
    }
    // The agent went on within the grace: its scrapes ended as usual.
    for (size_t i = kSilent; i < answers.size(); ++i)
        EXPECT_TRUE(HealthyAnswer(answers[i])) << paths[i] << ": " << answers[i].Body;
    EXPECT_NE(FindLogRecord(ParseLogfmt(exporter.Log()), {{"msg", "tarnwell-exporter beendet"}, {"signal", "15"}}), nullptr)
        << exporter.Log();
}

} // namespace

namespace {

// A name server that takes every query and answers none, made this process's (and so its
// children's) only name server through a private mount namespace. Needs root.
// (ctest runs every test in a process of its own, so nothing else sees the mount.)
class TSilentNameServer {
public:
    TSilentNameServer()
    {
        FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(0x7F000035);   // 127.0.0.53
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            return;
        TestSupport::WriteTextFile(FDir.File("resolv.conf"), "nameserver 127.0.0.53\noptions timeout:5 attempts:2\n");
        Ready = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                ::mount(FDir.File("resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    }
    ~TSilentNameServer()
    {
        if (FSocket >= 0)
            ::close(FSocket);
    }
    TSilentNameServer(const TSilentNameServer&) = delete;
    TSilentNameServer& operator=(const TSilentNameServer&) = delete;

    bool Ready = false;

private:
    TestSupport::TTempDir FDir;
    int FSocket = -1;
};

} // namespace

// tried: a name server that does not answer held a thread 10 s despite a 2 s budget, and the
// answer was a 403.
TEST(ExporterNames, NameServerThatDoesNotAnswerCostsTheBudgetAndGivesADeviceDown)
{
    const TSilentNameServer nameServer;
    if (!nameServer.Ready)
        GTEST_SKIP() << "needs root for a name server on port 53 and a private /etc/resolv.conf";
    TExporterProcess exporter(R"(allowed_targets: ["127.0.0.0/8", "switch.unanswered.example"]
auths:
  lab_v2:
    version: 2c
    community_file: lab.community
)",
                              kSecrets);
    const auto started = Clock::now();
    THttpResult answer;
    std::thread scrape([&] { answer = exporter.Scrape("switch.unanswered.example", "lab_v2", 2); });
    // Meanwhile the exporter answers as ever.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(exporter.Get("/metrics").Status, 200);
    scrape.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_EQ(answer.Status, 200) << answer.Body;
    EXPECT_EQ(SampleValue(answer.Body, "tarnwell_device_up"), 0.0) << answer.Body;
    // The resolver alone would take ten seconds; the answer comes with the two-second budget.
    EXPECT_LT(seconds, 5) << "the lookup held the answer beyond the budget";
    EXPECT_NE(exporter.Log().find("nicht rechtzeitig aufgelöst"), std::string::npos) << exporter.Log();
    // The lookup is still stuck at the name server: it must not hold the end either.
    ::kill(exporter.Pid(), SIGTERM);
    EXPECT_EQ(exporter.Wait(5s), std::optional<int>(0)) << exporter.Log();
}
