// tarnwell-cli discover and watch as a user runs them against a real agent.
#include "tests/monitor/reference_interfaces.h"
#include "tests/support/built_programs.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace MonitorTest;
using TestSupport::RunProcess;
using TestSupport::TProcessResult;
using TestSupport::TSnmpdAgent;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

// std::getline yields no empty last piece after a final separator, and a "\r" before a '\n' stays
// in the line, which the CSV check relies on.
std::vector<std::string> Lines(const std::string& AText, char ASeparator = '\n')
{
    std::vector<std::string> lines;
    std::istringstream stream(AText);
    std::string line;
    while (std::getline(stream, line, ASeparator))
        lines.push_back(line);
    return lines;
}

// All tests share one agent started for the suite, so each test only runs the CLI against it.
class CliMonitor : public ::testing::Test {
protected:
    // Counters read at every request: these tests count on a sample every cycle.
    static void SetUpTestSuite()
    {
        // Besides the default community, the agent grants the "sysonly" community only the system
        // subtree, which the failure test uses to get a device without visible interfaces.
        FAgent = new TSnmpdAgent("rocommunity sysonly 127.0.0.1 -V sysonly\nview sysonly included .1.3.6.1.2.1.1\n");
        FAgent->SetCounterCacheSeconds(0);
    }
    static void TearDownTestSuite()
    {
        delete FAgent;
        FAgent = nullptr;
    }
    // tarnwell-cli with the connection options of the agent, optionally behind a command
    // such as `timeout`.
    static TProcessResult Run(std::vector<std::string> AArgs, std::vector<std::string> APrefix = {})
    {
        std::vector<std::string> argv = std::move(APrefix);
        argv.insert(argv.end(), {TestSupport::CliProgram(), "--host", TSnmpdAgent::Host, "--port",
                                 std::to_string(FAgent->Port())});
        argv.insert(argv.end(), AArgs.begin(), AArgs.end());
        return RunProcess(argv);
    }
    static TSnmpdAgent* FAgent;
};

TSnmpdAgent* CliMonitor::FAgent = nullptr;

} // namespace

TEST_F(CliMonitor, DiscoverJsonAgreesWithSnmpbulkwalk)
{
    // The JSON output must be a single line, and its interfaces must equal what snmpbulkwalk reads
    // directly on this host (empty prefix).
    const auto result = Run({"discover", "--json"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    const auto lines = Lines(result.Stdout);
    ASSERT_EQ(lines.size(), 1u);
    const auto json = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(json.at("device").at("sysName"), "tarnwell-test");
    EXPECT_TRUE(json.at("device").at("uptimeTicks").is_number_unsigned());
    EXPECT_FALSE(json.at("device").at("sysDescr").get<std::string>().empty());
    EXPECT_EQ(FromDiscoverJson(json), ReferenceInterfaces({}, FAgent->Target()));
}

TEST_F(CliMonitor, DiscoverTextShowsTheDeviceLineAndTheGridColumns)
{
    const auto result = Run({"discover"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    const auto lines = Lines(result.Stdout);
    const auto reference = ReferenceInterfaces({}, FAgent->Target());
    // The output has the device line, the header, one row per interface and the summary line,
    // hence three more lines than interfaces.
    ASSERT_EQ(lines.size(), reference.size() + 3);
    // The uptime pattern only matches while the agent has been up for less than a minute.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Gerät: tarnwell-test   \\|   Uptime: 0 Tage 00:00:\\d\\d   \\|   .+")))
        << lines[0];
    EXPECT_EQ(lines[1], "Idx\tName\tBeschreibung\tIP-Adressen\tStatus\tSpeed\tZähler");
    EXPECT_EQ(lines[2], "1\tlo\t\t127.0.0.1/8, ::1/128\tup\t10 Mbit/s\t64 bit");
    EXPECT_EQ(lines.back(), std::to_string(reference.size()) + " Interfaces gefunden.");
}

TEST_F(CliMonitor, WatchJsonGivesOneObjectPerCycle)
{
    const auto result = Run({"watch", "--interval", "1", "--count", "3", "--json"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    const auto lines = Lines(result.Stdout);
    // --count 3 must give exactly three JSON lines, one per cycle.
    ASSERT_EQ(lines.size(), 3u) << result.Stdout;
    const size_t interfaces = ReferenceInterfaces({}, FAgent->Target()).size();
    for (size_t cycle = 0; cycle < lines.size(); ++cycle) {
        const auto json = nlohmann::json::parse(lines[cycle]);
        EXPECT_TRUE(std::regex_match(json.at("time").get<std::string>(),
                                     std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d")));
        EXPECT_EQ(json.at("error"), "");
        ASSERT_EQ(json.at("interfaces").size(), interfaces);
        const auto& lo = json.at("interfaces").at(0);
        EXPECT_EQ(lo.at("ifIndex"), 1);
        EXPECT_EQ(lo.at("valid"), true);
        EXPECT_EQ(lo.at("operStatus"), 1);
        // The sample count rises by one per cycle, 0, 1, 2, because the first cycle only takes the
        // reference.
        EXPECT_EQ(lo.at("samples"), cycle) << "the first cycle only takes the reference";
        EXPECT_GE(lo.at("inBps").get<double>(), 0.0);
        // 10e6 is lo's 10'000'000 bit/s, so for example 500'000 bit/s must give 5 %.
        EXPECT_DOUBLE_EQ(lo.at("inPct").get<double>(), lo.at("inBps").get<double>() / 10e6 * 100) << "lo: 10 Mbit/s";
        for (const char* key : {"outBps", "outPct", "inErrDelta", "outErrDelta"})
            EXPECT_TRUE(lo.contains(key)) << key;
    }
}

TEST_F(CliMonitor, WatchTextPrintsTheStatusLineOfEveryCycle)
{
    const auto result = Run({"watch", "--interval=1", "--count=2"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    const auto lines = Lines(result.Stdout);
    // The start line plus one status line per cycle; only the second cycle has a rate, so only it
    // shows the highest utilisation.
    ASSERT_EQ(lines.size(), 3u) << result.Stdout;
    EXPECT_EQ(lines[0], "Messung läuft (alle 1 s) - erster Wert nach dem zweiten Abfragezyklus ...");
    const std::string count = std::to_string(ReferenceInterfaces({}, FAgent->Target()).size());
    const std::string read = "Letzte Abfrage: \\d\\d:\\d\\d:\\d\\d   \\|   " + count + "/" + count +
                             " Interfaces gelesen, \\d+ up";
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(read))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(read + "   \\|   höchste Auslastung: .+ \\(\\d+\\.\\d %\\)")))
        << lines[2];
}

TEST_F(CliMonitor, SignalsEndTheMeasurementAndTheHistoryIsExported)
{
    struct Case { const char* Signal; std::vector<std::string> Options; char Separator; };
    const Case cases[] = {
        {"INT", {}, ';'},
        {"TERM", {"--csv-separator", "tab"}, '\t'},
    };
    for (const Case& c : cases) {
        TestSupport::TTempDir dir;
        const std::string file = dir.File("verlauf.csv");
        std::vector<std::string> args = {"watch", "--interval", "1", "--csv", file};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        // Three cycles at 0, 1 and 2 s, then the signal: two samples per interface.
        const auto result = Run(args, {"timeout", "--preserve-status", "-k", "20", "-s", c.Signal, "2.5"});
        EXPECT_EQ(result.ExitCode, 0) << c.Signal << ": " << result.Stderr;
        const auto lines = Lines(result.Stdout);
        // The start line, three status lines and the export line.
        ASSERT_EQ(lines.size(), 5u) << result.Stdout;
        EXPECT_EQ(lines.back(), "Exportiert: " + file);

        const std::string csv = TestSupport::ReadTextFile(file);
        ASSERT_TRUE(csv.starts_with(kBom + "Zeit" + c.Separator + "IfIndex" + c.Separator)) << c.Signal;
        // One header row plus two samples for each interface, since the first of the three cycles
        // only takes the reference.
        const auto rows = Lines(csv.substr(kBom.size()), '\n');
        const size_t interfaces = ReferenceInterfaces({}, FAgent->Target()).size();
        ASSERT_EQ(rows.size(), 1 + 2 * interfaces) << c.Signal;
        for (const std::string& row : rows) {
            // Rows are split on '\n' only, so the trailing "\r" shows that the file uses CRLF line
            // ends.
            EXPECT_TRUE(row.ends_with("\r")) << row;
            // Nine separators means ten fields in each row, header included; the quoted name "lo"
            // contains no separator.
            EXPECT_EQ(std::count(row.begin(), row.end(), c.Separator), 9) << row;
        }
        EXPECT_TRUE(std::regex_search(rows[1], std::regex(std::string("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d") +
                                                          c.Separator + "1" + c.Separator + "\"lo\"")))
            << rows[1];
    }
}

TEST_F(CliMonitor, FailuresGiveTheMessageAndExitWith1)
{
    struct Case { std::vector<std::string> Args; std::string Message; };
    // A free port has no agent behind it, so the request times out; a 200 ms timeout with no
    // retries keeps the case short.
    const std::string silentPort = std::to_string(TestSupport::FreeUdpPort());
    const Case cases[] = {
        {{"--community", "sysonly", "discover"}, "Das Gerät liefert keine Interfaces (ifTable leer oder nicht freigegeben).\n"},
        {{"--community", "sysonly", "watch", "--count", "1"},
         "Das Gerät liefert keine Interfaces (ifTable leer oder nicht freigegeben).\n"},
        {{"--port", silentPort, "--timeout", "200", "--retries", "0", "watch"},
         "Zeitüberschreitung: keine Antwort von 127.0.0.1:" + silentPort + " (Host, Community und SNMP-Version prüfen)\n"},
        // An unusable CSV target is refused before anything is measured.
        {{"watch", "--count", "3", "--csv", "/nonexistent/verlauf.csv"},
         "Die Datei \"/nonexistent/verlauf.csv\" konnte nicht geschrieben werden: Ordner nicht gefunden\n"},
    };
    for (const Case& c : cases) {
        const auto result = Run(c.Args);
        EXPECT_EQ(result.ExitCode, 1) << c.Message;
        EXPECT_EQ(result.Stderr, c.Message);
        // None of the failures may print a status line, which means they stop before any cycle
        // output.
        EXPECT_EQ(result.Stdout.find("Letzte Abfrage"), std::string::npos) << c.Message;
    }
}

TEST_F(CliMonitor, BadOptionsPrintTheUsageAndExitWith2)
{
    struct Case { std::vector<std::string> Args; const char* Message; };
    const Case cases[] = {
        {{"discover", "--colour"}, "Unbekannte Option: --colour"},
        {{"discover", "extra"}, "Befehl discover erwartet kein Argument \"extra\""},
        {{"discover", "--json=1"}, "Unbekannte Option: --json"},
        {{"watch", "--interval", "0"}, "Ungültiger Wert für --interval: \"0\" (erlaubt 1 bis 60)"},
        {{"watch", "--interval", "61"}, "Ungültiger Wert für --interval: \"61\" (erlaubt 1 bis 60)"},
        {{"watch", "--count", "x"}, "Ungültiger Wert für --count: \"x\""},
        {{"watch", "--csv"}, "Option --csv braucht einen Wert"},
        {{"watch", "--csv", "f", "--csv-separator", "pipe"},
         "--csv-separator \"pipe\" ist unbekannt (erlaubt: semicolon, comma, tab)"},
        {{"watch", "--csv-separator", "tab"}, "--csv-separator gilt nur zusammen mit --csv"},
    };
    for (const Case& c : cases) {
        const auto result = Run(c.Args);
        EXPECT_EQ(result.ExitCode, 2) << c.Message;
        EXPECT_NE(result.Stderr.find(c.Message), std::string::npos) << result.Stderr;
        // Every bad option must also print the usage text, recognised here by its watch line.
        EXPECT_NE(result.Stderr.find("watch [--interval S (5)]"), std::string::npos) << "usage shown";
        EXPECT_TRUE(result.Stdout.empty());
    }
    // Runs without Run so that no --host is passed at all.
    const auto noHost = RunProcess({TestSupport::CliProgram(), "discover"});
    EXPECT_EQ(noHost.ExitCode, 2);
    EXPECT_NE(noHost.Stderr.find("--host fehlt"), std::string::npos);
}
