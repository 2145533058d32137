// tarnwell-exporter's web server as a program: the query read whole and strictly, the address
// families it listens on, a thousand idle connections, a kept-open connection, and TLS, basic
// authentication and client certificates tried with curl.
#include "tests/exporter/exporter_process.h"
#include "tests/exporter/metrics_text.h"
#include "tests/exporter/tls_material.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <thread>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ExporterTest;
using TestSupport::TTempDir;

namespace {

const char* const kConfig = "allowed_targets: [\"127.0.0.1\"]\n"
                            "auths:\n"
                            "  lab_v2:\n"
                            "    version: 2c\n"
                            "    community_file: lab.community\n";
// Written as lab.community for each exporter process the tests start.
const std::map<std::string, std::string> kSecrets = {{"lab.community", "public"}};

TEST(ExporterHttp, QueryIsReadWholeAndStrictly)
{
    const TExporterProcess exporter(kConfig, kSecrets);
    // Builds p1=1&…&p18=18&, so with auth and target last the query holds twenty parameters.
    std::string eighteen;
    for (int i = 1; i <= 18; ++i)
        eighteen += "p" + std::to_string(i) + "=" + std::to_string(i) + "&";
    // Each case is a path with its query, the expected status, and the body without its trailing
    // newline.
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"/snmp?target=127.0.0.1&auth=lab_v2&target=10.1.2.3", 400, "Parameter target ist mehrfach angegeben."},
        {"/snmp?target=10.1.2.3%00.127.0.0.1&auth=lab_v2", 400, "Parameter target enthält ein ungültiges Zeichen."},
        // Twenty parameters, the target last: it is read, and then refused for what it is.
        {"/snmp?" + eighteen + "auth=lab_v2&target=10.1.2.3", 403, "Ziel ist nicht in allowed_targets freigegeben."},
    };
    for (const auto& [pathAndQuery, status, text] : cases) {
        SCOPED_TRACE(pathAndQuery);
        const THttpResult answer = exporter.Get(pathAndQuery);
        EXPECT_EQ(answer.Status, status);
        EXPECT_EQ(answer.Body, text + "\n");
    }
    const std::string own = exporter.Get("/metrics").Body;
    // Only the first two cases, the repeated target and the NUL byte, count as bad_request; the
    // 403 case does not, which gives 2.0.
    EXPECT_EQ(SampleValue(own, "tarnwell_exporter_scrapes_total", "result=\"bad_request\""), 2.0);
}

// Checks whether this host can bind the IPv6 loopback. The port stays 0, so any free port is
// taken, and the socket is closed whether or not bind succeeded.
bool HasIpv6Loopback()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

TEST(ExporterHttp, ListensOnTheFamiliesOfItsAddress)
{
    if (!HasIpv6Loopback())
        GTEST_SKIP() << "this machine has no ::1";
    struct TListenCase {
        const char* Host;
        bool ByIpv4;
        bool ByIpv6;
    };
    for (const TListenCase& c : {TListenCase{"::1", false, true}, TListenCase{"::", true, true},
                                 TListenCase{"127.0.0.1", true, false}}) {
        SCOPED_TRACE(c.Host);
        // The fourth argument is the listen host; {} means no extra command-line options.
        const TExporterProcess exporter(kConfig, kSecrets, {}, c.Host);
        EXPECT_EQ(THttpConnection("127.0.0.1", exporter.Port()).Get("/metrics").Status, c.ByIpv4 ? 200 : 0);
        EXPECT_EQ(THttpConnection("::1", exporter.Port()).Get("/metrics").Status, c.ByIpv6 ? 200 : 0);
    }
}

TEST(ExporterHttp, ThousandIdleConnectionsLeaveRoomForMetrics)
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Raises this process's soft descriptor limit to its hard limit, so that 1000 client sockets
    // fit.
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    const TExporterProcess exporter(kConfig, kSecrets);
    std::vector<std::unique_ptr<THttpConnection>> idle;
    // Connections are opened and then left idle, without sending any request.
    for (int i = 0; i < 1000; ++i)
        idle.push_back(std::make_unique<THttpConnection>("127.0.0.1", exporter.Port()));
    const THttpResult metrics = THttpConnection("127.0.0.1", exporter.Port(), std::chrono::seconds(5)).Get("/metrics");
    EXPECT_EQ(metrics.Status, 200) << metrics.Body;
    // The presence of the scrapes_in_progress sample shows that the full metrics page came back,
    // not just a status line.
    EXPECT_TRUE(SampleValue(metrics.Body, "tarnwell_exporter_scrapes_in_progress").has_value());
}

// Clients that hold connections open from several addresses, as many as they get: Prometheus
// and /metrics still come in, and a scrape beyond max_concurrent_scrapes from one address is
// answered, not refused.
TEST(ExporterHttp, IdleConnectionsFromSeveralAddressesLeaveRoomForPrometheus)
{
    // Two source addresses times 2100 gives 4200 client sockets. The skip below asks for a hard
    // limit of at least 3 × 2100 = 6300.
    constexpr int kPerAddress = 2100;   // more than the default limits hold
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < 3 * kPerAddress)
        GTEST_SKIP() << "a hard limit of " << files.rlim_max << " descriptors is too low here";
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    const TExporterProcess exporter(kConfig, kSecrets);
    std::vector<std::unique_ptr<THttpConnection>> idle;
    for (const char* source : {"127.0.0.2", "127.0.0.3"}) {
        for (int i = 0; i < kPerAddress; ++i)
            idle.push_back(std::make_unique<THttpConnection>("127.0.0.1", exporter.Port(), std::chrono::seconds(5), source));
    }
    const THttpResult metrics = THttpConnection("127.0.0.1", exporter.Port(), std::chrono::seconds(5)).Get("/metrics");
    EXPECT_EQ(metrics.Status, 200) << metrics.Body;
    const THttpResult forbidden =
        THttpConnection("127.0.0.1", exporter.Port(), std::chrono::seconds(5), "127.0.0.4").Get("/snmp?target=10.1.2.3&auth=lab_v2");
    EXPECT_EQ(forbidden.Status, 403) << forbidden.Body;
    // The exporter's log must mention http_connections= once connections pile up.
    EXPECT_NE(exporter.Log().find("http_connections="), std::string::npos) << exporter.Log();
}

TEST(ExporterHttp, KeptOpenConnectionGetsSeveralAnswers)
{
    const TExporterProcess exporter(kConfig, kSecrets);
    THttpConnection connection("127.0.0.1", exporter.Port());
    // Four requests go over one connection; their times are printed, not asserted.
    for (const char* path : {"/metrics", "/", "/metrics", "/snmp?target=10.1.2.3&auth=lab_v2"}) {
        const auto started = std::chrono::steady_clock::now();
        const THttpResult answer = connection.Get(path);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(answer.Status, std::string(path).starts_with("/snmp") ? 403 : 200) << path << ": " << answer.Body;
        std::cout << path << " on the kept-open connection: " << ms << " ms\n";
    }
}

// An exporter whose every endpoint wants prom's password, hashed at a cost of about a quarter
// second per check, with AWaiting clients that sent wrong passwords and wait for their answer.
class SlowPasswords : public ::testing::Test {
protected:
    // The bcrypt cost is 12 and the only user is prom with Geheim-1. The options point the
    // exporter at web.yml in FDir.
    SlowPasswords()
    {
        TestSupport::WriteTextFile(FDir.File("web.yml"), "basic_auth_users:\n  prom: '" + BcryptHash("Geheim-1", 12) + "'\n");
        FExporter = std::make_unique<TExporterProcess>(kConfig, kSecrets,
                                                       std::vector<std::string>{"--web.config.file", FDir.File("web.yml")});
    }
    // A request with a password not seen before: a whole bcrypt.
    std::unique_ptr<THttpConnection> Guess(size_t ANumber) const
    {
        // Sends the request without reading the answer. The caller reads it later with ReadAnswer
        // or drops the connection.
        auto connection = std::make_unique<THttpConnection>("127.0.0.1", FExporter->Port());
        connection->SendGet("/metrics", {BasicAuthorization("prom", "Geraten-" + std::to_string(ANumber))});
        return connection;
    }
    THttpResult Right() const
    {
        const auto [name, value] = BasicAuthorization("prom", "Geheim-1");
        // Sent on a new connection through FExporter->Get, with the correct password.
        return FExporter->Get("/metrics", {{name, value}});
    }

    TTempDir FDir;
    std::unique_ptr<TExporterProcess> FExporter;
};

TEST_F(SlowPasswords, ClientsThatLeftCostNoPasswordCheck)
{
    const auto started = std::chrono::steady_clock::now();
    // The time for one wrong password serves as the unit of cost for the bound below.
    EXPECT_EQ(Guess(0)->ReadAnswer().Status, 401);
    const auto oneCheck = std::chrono::steady_clock::now() - started;
    // Thirty guesses whose clients leave at once: checked one after the other they would hold
    // the right password up for thirty checks.
    constexpr size_t kLeft = 30;
    // The returned connection is destroyed at the end of the statement, so each client leaves
    // right after sending.
    for (size_t i = 1; i <= kLeft; ++i)
        Guess(i);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Right().Status, 200);
    const auto waited = std::chrono::steady_clock::now() - before;
    std::cout << "one check " << std::chrono::duration<double>(oneCheck).count() << " s, the right password after "
              << kLeft << " clients left: " << std::chrono::duration<double>(waited).count() << " s\n";
    // The right password must be answered within ten checks plus one second, well under the thirty
    // the departed clients would cost.
    EXPECT_LT(waited, oneCheck * 10 + std::chrono::seconds(1));
}

TEST_F(SlowPasswords, TheEndAnswersEveryClientStillWaitingForItsCheck)
{
    std::vector<std::unique_ptr<THttpConnection>> waiting;
    for (size_t i = 0; i < 20; ++i)
        waiting.push_back(Guess(i));
    // The 300 ms give the exporter time to begin checking before SIGTERM arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(FExporter->Pid(), SIGTERM);
    // The exporter must exit with code 0 within 10 s.
    EXPECT_EQ(FExporter->Wait(std::chrono::seconds(10)), 0);
    size_t refused = 0;
    size_t ending = 0;
    for (const auto& connection : waiting) {
        const THttpResult answer = connection->ReadAnswer();
        refused += answer.Status == 401 ? 1 : 0;
        ending += answer.Status == 503 ? 1 : 0;
    }
    // A waiting client either had its check and got 401, or was answered with 503 at shutdown.
    EXPECT_EQ(refused + ending, waiting.size()) << "every client has an answer";
    EXPECT_GT(ending, 0u) << "the checks were still waiting";
}

// curl's HTTP status for a URL ("000" when no HTTP answer came), and the headers.
struct TCurlAnswer {
    std::string Status;
    std::string Headers;
};

TCurlAnswer Curl(const std::string& AUrl, const std::vector<std::string>& AOptions)
{
    // -o /dev/null drops the body, -D - writes the headers to stdout, and -w appends the status
    // code. For example, headers followed by "401" give Status "401" and the rest as Headers.
    std::vector<std::string> argv = {"curl", "-s", "--max-time", "10", "-o", "/dev/null", "-D", "-", "-w", "%{http_code}"};
    argv.insert(argv.end(), AOptions.begin(), AOptions.end());
    argv.push_back(AUrl);
    const std::string out = TestSupport::RunProcess(argv).Stdout;
    // Output shorter than three characters yields an empty status.
    if (out.size() < 3)
        return {"", out};
    return {out.substr(out.size() - 3), out.substr(0, out.size() - 3)};
}

// The temporary directory and TLS material are shared by the whole suite. They are made in
// SetUpTestSuite and deleted in TearDownTestSuite, with FTls before the directory it lives in.
class ExporterTls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDir = new TTempDir;
        FTls = new TTlsMaterial(FDir->Path());
    }
    static void TearDownTestSuite()
    {
        delete FTls;
        delete FDir;
    }
    // An exporter with a web configuration: TLS with the test's keys, and AMore.
    static std::unique_ptr<TExporterProcess> Start(const std::string& AMore)
    {
        const std::string file = FDir->File("web.yml");
        // Each Start overwrites web.yml in the shared directory. Lines in AMore that begin with
        // two spaces fall under tls_server_config.
        TestSupport::WriteTextFile(file, "tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n" + AMore);
        return std::make_unique<TExporterProcess>(kConfig, kSecrets, std::vector<std::string>{"--web.config.file", file});
    }
    static std::string Url(const TExporterProcess& AExporter, const std::string& AScheme = "https")
    {
        return AScheme + "://127.0.0.1:" + std::to_string(AExporter.Port()) + "/metrics";
    }

    static TTempDir* FDir;
    static TTlsMaterial* FTls;
};

TTempDir* ExporterTls::FDir = nullptr;
TTlsMaterial* ExporterTls::FTls = nullptr;

TEST_F(ExporterTls, OnlyTheRightPasswordOverTls)
{
    // BcryptHash is called without a cost here, unlike SlowPasswords, which passes 12.
    const auto exporter = Start("basic_auth_users:\n  prom: '" + BcryptHash("Geheim-1") + "'\n");
    // The log must announce https, not http.
    EXPECT_NE(exporter->Log().find("lauscht auf https://127.0.0.1:"), std::string::npos) << exporter->Log();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-u", "prom:Geheim-1"}, "200"},
        {{"-u", "prom:Geheim-2"}, "401"},
        {{"-u", "root:Geheim-1"}, "401"},
        {{}, "401"},
        {{"-u", "prom:Geheim-1"}, "200"},   // now from what was remembered
    };
    for (const auto& [options, status] : cases) {
        std::vector<std::string> all = {"--cacert", FTls->CaFile};
        all.insert(all.end(), options.begin(), options.end());
        const TCurlAnswer answer = Curl(Url(*exporter), all);
        SCOPED_TRACE(answer.Headers);
        EXPECT_EQ(answer.Status, status);
        // Each 401 must carry the Basic challenge with its realm.
        if (status == "401") {
            EXPECT_NE(answer.Headers.find("WWW-Authenticate: Basic realm=\"tarnwell-exporter\"\r\n"), std::string::npos);
        }
    }
    // A plain http request to the TLS port gets no HTTP answer, so curl reports "000".
    EXPECT_EQ(Curl(Url(*exporter, "http"), {"-u", "prom:Geheim-1"}).Status, "000");
}

TEST_F(ExporterTls, ClientCertificatesAsTheClientAuthTypeSays)
{
    struct TModeCase {
        const char* Mode;
        const char* WithNone;
        const char* WithOurs;
        const char* WithServerOnly;   // signed by the authority, for servers only
        const char* WithForeign;      // signed by an authority the server does not know
    };
    // "000" means the handshake failed and no HTTP answer came. RequireAnyClientCert refuses only
    // a missing certificate. VerifyClientCertIfGiven refuses certificates that fail verification
    // but accepts none. RequireAndVerifyClientCert accepts only ours.
    const std::vector<TModeCase> cases = {
        {"NoClientCert", "200", "200", "200", "200"},
        {"RequestClientCert", "200", "200", "200", "200"},
        {"RequireAnyClientCert", "000", "200", "200", "200"},
        {"VerifyClientCertIfGiven", "200", "200", "000", "000"},
        {"RequireAndVerifyClientCert", "000", "200", "000", "000"},
    };
    for (const TModeCase& c : cases) {
        SCOPED_TRACE(c.Mode);
        const std::string mode = c.Mode;
        const auto exporter =
            Start("  client_auth_type: " + mode + "\n" + (mode == "NoClientCert" ? "" : "  client_ca_file: ca.pem\n"));
        const std::vector<std::string> trust = {"--cacert", FTls->CaFile};
        const auto with = [&](const std::string& ACert, const std::string& AKey) {
            std::vector<std::string> options = trust;
            options.insert(options.end(), {"--cert", ACert, "--key", AKey});
            return Curl(Url(*exporter), options).Status;
        };
        EXPECT_EQ(Curl(Url(*exporter), trust).Status, c.WithNone);
        EXPECT_EQ(with(FTls->ClientCert, FTls->ClientKey), c.WithOurs);
        EXPECT_EQ(with(FTls->ServerOnlyCert, FTls->ServerOnlyKey), c.WithServerOnly);
        EXPECT_EQ(with(FTls->ForeignCert, FTls->ForeignKey), c.WithForeign);
    }
}

} // namespace
