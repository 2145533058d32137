// tarnwell-cli watch --record and history against a real agent, with the recording in a
// temporary data folder: what watch measured comes back, across runs and a SIGKILL.
#include "tests/support/built_programs.h"
#include "tests/support/json_lines.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <map>
#include <sstream>

using TestSupport::RunProcess;
using TestSupport::TProcessResult;
using TestSupport::TSnmpdAgent;
using namespace std::chrono_literals;
using TestSupport::JsonLines;

namespace {

// The agent is static and shared by every test of the suite, while FData is a member, so each test
// gets its own data folder and starts with no recording at all.
class CliHistory : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FAgent = new TSnmpdAgent();
        // The tests compare recorded samples with printed cycles, so this has to hold before the
        // first test polls.
        FAgent->SetCounterCacheSeconds(0);   // a sample at every cycle
    }
    static void TearDownTestSuite()
    {
        delete FAgent;
        // Reset along with the delete so the static pointer does not point at a freed agent.
        FAgent = nullptr;
    }
    // tarnwell-cli for the agent, with the recording in this test's data folder.
    std::vector<std::string> Argv(const std::vector<std::string>& AArgs) const
    {
        // The argument positions are fixed: "env", the data folder setting, the program, "--host",
        // the host, "--port", then the port at index 6. The two-device test overwrites index 6 to
        // point a run at another agent, so anything inserted before the port shifts that slot and
        // sends both runs to one device.
        std::vector<std::string> argv = {"env", "XDG_DATA_HOME=" + FData.Path(), TestSupport::CliProgram(), "--host",
                                         TSnmpdAgent::Host, "--port", std::to_string(FAgent->Port())};
        argv.insert(argv.end(), AArgs.begin(), AArgs.end());
        return argv;
    }
    TProcessResult Run(const std::vector<std::string>& AArgs) const { return RunProcess(Argv(AArgs)); }
    // Recorded samples per interface name.
    std::map<std::string, std::vector<nlohmann::json>> Recorded(const std::vector<std::string>& AArgs = {}) const
    {
        // Extra arguments such as filters and ranges follow "--json". Each output line is one
        // sample object, and it is grouped under its "name" field.
        std::vector<std::string> args = {"history", "--json"};
        args.insert(args.end(), AArgs.begin(), AArgs.end());
        const TProcessResult result = Run(args);
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot return from a function that
        // returns a value. A failed run gives an empty map, and the caller's own checks then fail.
        EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
        std::map<std::string, std::vector<nlohmann::json>> byName;
        for (nlohmann::json& sample : JsonLines(result.Stdout))
            byName[sample.at("name").get<std::string>()].push_back(std::move(sample));
        return byName;
    }

    // Handed to the program as XDG_DATA_HOME, so the recording database is created inside this
    // test's temporary folder.
    TestSupport::TTempDir FData;
    static TSnmpdAgent* FAgent;
};

TSnmpdAgent* CliHistory::FAgent = nullptr;

} // namespace

TEST_F(CliHistory, WatchRecordsEverySampleAndHistoryGivesThemBack)
{
    // With --json each cycle prints one line. In the last line, "samples" of an interface is the
    // count the recording must hold for it.
    const TProcessResult first = Run({"watch", "--interval", "1", "--count", "4", "--json", "--record"});
    ASSERT_EQ(first.ExitCode, 0) << first.Stderr;
    const std::vector<nlohmann::json> cycles = JsonLines(first.Stdout);
    ASSERT_EQ(cycles.size(), 4u);
    std::map<std::string, nlohmann::json> last;
    for (const nlohmann::json& row : cycles.back().at("interfaces"))
        last[row.at("name").get<std::string>()] = row;

    auto recorded = Recorded();
    // The interfaces recorded and the interfaces printed must be the same set, neither more nor
    // fewer.
    ASSERT_EQ(recorded.size(), last.size()) << "every interface";
    for (const auto& [name, row] : last) {
        const auto& samples = recorded[name];
        ASSERT_EQ(static_cast<int64_t>(samples.size()), row.at("samples").get<int64_t>()) << name;
        EXPECT_EQ(samples.back().at("ifIndex"), row.at("ifIndex")) << name;
        // History is expected to give back the printed rate rounded to a whole number, so it is
        // compared with std::round of the printed value.
        EXPECT_EQ(samples.back().at("inBps").get<double>(), std::round(row.at("inBps").get<double>())) << name;
        EXPECT_EQ(samples.back().at("outBps").get<double>(), std::round(row.at("outBps").get<double>())) << name;
    }

    // A second run adds to the first; one interface, and an hour averaged to one step each.
    ASSERT_EQ(Run({"watch", "--interval", "1", "--count", "3", "--record"}).ExitCode, 0);
    // This run has three cycles, but the expectation is two more samples for lo, one fewer than
    // its cycle count.
    recorded = Recorded();
    EXPECT_EQ(recorded["lo"].size(), last["lo"].at("samples").get<size_t>() + 2);
    const auto lo = Recorded({"--interface", "lo"});
    ASSERT_EQ(lo.size(), 1u);
    EXPECT_EQ(lo.begin()->second.size(), recorded["lo"].size());
    // A step of 3600 averages samples into hourly steps, and both runs fall within at most two
    // clock hours.
    const auto hourly = Recorded({"--from", "-1h", "--step", "3600"});
    for (const auto& [name, samples] : hourly)
        EXPECT_LE(samples.size(), 2u) << name << ": at most the two hours the runs touched";
    // A range wholly in the past yields no interface at all, not interfaces with empty lists.
    EXPECT_EQ(Recorded({"--from", "2000-01-01T00:00:00Z", "--to", "2000-01-02"}).size(), 0u) << "nothing then";

    // The report of the same range agrees with the samples.
    const TProcessResult report = Run({"report", "--json"});
    ASSERT_EQ(report.ExitCode, 0) << report.Stderr;
    const std::vector<nlohmann::json> rows = JsonLines(report.Stdout);
    // The report has one row per recorded interface. Its figures are checked against the samples
    // history returned, which cover the same default range.
    ASSERT_EQ(rows.size(), recorded.size());
    for (const nlohmann::json& row : rows) {
        const auto& samples = recorded[row.at("name").get<std::string>()];
        ASSERT_FALSE(samples.empty()) << row;
        double sum = 0;
        double most = 0;
        for (const nlohmann::json& sample : samples) {
            sum += sample.at("inBps").get<double>();
            most = std::max(most, sample.at("inBps").get<double>());
        }
        // The average must match within 1e-6, the maximum must match exactly, and the 95th
        // percentile can only be at or below the maximum. The remaining keys are checked only for
        // presence.
        EXPECT_NEAR(row.at("inAvgBps").get<double>(), sum / static_cast<double>(samples.size()), 1e-6) << row;
        EXPECT_EQ(row.at("inMaxBps").get<double>(), most) << row;
        EXPECT_LE(row.at("in95Bps").get<double>(), most) << row;
        for (const char* key : {"ifIndex", "inBytes", "inSecondsAboveAlarm", "outAvgBps", "outMaxBps", "out95Bps",
                                "outBytes", "outSecondsAboveAlarm"})
            EXPECT_TRUE(row.contains(key)) << key;
    }
}

TEST_F(CliHistory, AMeasurementKilledWhileRecordingLosesAtMostItsLastCycles)
{
    const std::vector<std::string> argv = Argv({"watch", "--interval", "1", "--json", "--record"});
    TestSupport::TChildProcess watch(argv);
    // Five samples of every interface printed (the agent's counters move at every cycle).
    ASSERT_TRUE(watch.WaitForOutput("\"samples\":5", 30s)) << watch.Output();
    const std::string& output = watch.Output();
    // The output is cut at the last newline so that a line still being written is not parsed. At
    // least six complete lines are required.
    const std::vector<nlohmann::json> cycles = JsonLines(output.substr(0, output.rfind('\n') + 1));
    ASSERT_GE(cycles.size(), 6u);
    // SIGKILL gives the program no chance to flush. Everything printed before the kill must
    // already be in the database.
    watch.Signal(SIGKILL);
    watch.Wait(10s);
    // The printed count is taken from the first interface of the last complete line and compared
    // with what lo has recorded.
    const int64_t printed = cycles.back().at("interfaces").at(0).at("samples").get<int64_t>();
    const auto recorded = Recorded({"--interface", "lo"});
    ASSERT_EQ(recorded.size(), 1u) << "the database opens after the kill";
    EXPECT_GE(static_cast<int64_t>(recorded.begin()->second.size()), printed) << "every cycle printed was recorded";
}

TEST_F(CliHistory, TwoMeasurementsOfTwoDevicesRecordIntoOneDatabaseAtOnce)
{
    const TSnmpdAgent other;
    other.SetCounterCacheSeconds(0);
    std::vector<std::string> second = Argv({"watch", "--interval", "1", "--count", "6", "--record"});
    second[6] = std::to_string(other.Port());   // after --port
    // Both processes are started before either is waited for, so they write to the one database in
    // FData at the same time.
    TestSupport::TChildProcess a(Argv({"watch", "--interval", "1", "--count", "6", "--record"}));
    TestSupport::TChildProcess b(second);
    ASSERT_EQ(a.Wait(30s), 0) << a.Output();
    ASSERT_EQ(b.Wait(30s), 0) << b.Output();
    // Recording failures are reported in messages containing this word, so its absence means
    // neither run reported one.
    EXPECT_EQ(a.Output().find("Aufzeichnung"), std::string::npos) << a.Output();
    EXPECT_EQ(b.Output().find("Aufzeichnung"), std::string::npos) << b.Output();
    // Six cycles are expected to leave five samples for lo on each device.
    EXPECT_EQ(Recorded({"--interface", "lo"}).begin()->second.size(), 5u);
    std::vector<std::string> history = Argv({"history", "--json", "--interface", "lo"});
    history[6] = std::to_string(other.Port());
    EXPECT_EQ(JsonLines(RunProcess(history).Stdout).size(), 5u);
}

TEST_F(CliHistory, UnknownDevicesAndBadTimesAreSaidSo)
{
    const TProcessResult unknown = Run({"history"});
    EXPECT_EQ(unknown.ExitCode, 1);
    // The data folder is new, so no device has been recorded yet. That case exits with 1, while
    // bad arguments exit with 2.
    EXPECT_EQ(unknown.Stderr, "Keine Aufzeichnung von 127.0.0.1:" + std::to_string(FAgent->Port()) + "\n");
    struct Case { std::vector<std::string> Args; const char* Message; };
    // "2026-02-30" is not a real date even though its form is valid. A --from later than --to is
    // refused, and --json and --csv cannot be combined.
    const Case cases[] = {
        {{"--from", "gestern"}, "Ungültige Zeit für --from: \"gestern\""},
        {{"--from", "2026-02-30T00:00:00"}, "Ungültige Zeit für --from"},
        {{"--to", "-5w"}, "Ungültige Zeit für --to"},
        {{"--from", "-1h", "--to", "-2h"}, "--from muss vor --to liegen"},
        {{"--json", "--csv"}, "--json und --csv schließen einander aus"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"history"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TProcessResult result = Run(args);
        EXPECT_EQ(result.ExitCode, 2) << c.Message;
        // The message only has to appear somewhere in stderr, so the program may add more text
        // around it.
        EXPECT_NE(result.Stderr.find(c.Message), std::string::npos) << result.Stderr;
    }
}
