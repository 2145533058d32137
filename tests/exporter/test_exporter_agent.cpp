// tarnwell-exporter as a program against real snmpd agents on loopback (v1, v2c, SNMPv3
// authPriv): the HTTP answers, what promtool says of them, a stopped and a restarted agent,
// many scrapes at once, and the address a name is scraped at.
#include "monitor/create_client.h"
#include "tests/exporter/exporter_process.h"
#include "tests/exporter/gunzip.h"
#include "tests/exporter/lab_credentials.h"
#include "tests/exporter/log_records.h"
#include "tests/exporter/metrics_text.h"
#include "tests/exporter/promtool.h"
#include "tests/support/built_programs.h"
#include "tests/support/nss_wrapper.h"
#include "tests/support/scoped_env.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>

using namespace ExporterTest;
using TestSupport::ProcessStatusNumber;
using TestSupport::TSnmpdAgent;

namespace {

// Maps each secret file name to its content: the lab files plus wrong.auth, a password the agent
// does not accept.
const std::map<std::string, std::string> kSecrets = LabSecretsAnd("wrong.auth", "Not-The-Password-3");

const std::string kConfig = std::string(R"(allowed_targets: ["127.0.0.0/8"]
auths:
  lab_v1:
    version: 1
    community_file: lab.community
    timeout_ms: 1000
)") + kLabAuths + R"(  wrong_v3:
    version: 3
    user: monitor
    auth_protocol: SHA-256
    auth_password_file: wrong.auth
    timeout_ms: 1000
  alias_v2:
    version: 2c
    community_file: lab.community
    timeout_ms: 1000
profiles:
  everything:
    columns: [octets, errors, discards, status, packets]
    interfaces:
      if_type: [softwareLoopback]
  backtracking:
    interfaces:
      if_alias_exclude: '^(\w+\s?)*$'
  tail:
    interfaces:
      if_alias: 'seven!$'
)";

class ExporterAgent : public ::testing::Test {
protected:
    // One agent and one exporter serve the whole suite, so the exporter's own counters in /metrics
    // add up across the tests that run in it.
    static void SetUpTestSuite()
    {
        // A fixed engine id: a restarted agent differs only in its boots, as a device does.
        FAgent = new TSnmpdAgent(std::string("engineID tarnwell-exporter-test\n") + kLabAgentUsers);
        FExporter = new TExporterProcess(kConfig, kSecrets);
    }
    static void TearDownTestSuite()
    {
        // The exporter is stopped before the agent it scrapes.
        delete FExporter;
        FExporter = nullptr;
        delete FAgent;
        FAgent = nullptr;
    }

    static THttpResult ScrapeAgent(const std::string& AAuth, double ATimeoutSeconds = 5)
    {
        // With no header of its own, the Prometheus timeout defaults to 5 seconds here.
        return FExporter->Scrape(FAgent->Target(), AAuth, ATimeoutSeconds);
    }
    static double ExporterMetric(const std::string& AName, const std::string& ALabels = {})
    {
        // A missing sample reads as -1, so a comparison with 0 cannot pass just because the metric
        // is absent.
        return SampleValue(FExporter->Get("/metrics").Body, AName, ALabels).value_or(-1);
    }

    static TSnmpdAgent* FAgent;
    static TExporterProcess* FExporter;
};

TSnmpdAgent* ExporterAgent::FAgent = nullptr;
TExporterProcess* ExporterAgent::FExporter = nullptr;

struct TAnswerCase {
    const char* PathAndQuery;
    int Status;
    const char* Text;
};

TEST_F(ExporterAgent, RefusalsHaveStatusAndOneGermanLine)
{
    // An empty target counts as missing. Port 99999 and a host with a space cannot be parsed. The
    // percent-encoded [::1]:161 parses but lies outside allowed_targets.
    const std::vector<TAnswerCase> cases = {
        {"/snmp?auth=lab_v2", 400, "Parameter target fehlt."},
        {"/snmp?target=&auth=lab_v2", 400, "Parameter target fehlt."},
        {"/snmp?target=127.0.0.1", 400, "Parameter auth fehlt."},
        {"/snmp", 400, "Parameter target fehlt."},
        {"/snmp?target=127.0.0.1:99999&auth=lab_v2", 400, "Ungültiges Ziel: erwartet HOST, HOST:PORT oder [IPv6-Adresse]:PORT."},
        {"/snmp?target=a%20b&auth=lab_v2", 400, "Ungültiges Ziel: erwartet HOST, HOST:PORT oder [IPv6-Adresse]:PORT."},
        {"/snmp?target=127.0.0.1&auth=nobody", 400, "Unbekannter Zugang: auth muss ein Name aus auths der Konfiguration sein."},
        {"/snmp?target=10.1.2.3&auth=lab_v2", 403, "Ziel ist nicht in allowed_targets freigegeben."},
        {"/snmp?target=%5B%3A%3A1%5D%3A161&auth=lab_v2", 403, "Ziel ist nicht in allowed_targets freigegeben."},
        {"/snmpx", 404, "Nicht gefunden: es gibt /, /snmp und /metrics."},
    };
    for (const TAnswerCase& c : cases) {
        SCOPED_TRACE(c.PathAndQuery);
        const THttpResult answer = FExporter->Get(c.PathAndQuery);
        EXPECT_EQ(answer.Status, c.Status);
        EXPECT_EQ(answer.Body, std::string(c.Text) + "\n");
        // Every refusal, even a 404, is plain text in UTF-8 ending with a newline.
        EXPECT_EQ(answer.ContentType, "text/plain; charset=utf-8");
    }
    // Of the ten cases, seven get 400 and two get 403. The 404 is counted in neither.
    EXPECT_EQ(ExporterMetric("tarnwell_exporter_scrapes_total", "result=\"bad_request\""), 7.0);
    EXPECT_EQ(ExporterMetric("tarnwell_exporter_scrapes_total", "result=\"forbidden\""), 2.0);
}

// A name that does not resolve is a device that cannot be reached, not a target refused.
TEST_F(ExporterAgent, NameThatDoesNotResolveIsADeviceDown)
{
    // A host without a port; .invalid never resolves.
    const THttpResult answer = FExporter->Scrape("no-such-host.invalid", "lab_v2");
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(SampleValue(answer.Body, "tarnwell_device_up"), 0.0);
    EXPECT_NE(FExporter->Log().find("no-such-host.invalid"), std::string::npos) << FExporter->Log();
    EXPECT_NE(FExporter->Log().find("kann nicht aufgelöst werden"), std::string::npos) << FExporter->Log();
    // The failed lookup counts as device_down, not as forbidden.
    EXPECT_EQ(ExporterMetric("tarnwell_exporter_scrapes_total", "result=\"device_down\""), 1.0);
}

TEST_F(ExporterAgent, IndexPageLinksTheEndpoints)
{
    const THttpResult page = FExporter->Get("/");
    EXPECT_EQ(page.Status, 200);
    EXPECT_EQ(page.ContentType, "text/html; charset=utf-8");
    // TARNWELL_VERSION is joined to "Version " at compile time, so it must be a string literal.
    EXPECT_NE(page.Body.find("Version " TARNWELL_VERSION), std::string::npos);
    EXPECT_NE(page.Body.find("href=\"/metrics\""), std::string::npos);
    EXPECT_NE(page.Body.find("action=\"/snmp\""), std::string::npos);
}

TEST_F(ExporterAgent, EveryVersionScrapesTheAgentAndPromtoolFindsNothing)
{
    // Each SNMP version scrapes the same shared agent in turn.
    for (const char* auth : {"lab_v1", "lab_v2", "core_v3"}) {
        SCOPED_TRACE(auth);
        const THttpResult first = ScrapeAgent(auth);
        ASSERT_EQ(first.Status, 200) << first.Body;
        EXPECT_EQ(first.ContentType, "text/plain; version=0.0.4; charset=utf-8");
        EXPECT_EQ(SampleValue(first.Body, "tarnwell_device_up"), 1.0) << FExporter->Log();
        EXPECT_GT(SampleValue(first.Body, "tarnwell_device_uptime_seconds").value_or(-1), 0);
        // The SNMP requests themselves pass over lo, so its octet counters are above zero.
        EXPECT_GT(SampleValue(first.Body, "tarnwell_if_in_octets_total", "if_name=\"lo\"").value_or(-1), 0);
        EXPECT_GT(SampleValue(first.Body, "tarnwell_if_out_octets_total", "if_descr=\"lo\"").value_or(-1), 0);
        EXPECT_EQ(SampleValue(first.Body, "tarnwell_if_oper_status", "if_name=\"lo\""), 1.0);
        EXPECT_TRUE(SampleValue(first.Body, "tarnwell_if_in_errors_total", "if_name=\"lo\"").has_value());
        EXPECT_EQ(SampleValue(first.Body, "tarnwell_if_admin_status", "if_name=\"lo\""), 1.0);
        // 24 is softwareLoopback in the IANA interface types, the same name that the everything
        // profile filters on.
        EXPECT_EQ(SampleValue(first.Body, "tarnwell_if_type", "if_name=\"lo\""), 24.0);
        // The default columns do not include discards.
        EXPECT_EQ(first.Body.find("tarnwell_if_in_discards_total"), std::string::npos);
        EXPECT_EQ(RunPromtoolCheckMetrics(first.Body), "");

        // A profile with every column, for the loopback interface only.
        const THttpResult every = FExporter->Get(ScrapePath(FAgent->Target(), auth) + "&profile=everything",
                                                 {{"X-Prometheus-Scrape-Timeout-Seconds", "5"}});
        // This scrape also counts toward the ok total checked at the end.
        EXPECT_EQ(SampleValue(every.Body, "tarnwell_device_up"), 1.0) << FExporter->Log();
        for (const char* family : {"tarnwell_if_in_discards_total", "tarnwell_if_out_discards_total",
                                   "tarnwell_if_in_unicast_packets_total", "tarnwell_if_in_multicast_packets_total",
                                   "tarnwell_if_out_broadcast_packets_total"})
            EXPECT_TRUE(SampleValue(every.Body, family, "if_name=\"lo\"").has_value()) << family << "\n" << every.Body;
        EXPECT_GT(SampleValue(every.Body, "tarnwell_if_out_unicast_packets_total", "if_name=\"lo\"").value_or(0), 0);
        // The if_type filter keeps only the loopback interface, so an interface with index 2 must
        // not appear.
        EXPECT_EQ(every.Body.find("tarnwell_if_oper_status{if_index=\"2\""), std::string::npos) << every.Body;
        EXPECT_EQ(RunPromtoolCheckMetrics(every.Body), "");

        // The descriptive columns come from the cache now: only counters and states are read.
        const THttpResult second = ScrapeAgent(auth);
        const double firstRequests = SampleValue(first.Body, "tarnwell_scrape_requests").value_or(0);
        const double secondRequests = SampleValue(second.Body, "tarnwell_scrape_requests").value_or(0);
        // The second scrape takes the descriptive columns from the cache, so it needs fewer
        // requests than the first.
        EXPECT_LT(secondRequests, firstRequests);
        // GETBULK: one Get of sysUpTime and ifNumber, one request for all rows of this small agent.
        if (std::string(auth) != "lab_v1") {
            // v1 has no GETBULK and steps through rows with GetNext, so only v2c and v3 can be
            // held to exactly two.
            EXPECT_EQ(secondRequests, 2.0);
        }
    }
    const THttpResult own = FExporter->Get("/metrics");
    EXPECT_EQ(own.Status, 200);
    EXPECT_EQ(RunPromtoolCheckMetrics(own.Body), "");
    // At least the first and second scrape of each of the three auths, 3 × 2 = 6, must have ended
    // ok.
    EXPECT_GE(SampleValue(own.Body, "tarnwell_exporter_scrapes_total", "result=\"ok\"").value_or(0), 6);
    EXPECT_GT(SampleValue(own.Body, "process_resident_memory_bytes").value_or(0), 0);
}

TEST_F(ExporterAgent, AnAliasSetOnTheDeviceCannotHoldUpTheFilters)
{
    // 51 characters, within Net-SNMP's limit for ifAlias: a backtracking engine tries every
    // split of its words for minutes. (Its own auth name: descriptive columns are kept per auth.)
    const std::string alias = "Uplink to core router number one in building seven!";
    // Sets ifAlias of ifIndex 1 through the agent's private community; MIBS is set empty for the
    // run.
    const auto set = TestSupport::RunProcess({"snmpset", "-v2c", "-c", "private", FAgent->Target(),
                                              "1.3.6.1.2.1.31.1.1.1.18.1", "s", alias},
                                             {{"MIBS", ""}});
    ASSERT_EQ(set.ExitCode, 0) << set.Stderr;
    // Under lab_v2, a cached alias from earlier scrapes could be served instead of the new one.
    const std::string path = ScrapePath(FAgent->Target(), "alias_v2");
    const std::map<std::string, std::string> timeout = {{"X-Prometheus-Scrape-Timeout-Seconds", "5"}};
    for (const char* profile : {"backtracking", "tail"}) {
        SCOPED_TRACE(profile);
        const THttpResult scrape = FExporter->Get(path + "&profile=" + profile, timeout);
        ASSERT_EQ(scrape.Status, 200) << scrape.Body;
        EXPECT_EQ(SampleValue(scrape.Body, "tarnwell_device_up"), 1.0) << FExporter->Log();
        // The "!" keeps the exclude pattern from matching, so the interface stays, while tail's
        // pattern matches the end. Either way both scrapes must finish within the 5 s timeout with
        // the full alias.
        EXPECT_EQ(SampleValue(scrape.Body, "tarnwell_if_oper_status", "if_alias=\"" + alias + "\""), 1.0) << scrape.Body;
    }
    // Sets the alias back to an empty string; the exit code of this call is not checked.
    TestSupport::RunProcess({"snmpset", "-v2c", "-c", "private", FAgent->Target(), "1.3.6.1.2.1.31.1.1.1.18.1", "s", ""},
                            {{"MIBS", ""}});
}

TEST_F(ExporterAgent, AnswersAreGzippedForClientsThatTakeIt)
{
    const std::string path = ScrapePath(FAgent->Target(), "lab_v2");
    // q=0 refuses gzip, and identity or no header at all means plain text.
    for (const auto& [accepted, expected] : std::vector<std::pair<std::string, bool>>{
             {"gzip", true}, {"deflate, gzip;q=0.5", true}, {"gzip;q=0", false}, {"identity", false}, {"", false}}) {
        SCOPED_TRACE(accepted);
        std::map<std::string, std::string> headers = {{"X-Prometheus-Scrape-Timeout-Seconds", "5"}};
        if (!accepted.empty())
            headers["Accept-Encoding"] = accepted;
        for (const std::string& where : {path, std::string("/metrics")}) {
            const THttpResult answer = FExporter->Get(where, headers);
            ASSERT_EQ(answer.Status, 200);
            // 1f 8b are the two magic bytes that every gzip stream starts with.
            const bool gzipped = answer.Body.starts_with("\x1f\x8b");
            EXPECT_EQ(gzipped, expected);
            // If Gunzip fails the text is empty, and the promtool and sample checks then fail.
            const std::string text = gzipped ? Gunzip(answer.Body).value_or("") : answer.Body;
            EXPECT_EQ(RunPromtoolCheckMetrics(text), "");
            if (where == path) {
                EXPECT_EQ(SampleValue(text, "tarnwell_device_up"), 1.0);
                EXPECT_TRUE(SampleValue(text, "tarnwell_if_in_octets_total", "if_name=\"lo\"").has_value());
            }
        }
    }
}

TEST_F(ExporterAgent, StoppedAgentIsDownWithinTheTimeoutThenUpAgain)
{
    // The agent must first be seen as up, so that the later up shows a recovery.
    ASSERT_EQ(SampleValue(ScrapeAgent("lab_v2").Body, "tarnwell_device_up"), 1.0);
    ::kill(FAgent->Pid(), SIGSTOP);
    const double timeout = 3;
    const auto started = std::chrono::steady_clock::now();
    // SIGSTOP keeps the process alive but silent, so requests time out rather than being refused.
    const THttpResult down = ScrapeAgent("lab_v2", timeout);
    // Measures the whole scrape, timeout included, on the monotonic clock.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ::kill(FAgent->Pid(), SIGCONT);

    EXPECT_EQ(down.Status, 200);
    EXPECT_EQ(SampleValue(down.Body, "tarnwell_device_up"), 0.0);
    // A down device has no interface families in its answer.
    EXPECT_EQ(down.Body.find("tarnwell_if_"), std::string::npos);
    EXPECT_EQ(RunPromtoolCheckMetrics(down.Body), "");
    // Prometheus drops an answer that comes after its time-out.
    EXPECT_LT(seconds, timeout);
    const std::vector<TLogRecord> log = ParseLogfmt(FExporter->Log());
    const TLogRecord* logged = FindLogRecord(
        log, {{"level", "warn"}, {"msg", "Gerät antwortet nicht"}, {"target", FAgent->Target()}, {"auth", "lab_v2"}});
    // The reason is logged as a field of the warn record with target and auth, never in the answer
    // body.
    EXPECT_TRUE(logged && logged->at("reason").starts_with("Zeitüberschreitung")) << FExporter->Log();

    // After SIGCONT the same auth must read the device again without any restart of the exporter.
    const THttpResult up = ScrapeAgent("lab_v2");
    EXPECT_EQ(SampleValue(up.Body, "tarnwell_device_up"), 1.0) << FExporter->Log();
    EXPECT_TRUE(SampleValue(up.Body, "tarnwell_if_in_octets_total", "if_name=\"lo\"").has_value());
}

TEST_F(ExporterAgent, WrongPasswordIsDownWithTheReasonInTheLogAndNoSecretAnywhere)
{
    const THttpResult wrong = ScrapeAgent("wrong_v3");
    EXPECT_EQ(SampleValue(wrong.Body, "tarnwell_device_up"), 0.0);
    const std::string log = FExporter->Log();
    const std::vector<TLogRecord> records = ParseLogfmt(log);
    const TLogRecord* logged = FindLogRecord(records, {{"msg", "Gerät antwortet nicht"}, {"auth", "wrong_v3"}});
    EXPECT_TRUE(logged && logged->at("reason").starts_with("SNMPv3: Authentifizierung fehlgeschlagen")) << log;
    // A successful v3 scrape is checked too, since its body could carry secrets that a failed one
    // does not.
    const THttpResult good = ScrapeAgent("core_v3");
    // No secret file content may appear in the log or in either answer.
    for (const auto& [file, secret] : kSecrets) {
        EXPECT_EQ(log.find(secret), std::string::npos) << file;
        EXPECT_EQ(wrong.Body.find(secret), std::string::npos) << file;
        EXPECT_EQ(good.Body.find(secret), std::string::npos) << file;
    }
}

TEST_F(ExporterAgent, RestartedV3AgentWithHigherBootsIsReadAgain)
{
    // Reads snmpEngineBoots directly from the agent, bypassing the exporter, with the lab
    // community.
    const auto engineBoots = [] {
        Snmp::TSnmpSettings settings;
        settings.Host = TSnmpdAgent::Host;
        settings.Port = FAgent->Port();
        settings.Community = kSecrets.at("lab.community");
        return Snmp::CreateClient(settings)->Get({"1.3.6.1.6.3.10.2.1.2.0"}).at(0).IntValue;   // snmpEngineBoots
    };
    // sysUpTime must have run long enough to go back visibly when the agent starts again.
    double uptime = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls up to 30 s until uptime reaches 2 s, so that a drop after the restart can be told
    // apart from noise.
    while (uptime < 2 && std::chrono::steady_clock::now() < deadline) {
        uptime = SampleValue(ScrapeAgent("core_v3").Body, "tarnwell_device_uptime_seconds").value_or(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_GE(uptime, 2);
    // Taken before the restart so that exactly one refresh can be credited to it.
    const double refreshesBefore = ExporterMetric("tarnwell_exporter_cache_refreshes_total");
    const int64_t bootsBefore = engineBoots();

    FAgent->Restart();
    // The engine id is fixed, so only the higher boots count shows that this is a new run of the
    // agent.
    ASSERT_GT(engineBoots(), bootsBefore);
    const THttpResult after = ScrapeAgent("core_v3");
    EXPECT_EQ(SampleValue(after.Body, "tarnwell_device_up"), 1.0) << FExporter->Log();
    // If the sample is missing, value_or yields the old uptime and the check fails.
    EXPECT_LT(SampleValue(after.Body, "tarnwell_device_uptime_seconds").value_or(uptime), uptime);
    EXPECT_TRUE(SampleValue(after.Body, "tarnwell_if_in_octets_total", "if_name=\"lo\"").has_value());
    // The restart must trigger exactly one refresh of the cached descriptive columns.
    EXPECT_EQ(ExporterMetric("tarnwell_exporter_cache_refreshes_total"), refreshesBefore + 1);
}

TEST_F(ExporterAgent, BusyWhenNoSlotOrTheDeviceFreesInTime)
{
    const TSnmpdAgent other(kLabAgentUsers);
    // A second exporter whose only slot can be taken by one slow scrape.
    const TExporterProcess bounded(std::string(kConfig) + "max_concurrent_scrapes: 1\n", kSecrets);
    const auto inProgress = [&] {
        return SampleValue(bounded.Get("/metrics").Body, "tarnwell_exporter_scrapes_in_progress").value_or(-1);
    };
    // A scrape of the stopped agent holds the only slot until its time-out.
    ::kill(FAgent->Pid(), SIGSTOP);
    THttpResult slow;
    // The holder runs with a 5 s timeout against the stopped agent and keeps the slot until then.
    std::thread holder([&] { slow = bounded.Scrape(FAgent->Target(), "lab_v2", 5); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 s until the exporter reports the holder's scrape as running, so the next two
    // requests really find it busy.
    while (inProgress() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // Another device, but no free slot.
    const THttpResult noSlot = bounded.Scrape(other.Target(), "lab_v2", 1);
    // The same device, whose previous scrape is still running; each of the two gets a 1 s timeout.
    const THttpResult sameDevice = bounded.Scrape(FAgent->Target(), "lab_v2", 1);
    // Waits for the holder to time out before the agent is resumed.
    holder.join();
    ::kill(FAgent->Pid(), SIGCONT);

    EXPECT_EQ(noSlot.Status, 503);
    EXPECT_EQ(noSlot.Body, "Zu viele gleichzeitige Abfragen (max_concurrent_scrapes).\n");
    EXPECT_EQ(sameDevice.Status, 503);
    EXPECT_EQ(sameDevice.Body, "Die vorige Abfrage dieses Geräts läuft noch.\n");
    EXPECT_EQ(SampleValue(slow.Body, "tarnwell_device_up"), 0.0);
    // Once the holder finishes, the slot is released.
    EXPECT_EQ(inProgress(), 0.0);
    // With the slot free, the other agent is scraped normally.
    EXPECT_EQ(SampleValue(bounded.Scrape(other.Target(), "lab_v2").Body, "tarnwell_device_up"), 1.0);
    // The two 503 answers are the only busy scrapes in this exporter.
    EXPECT_EQ(SampleValue(bounded.Get("/metrics").Body, "tarnwell_exporter_scrapes_total", "result=\"busy\""), 2.0);
}

TEST_F(ExporterAgent, FiftyConcurrentScrapesOfSeveralAgents)
{
    const TSnmpdAgent second(kLabAgentUsers);
    const TSnmpdAgent third(kLabAgentUsers);
    // Five target and auth pairs over three agents: the first and second agents are each scraped
    // under both v2c and v3.
    const std::vector<std::pair<std::string, std::string>> targets = {
        {FAgent->Target(), "lab_v2"}, {second.Target(), "core_v3"}, {third.Target(), "lab_v2"},
        {FAgent->Target(), "core_v3"}, {second.Target(), "lab_v2"}};
    constexpr size_t kScrapes = 50;
    std::vector<std::string> paths;
    for (size_t i = 0; i < kScrapes; ++i)
        paths.push_back(ScrapePath(targets[i % targets.size()].first, targets[i % targets.size()].second));
    // All fifty requests are sent at once, with a 10 s scrape timeout each.
    const auto answers = ConcurrentGets(FExporter->Port(), paths, {{"X-Prometheus-Scrape-Timeout-Seconds", "10"}});

    for (size_t i = 0; i < kScrapes; ++i) {
        EXPECT_EQ(answers[i].Status, 200) << i << ": " << answers[i].Body;
        EXPECT_EQ(SampleValue(answers[i].Body, "tarnwell_device_up"), 1.0) << i;
        EXPECT_TRUE(SampleValue(answers[i].Body, "tarnwell_if_in_octets_total", "if_name=\"lo\"").has_value()) << i;
    }
    EXPECT_EQ(ExporterMetric("tarnwell_exporter_scrapes_total", "result=\"busy\""), 0.0);
    EXPECT_EQ(ExporterMetric("tarnwell_exporter_scrapes_total", "result=\"device_down\""), 0.0);
    // VmHWM is the peak resident size in kB since the exporter started, not just during these
    // scrapes.
    const long peakKb = ProcessStatusNumber(FExporter->Pid(), "VmHWM");
    std::cout << "exporter memory after " << kScrapes << " concurrent scrapes: VmHWM " << peakKb << " kB, VmRSS "
              << ProcessStatusNumber(FExporter->Pid(), "VmRSS") << " kB\n";
    // Stores the peak as a property in gtest's report.
    RecordProperty("exporter_peak_kb", static_cast<int>(peakKb));
    // AddressSanitizer's shadow and quarantine need far more.
    EXPECT_LT(peakKb, TestSupport::UnderAddressSanitizer() ? 262144 : 65536);
}

// A name with an IPv6 and an IPv4 address, in that order as nss_wrapper resolves it for the
// CLI and c-ares for the exporter (RFC 6724: ::1 before 127.0.0.1), both from one hosts file.
// The agent answers the community "six-only" over IPv6 only, so an answer shows which address
// a request went to.
TEST(ExporterResolution, ANameIsScrapedAtTheAddressThatAllowedTargetsChecked)
{
    // nss_wrapper is preloaded from this file to make the CLI resolve from the test's hosts file.
    if (!std::filesystem::exists(TestSupport::NssWrapperLibrary))
        GTEST_SKIP() << TestSupport::NssWrapperLibrary << " is missing (package libnss-wrapper)";
    // The agent listens on udp6 ::1 only and takes six-only only from ::1, so any answer proves a
    // request went to ::1.
    const TSnmpdAgent agent("agentAddress udp6:[::1]:@PORT@\nrocommunity6 six-only ::1\n");
    const TestSupport::TTempDir dir;
    // ::1 is listed first for the name, then 127.0.0.1.
    TestSupport::WriteTextFile(dir.File("hosts"), "::1 dual.tarnwell.test\n127.0.0.1 dual.tarnwell.test\n");
    const std::map<std::string, std::string> env = TestSupport::NssWrapperEnv(dir.File("hosts"));
    const std::string port = std::to_string(agent.Port());

    // The engine takes the first address.
    const auto cli = TestSupport::RunProcess({TestSupport::CliProgram(), "--host", "dual.tarnwell.test", "--port", port,
                                              "--community", "six-only", "--retries", "0", "get", "1.3.6.1.2.1.1.5.0"},
                                             env);
    // The CLI gets an answer only if it used ::1, the first address.
    EXPECT_EQ(cli.ExitCode, 0) << cli.Stderr;

    struct TCase {
        const char* AllowedTargets;
        bool Up;
        const char* Scraped;   // the address in the log of a device down
    };
    const TCase cases[] = {
        // The first address that a range admits, the engine's.
        {"[\"127.0.0.0/8\", \"::1\"]", true, nullptr},
        // A listed name goes where the engine goes.
        {"[\"dual.tarnwell.test\"]", true, nullptr},
        // ::1 is not admitted: 127.0.0.1 is checked and scraped.
        {"[\"127.0.0.0/8\"]", false, "127.0.0.1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.AllowedTargets);
        // A new exporter for each case, since allowed_targets is part of its configuration.
        std::unique_ptr<TExporterProcess> exporter;
        {
            // CARES_HOSTS is set only while the exporter starts; the process keeps it, and the
            // test's environment is restored at the closing brace.
            const TScopedEnv resolving("CARES_HOSTS", dir.File("hosts"));
            exporter = std::make_unique<TExporterProcess>(
                std::string("allowed_targets: ") + c.AllowedTargets +
                    "\nauths:\n  six:\n    version: 2c\n    community_file: six.community\n    retries: 0\n",
                std::map<std::string, std::string>{{"six.community", "six-only"}});
        }
        // The scrape names the host, and the exporter picks the address.
        const THttpResult answer = exporter->Scrape("dual.tarnwell.test:" + port, "six");
        EXPECT_EQ(SampleValue(answer.Body, "tarnwell_device_up"), c.Up ? 1.0 : 0.0) << exporter->Log();
        if (c.Scraped != nullptr) {
            // The log of a device down names the address actually scraped, with the port.
            EXPECT_NE(exporter->Log().find(std::string("target=") + c.Scraped + ":" + port), std::string::npos)
                << exporter->Log();
        }
    }
}

} // namespace
