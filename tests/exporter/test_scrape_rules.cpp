// When a scrape reads the descriptive columns again, how long it may take, and the command line.
#include "exporter/command_line.h"
#include "exporter/device_state.h"
#include "exporter/exporter_service.h"

#include <gtest/gtest.h>

using namespace Exporter;
using namespace std::chrono_literals;

namespace {

struct TRefreshCase {
    const char* Why;
    bool Loaded;
    std::chrono::seconds Age;
    std::optional<uint64_t> CachedIfNumber;
    std::optional<uint64_t> Uptime;
    std::optional<int64_t> IfNumber;
    bool Refresh;
};

void PrintTo(const TRefreshCase& ACase, std::ostream* AOut)
{
    *AOut << '"' << ACase.Why << '"';
}

class RefreshRule : public ::testing::TestWithParam<TRefreshCase> {};

TEST_P(RefreshRule, Decides)
{
    const TRefreshCase& c = GetParam();
    const auto now = std::chrono::steady_clock::now();
    TDeviceState state;
    if (c.Loaded)
        state.Interfaces = std::make_shared<const std::vector<TInterfaceInfo>>();
    state.ReadAt = now - c.Age;
    state.UptimeTicks = 50000;
    if (c.CachedIfNumber)
        state.IfNumber = static_cast<int64_t>(*c.CachedIfNumber);
    EXPECT_EQ(NeedsRefresh(state, {c.Uptime, c.IfNumber}, now, 300s), c.Refresh) << c.Why;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefreshRule, ::testing::Values(
    TRefreshCase{"never read", false, 0s, std::nullopt, 50100, 4, true},
    TRefreshCase{"fresh, same device", true, 10s, 4, 50100, 4, false},
    TRefreshCase{"same uptime (agent answers from its cache)", true, 10s, 4, 50000, 4, false},
    TRefreshCase{"cache time over", true, 300s, 4, 50100, 4, true},
    TRefreshCase{"sysUpTime went back: restarted", true, 10s, 4, 120, 4, true},
    TRefreshCase{"one interface more", true, 10s, 4, 50100, 5, true},
    TRefreshCase{"one interface less", true, 10s, 4, 50100, 3, true},
    TRefreshCase{"agent delivers neither value", true, 10s, 4, std::nullopt, std::nullopt, false},
    TRefreshCase{"ifNumber unknown when the columns were read", true, 10s, std::nullopt, 50100, 9, false}));

TEST(ScrapeBudget, FollowsPrometheusTimeoutLessAMargin)
{
    const std::vector<std::pair<std::string, std::chrono::milliseconds>> cases = {
        {"10", 9500ms}, {"2", 1800ms}, {"0.5", 450ms}, {"1e3", 299500ms},
        // Without a usable header, the default of ten seconds.
        {"", 9500ms}, {"abc", 9500ms}, {"-1", 9500ms}, {"0", 9500ms}, {"5s", 9500ms}};
    for (const auto& [header, budget] : cases)
        EXPECT_EQ(ScrapeBudget(header), budget) << '"' << header << '"';
}

TEST(CommandLine, ListensOnLoopbackUnlessTold)
{
    const TCommandLine plain = ParseCommandLine({"--config", "/etc/tarnwell/tarnwell-exporter.yml"});
    EXPECT_EQ(plain.ConfigPath, "/etc/tarnwell/tarnwell-exporter.yml");
    EXPECT_EQ(HostPortText(plain.Listen), "127.0.0.1:9117");
    EXPECT_EQ(HostPortText(ParseCommandLine({"--config=x.yml", "--listen", "0.0.0.0:9200"}).Listen), "0.0.0.0:9200");
    EXPECT_EQ(HostPortText(ParseCommandLine({"--listen=[::1]:9117", "--config", "x.yml"}).Listen), "[::1]:9117");
    EXPECT_EQ(plain.LogLevel, TLogLevel::Info);
    EXPECT_EQ(plain.LogFormat, TLogFormat::Logfmt);
    const TCommandLine logged = ParseCommandLine({"--config", "x.yml", "--log.level", "debug", "--log.format=json"});
    EXPECT_EQ(logged.LogLevel, TLogLevel::Debug);
    EXPECT_EQ(logged.LogFormat, TLogFormat::Json);
    EXPECT_TRUE(ParseCommandLine({"--help"}).ShowHelp);
    EXPECT_TRUE(ParseCommandLine({"--version"}).ShowVersion);
}

TEST(CommandLine, Mistakes)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "--config fehlt"},
        {{"--listen", "127.0.0.1:9117"}, "--config fehlt"},
        {{"--config"}, "Option --config braucht einen Wert"},
        {{"--config", "x.yml", "--port", "1"}, "Unbekanntes Argument: --port"},
        {{"--config", "x.yml", "--listen", "localhost:9117"},
         "--listen braucht eine IP-Adresse und einen Port, etwa 127.0.0.1:9117 oder [::1]:9117, nicht \"localhost:9117\""},
        {{"--config", "x.yml", "--listen", "127.0.0.1"},
         "--listen braucht eine IP-Adresse und einen Port, etwa 127.0.0.1:9117 oder [::1]:9117, nicht \"127.0.0.1\""},
        {{"--config", "x.yml", "--log.level", "warning"},
         "--log.level \"warning\" ist unbekannt (erlaubt: debug, info, warn, error)"},
        {{"--config", "x.yml", "--log.format=text"}, "--log.format \"text\" ist unbekannt (erlaubt: logfmt, json)"},
    };
    for (const auto& [args, message] : cases) {
        try {
            ParseCommandLine(args);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const Util::EUsageError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

} // namespace
