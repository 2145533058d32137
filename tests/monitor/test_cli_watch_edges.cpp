// tarnwell-cli watch at its edges: where the CSV may go, signals, an agent that falls silent,
// secret files, and values that try to break the line output.
#include "tests/monitor/fake_mib_agent.h"
#include "tests/support/built_programs.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <csignal>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace MonitorTest;
using namespace std::chrono_literals;
using TestSupport::RunProcess;
using TestSupport::TChildProcess;
using TestSupport::TTempDir;

namespace {

constexpr const char* kIfAlias1 = "1.3.6.1.2.1.31.1.1.1.18.1";

// One interface; after discovery (its Get of the system group is the first Get) every further
// Get goes unanswered, as from an agent that stopped.
// A request of the measurement: discovery sends one Get and walks of one column each.
bool IsPollRequest(const Snmp::TParsedPdu& APdu, int AGetsBefore)
{
    return (APdu.Tag == Snmp::PduTag::GetRequest && AGetsBefore > 0) ||
           (APdu.Tag == Snmp::PduTag::GetBulkRequest && APdu.Bindings.size() > 1);
}

TFakeMibAgent SilentAfterDiscovery()
{
    return TFakeMibAgent({{"1.3.6.1.2.1.1.5.0", Str("stumm")}, {"1.3.6.1.2.1.2.2.1.2.1", Str("eth0")}},
                         [gets = std::make_shared<std::atomic<int>>(0)](const Snmp::TParsedPdu& APdu, size_t,
                                                                        TFakeMibAgent::TReplies AAnswer) {
                             const bool poll = IsPollRequest(APdu, *gets);
                             *gets += APdu.Tag == Snmp::PduTag::GetRequest ? 1 : 0;
                             return poll ? TFakeMibAgent::TReplies{} : AAnswer;
                         });
}

std::vector<std::string> Cli(uint16_t APort, std::vector<std::string> AArgs)
{
    std::vector<std::string> argv = {TestSupport::CliProgram(), "--host", "127.0.0.1", "--port", std::to_string(APort)};
    argv.insert(argv.end(), AArgs.begin(), AArgs.end());
    return argv;
}

} // namespace

TEST(CliWatchEdges, ACsvTargetThatIsNoFileIsRefusedBeforeMeasuring)
{
    TestSupport::TSnmpdAgent agent;
    TTempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    std::vector<std::pair<std::string, const char*>> cases = {
        {dir.File("folder"), "Der Name bezeichnet einen Ordner"},
        {dir.File("fifo"), "keine normale Datei"},
    };
    // A device node of the test's own, never one under /dev; only root may make one.
    if (::mknod(dir.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.emplace_back(dir.File("null"), "keine normale Datei");
    for (const auto& [target, reason] : cases) {
        const auto result = RunProcess(Cli(agent.Port(), {"watch", "--interval", "1", "--count", "2", "--csv", target}));
        EXPECT_EQ(result.ExitCode, 1) << target;
        EXPECT_NE(result.Stderr.find(target), std::string::npos) << result.Stderr;
        EXPECT_NE(result.Stderr.find(reason), std::string::npos) << result.Stderr;
        EXPECT_EQ(result.Stdout.find("Messung"), std::string::npos) << "nothing was measured: " << result.Stdout;
    }
    struct stat info {};
    if (::lstat(dir.File("null").c_str(), &info) == 0) {
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device node stays a device node";
    }

    const auto empty = RunProcess(Cli(agent.Port(), {"watch", "--csv", ""}));
    EXPECT_EQ(empty.ExitCode, 2);
    EXPECT_NE(empty.Stderr.find("--csv braucht einen Dateinamen"), std::string::npos) << empty.Stderr;
}

TEST(CliWatchEdges, CsvThroughASymbolicLinkKeepsTheLink)
{
    TestSupport::TSnmpdAgent agent;
    TTempDir dir;
    TestSupport::WriteTextFile(dir.File("history.csv"), "alt");
    ::chmod(dir.File("history.csv").c_str(), 0640);
    std::filesystem::create_symlink("history.csv", dir.File("latest.csv"));
    const auto result =
        RunProcess(Cli(agent.Port(), {"watch", "--interval", "1", "--count", "2", "--csv", dir.File("latest.csv")}));
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("latest.csv")));
    EXPECT_EQ(TestSupport::ReadTextFile(dir.File("history.csv")).rfind("\xEF\xBB\xBF", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("history.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(CliWatchEdges, AnAgentSilentAfterDiscoveryEndsWithStatus1)
{
    const TFakeMibAgent agent = SilentAfterDiscovery();
    const auto result =
        RunProcess(Cli(agent.Port(), {"--timeout", "200", "--retries", "0", "watch", "--interval", "1", "--count", "2"}));
    EXPECT_EQ(result.ExitCode, 1) << result.Stdout << result.Stderr;
    EXPECT_NE(result.Stderr.find("Kein Abfragezyklus hat Zählerstände geliefert."), std::string::npos)
        << result.Stderr;
}

TEST(CliWatchEdges, ASecondSignalEndsAWatchWhoseRequestIsPending)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        const TFakeMibAgent agent = SilentAfterDiscovery();
        TChildProcess watch(Cli(agent.Port(), {"--timeout", "20000", "--retries", "5", "watch", "--interval", "1"}));
        ASSERT_TRUE(watch.WaitForOutput("Messung läuft", 10s)) << watch.Output();
        // The first poll request has reached the agent, which leaves it unanswered.
        const auto polls = [&] {
            int gets = 0;
            int count = 0;
            for (const Snmp::TParsedPdu& pdu : agent.Requests()) {
                count += IsPollRequest(pdu, gets) ? 1 : 0;
                gets += pdu.Tag == Snmp::PduTag::GetRequest ? 1 : 0;
            }
            return count;
        };
        for (int i = 0; i < 1000 && polls() < 1; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(polls(), 1);
        // Sent is not yet waited for: a signal before the poll thread waits for the answer ends
        // the cycle at once, which is right, but not what is asked here.
        std::this_thread::sleep_for(200ms);
        // The first signal asks for an orderly end, which waits for the pending request ...
        watch.Signal(signal);
        EXPECT_FALSE(watch.Wait(300ms)) << "ended before the pending request: " << watch.Output();
        // ... the second one does not wait. The bound only keeps a failing test from hanging.
        watch.Signal(signal);
        EXPECT_EQ(watch.Wait(10s), 130) << watch.Output();
    }
}

TEST(CliSecretFiles, UnusableSecretFilesEndWithStatus1NamingTheFile)
{
    TTempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    TestSupport::WriteTextFile(dir.File("locked"), "geheim\n");
    ::chmod(dir.File("locked").c_str(), 0);
    TestSupport::WriteTextFile(dir.File("empty"), "");
    std::vector<std::pair<std::string, const char*>> cases = {
        {dir.File("fehlt"), "Datei nicht gefunden"},
        {dir.File("folder"), "keine normale Datei"},
        {"/dev/zero", "keine normale Datei"},
        {dir.File("empty"), "die erste Zeile ist leer"},
    };
    if (::geteuid() != 0)   // root reads every file
        cases.emplace_back(dir.File("locked"), "Zugriff verweigert");
    for (const char* option : {"--community-file", "--auth-password-file", "--priv-password-file"}) {
        for (const auto& [path, reason] : cases) {
            const auto result = RunProcess({TestSupport::CliProgram(), "--host", "127.0.0.1", option, path, "get", "1.3.6.1"});
            EXPECT_EQ(result.ExitCode, 1) << option << " " << path;
            EXPECT_EQ(result.Stderr, std::string("Datei für ") + option + " kann nicht gelesen werden: " + path +
                                         ": " + reason + "\n");
        }
    }
}

TEST(CliLineOutput, ControlCharactersInValuesAreEscapedSoEachBindingIsOneLine)
{
    TestSupport::TSnmpdAgent agent;
    // "a<TAB>b<CR><LF>c\" then NEL (C1), U+202E, an umlaut and DEL, written as raw bytes. (Other
    // C0 controls make the engine show the value in hex.)
    const auto set = RunProcess({"snmpset", "-v2c", "-c", "private", agent.Target(), kIfAlias1, "x",
                                 "61 09 62 0D 0A 63 5C C2 85 E2 80 AE C3 BC 7F"},
                                {{"MIBS", ""}});
    ASSERT_EQ(set.ExitCode, 0) << set.Stderr;
    const std::string escaped = "a\\tb\\r\\nc\\\\\\u0085\\u202Eü\\x7F";

    const auto get = RunProcess(Cli(agent.Port(), {"get", kIfAlias1}));
    EXPECT_EQ(get.Stdout, std::string(kIfAlias1) + "\tOCTET STRING\t" + escaped + "\n");
    const auto walk = RunProcess(Cli(agent.Port(), {"walk", "1.3.6.1.2.1.31.1.1.1.18"}));
    EXPECT_NE(walk.Stdout.find(std::string(kIfAlias1) + "\tOCTET STRING\t" + escaped + "\n"), std::string::npos)
        << walk.Stdout;
    const auto discover = RunProcess(Cli(agent.Port(), {"discover"}));
    EXPECT_NE(discover.Stdout.find("\n1\tlo\t" + escaped + "\t"), std::string::npos) << discover.Stdout;
    // JSON keeps the value itself.
    const auto json = RunProcess(Cli(agent.Port(), {"discover", "--json"}));
    EXPECT_NE(json.Stdout.find("\"alias\":\"a\\tb\\r\\nc\\\\\xC2\x85\xE2\x80\xAE\xC3\xBC\x7F\""), std::string::npos)
        << json.Stdout;
}

TEST(CliWatchEdges, ARestartedAgentGivesNoRateSpikeAndIsReported)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Credentials;
    };
    TTempDir dir;
    TestSupport::WriteTextFile(dir.File("auth"), "Restart-Auth-1\n");
    TestSupport::WriteTextFile(dir.File("priv"), "Restart-Priv-2\n");
    const Case cases[] = {
        {"v2c", {"--version", "2c"}},
        {"v3 (the engine boots count rises)",
         {"--version", "3", "--user", "restarter", "--auth-protocol", "SHA-256", "--auth-password-file",
          dir.File("auth"), "--priv-protocol", "AES-128", "--priv-password-file", dir.File("priv")}},
    };
    for (const Case& c : cases) {
        TestSupport::TSnmpdAgent agent("createUser restarter SHA-256 Restart-Auth-1 AES Restart-Priv-2\n"
                                       "rouser restarter priv\n");
        std::vector<std::string> args = c.Credentials;
        args.insert(args.end(), {"watch", "--interval", "1", "--count", "6", "--json"});
        TChildProcess watch(Cli(agent.Port(), args));
        // Two cycles, so that the agent has been up for a while, then a restart.
        ASSERT_TRUE(watch.WaitForOutput("\"interfaces\"", 15s)) << c.Name << watch.Output();
        const size_t first = watch.Output().find("\"interfaces\"");
        for (int i = 0; i < 300 && watch.Output().find("\"interfaces\"", first + 1) == std::string::npos; ++i)
            watch.WaitForOutput("\n{", 100ms);
        agent.Restart();
        ASSERT_EQ(watch.Wait(30s), 0) << c.Name << watch.Output();

        bool restarted = false;
        std::istringstream lines(watch.Output());
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] != '{')
                continue;
            const auto cycle = nlohmann::json::parse(line);
            restarted = restarted || cycle.at("deviceRestarted").get<bool>();
            for (const auto& port : cycle.at("interfaces"))
                EXPECT_LT(port.at("inBps").get<double>(), 1e9) << c.Name << ": " << line;
        }
        EXPECT_TRUE(restarted) << c.Name << watch.Output();
    }
}
