// The sample files in resources/exporter are what the README tells operators to start from:
// the exporter must load its sample, promtool must accept the Prometheus one and pass the
// tests of the alerting rules, and the rules and the Grafana dashboard may only ask for
// metrics and labels the exporter serves.
#include "exporter/device_metrics.h"
#include "exporter/exporter_config.h"
#include "tests/exporter/exporter_process.h"
#include "tests/exporter/promql_names.h"
#include "tests/exporter/promtool.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <fstream>
#include <regex>
#include <sstream>

using ExporterTest::HasPromtool;
using ExporterTest::NoPromtool;
using ExporterTest::PromqlNames;
using ExporterTest::RunPromtool;
using ExporterTest::TPromqlNames;

namespace {

const std::string kSamples = std::string(TARNWELL_SOURCE_DIR) + "/resources/exporter/";

// The secret files the sample names.
void WriteSampleSecrets(const std::string& AFolder)
{
    ExporterTest::WriteSecretFiles(AFolder, {{"lab.community", "public"},
                                             {"core.auth", "Core-Auth-1"},
                                             {"core.priv", "Core-Priv-2"}});
}

// The families /snmp answers, as device_metrics.cpp names them.
const std::set<std::string> kServedMetrics = {
    "tarnwell_device_up", "tarnwell_device_uptime_seconds", "tarnwell_scrape_duration_seconds",
    "tarnwell_scrape_requests", "tarnwell_if_in_octets_total", "tarnwell_if_out_octets_total",
    "tarnwell_if_in_errors_total", "tarnwell_if_out_errors_total", "tarnwell_if_oper_status",
    "tarnwell_if_speed_bytes_per_second", "tarnwell_if_admin_status", "tarnwell_if_type",
    "tarnwell_if_in_discards_total", "tarnwell_if_out_discards_total", "tarnwell_if_in_unicast_packets_total",
    "tarnwell_if_out_unicast_packets_total", "tarnwell_if_in_multicast_packets_total",
    "tarnwell_if_out_multicast_packets_total", "tarnwell_if_in_broadcast_packets_total",
    "tarnwell_if_out_broadcast_packets_total"};
// The interface labels, and the target labels Prometheus adds (instance: the device).
const std::set<std::string> kSeriesLabels = {"if_index", "if_name", "if_descr", "if_alias", "job", "instance"};
// Grafana's own variables that queries may use.
const std::set<std::string> kGrafanaVariables = {"__rate_interval", "__interval", "__range"};

// The names of ANames that AKnown lacks, each followed by a space.
std::string Unknown(const std::set<std::string>& AKnown, const std::set<std::string>& ANames)
{
    std::string unknown;
    for (const std::string& name : ANames) {
        if (!AKnown.contains(name))
            unknown += name + " ";
    }
    return unknown;
}

// Every expression names at least one served metric and only served metrics, and only labels
// the series have.
void ExpectServedNames(const std::string& AExpr, const TPromqlNames& ANames)
{
    EXPECT_FALSE(ANames.Metrics.empty()) << AExpr;
    EXPECT_EQ(Unknown(kServedMetrics, ANames.Metrics), "") << "metrics not served, in " << AExpr;
    EXPECT_EQ(Unknown(kSeriesLabels, ANames.Labels), "") << "labels the series lack, in " << AExpr;
}

TEST(SampleFiles, ExporterConfigurationLoadsWithCredentialsFromSystemd)
{
    const TestSupport::TTempDir credentials;
    WriteSampleSecrets(credentials.Path());
    const TScopedEnv systemd("CREDENTIALS_DIRECTORY", credentials.Path());
    const Exporter::TExporterConfig config = Exporter::LoadConfig(kSamples + "tarnwell-exporter.yml");
    EXPECT_TRUE(config.Warnings.empty());
    EXPECT_EQ(config.MaxConcurrentScrapes, 1024);
    EXPECT_EQ(config.Auths.at("lab_v2").Settings.Community, "public");
    EXPECT_EQ(config.Auths.at("core_v3").Settings.PrivPassword, "Core-Priv-2");
    EXPECT_TRUE(config.Auths.at("lab_v2").AllowNonIncreasingOids);
    EXPECT_TRUE(config.AllowedTargets.AdmitAsWritten("core1.example.net").Host.has_value());
}

// The profile example is commented out; taken in, it must load and do what its comments say.
TEST(SampleFiles, ProfileExampleLoadsWhenTakenIn)
{
    std::string text = TestSupport::ReadTextFile(kSamples + "tarnwell-exporter.yml");
    const size_t example = text.find("\n#profiles:\n");
    ASSERT_NE(example, std::string::npos);
    for (size_t line = example + 1; line < text.size() && text[line] == '#';) {
        text.erase(line, 1);
        const size_t end = text.find('\n', line);
        line = end == std::string::npos ? text.size() : end + 1;
    }
    const TestSupport::TTempDir credentials;
    WriteSampleSecrets(credentials.Path());
    const Exporter::TExporterConfig config = Exporter::ParseConfig(text, "tarnwell-exporter.yml", credentials.Path());
    const Exporter::TProfile& profile = config.Profiles.at("default");
    EXPECT_EQ(profile.Columns, Exporter::ColumnOctets | Exporter::ColumnErrors | Exporter::ColumnDiscards |
                                   Exporter::ColumnStatus);
    Exporter::TInterfaceInfo port;
    port.Name = "Gi0/1";
    port.Alias = "uplink";
    port.IfType = 6;
    port.AdminStatus = 1;
    EXPECT_TRUE(profile.Interfaces.Admits(port));
    port.Name = "Gi0/1.100";
    EXPECT_FALSE(profile.Interfaces.Admits(port));
}

TEST(SampleFiles, PromtoolAcceptsThePrometheusConfiguration)
{
    if (!HasPromtool())
        GTEST_SKIP() << NoPromtool;
    EXPECT_EQ(RunPromtool({"check", "config", kSamples + "prometheus.yml"}), "");
}

TEST(SampleFiles, PromtoolChecksTheAlertingRulesAndPassesTheirTests)
{
    if (!HasPromtool())
        GTEST_SKIP() << NoPromtool;
    EXPECT_EQ(RunPromtool({"check", "rules", kSamples + "tarnwell-alerts.yml"}), "");
    EXPECT_EQ(RunPromtool({"test", "rules", kSamples + "tarnwell-alerts.test.yml"}), "");
}

TEST(SampleFiles, AlertingRulesAndTheirTestSeriesUseServedNames)
{
    size_t rules = 0;
    for (const YAML::Node& group : YAML::LoadFile(kSamples + "tarnwell-alerts.yml")["groups"]) {
        for (const YAML::Node& rule : group["rules"]) {
            const auto expr = rule["expr"].as<std::string>();
            ExpectServedNames(expr, PromqlNames(expr));
            ++rules;
        }
    }
    EXPECT_GT(rules, 0u);
    for (const YAML::Node& test : YAML::LoadFile(kSamples + "tarnwell-alerts.test.yml")["tests"]) {
        for (const YAML::Node& input : test["input_series"]) {
            const auto series = input["series"].as<std::string>();
            ExpectServedNames(series, PromqlNames(series));
        }
    }
}

// The queries of the dashboard's panels and variables; a variable's label_values(SELECTOR,
// LABEL) counts as the selector, its label is checked with those of the selector.
std::vector<std::pair<std::string, TPromqlNames>> DashboardQueries(const nlohmann::json& ADashboard)
{
    std::vector<std::pair<std::string, TPromqlNames>> queries;
    for (const nlohmann::json& panel : ADashboard.at("panels")) {
        for (const nlohmann::json& target : panel.value("targets", nlohmann::json::array())) {
            const auto expr = target.at("expr").get<std::string>();
            queries.emplace_back(expr, PromqlNames(expr));
        }
    }
    const std::regex labelValues(R"(label_values\((.+),\s*(\w+)\))");
    for (const nlohmann::json& variable : ADashboard.at("templating").at("list")) {
        if (variable.at("type") != "query")
            continue;
        const auto query = variable.at("query").get<std::string>();
        std::smatch match;
        EXPECT_TRUE(std::regex_match(query, match, labelValues)) << query;
        TPromqlNames names = PromqlNames(match[1]);
        names.Labels.insert(match[2]);
        queries.emplace_back(match[1], names);
    }
    return queries;
}

nlohmann::json LoadDashboard()
{
    std::ifstream file(kSamples + "tarnwell-dashboard.json");
    return nlohmann::json::parse(file);
}

TEST(SampleFiles, DashboardAsksForServedNamesThroughItsOwnVariables)
{
    const nlohmann::json dashboard = LoadDashboard();
    std::set<std::string> variables = kGrafanaVariables;
    for (const nlohmann::json& variable : dashboard.at("templating").at("list"))
        variables.insert(variable.at("name").get<std::string>());
    EXPECT_TRUE(variables.contains("instance") && variables.contains("if_name"));

    const nlohmann::json datasource = {{"type", "prometheus"}, {"uid", "${datasource}"}};
    for (const nlohmann::json& panel : dashboard.at("panels")) {
        EXPECT_EQ(panel.at("datasource"), datasource) << panel.at("title");
        for (const nlohmann::json& target : panel.at("targets"))
            EXPECT_EQ(target.at("datasource"), datasource) << panel.at("title");
    }
    const auto queries = DashboardQueries(dashboard);
    EXPECT_GE(queries.size(), dashboard.at("panels").size());
    for (const auto& [expr, names] : queries) {
        ExpectServedNames(expr, names);
        EXPECT_EQ(Unknown(variables, names.Variables), "") << "variables not defined, in " << expr;
    }
}

// promtool checks the dashboard's queries as recording rules, with values in place of the
// variables: an interval for Grafana's (they start with "__"), a regular expression for the
// dashboard's.
TEST(SampleFiles, DashboardQueriesAreValidPromql)
{
    if (!HasPromtool())
        GTEST_SKIP() << NoPromtool;
    const std::regex grafanaVariable(R"(\$\{?__\w+\}?)");
    const std::regex dashboardVariable(R"(\$\{?\w+(:\w+)?\}?)");
    nlohmann::json rules = nlohmann::json::array();
    for (const auto& [expr, names] : DashboardQueries(LoadDashboard())) {
        const std::string concrete =
            std::regex_replace(std::regex_replace(expr, grafanaVariable, "5m"), dashboardVariable, ".*");
        rules.push_back({{"record", "dashboard:query" + std::to_string(rules.size())}, {"expr", concrete}});
    }
    // JSON is YAML, as promtool reads it.
    const TestSupport::TTempDir dir;
    TestSupport::WriteTextFile(dir.File("dashboard-rules.yml"),
                               nlohmann::json({{"groups", {{{"name", "dashboard"}, {"rules", rules}}}}}).dump());
    EXPECT_EQ(RunPromtool({"check", "rules", dir.File("dashboard-rules.yml")}), "");
}

// The list above follows the code: it holds every family a full reading gives, and no other.
TEST(SampleFiles, ServedMetricsAreTheFamiliesOfAFullReading)
{
    Exporter::TDeviceReading reading;
    reading.Up = true;
    reading.UptimeTicks = 100;
    reading.Interfaces = std::make_shared<const std::vector<Exporter::TInterfaceInfo>>(
        std::vector<Exporter::TInterfaceInfo>{{1, true, 1000000000, "eth0", "Ethernet 0", "Uplink", 6, 1}});
    reading.Read = {0};
    Snmp::TPollResult full;
    full.IfIndex = 1;
    full.Valid = full.ErrValid = full.DiscardsValid = true;
    full.UnicastValid = full.MulticastValid = full.BroadcastValid = true;
    full.OperStatus = 1;
    full.AdminStatus = 1;
    reading.Counters = {full};
    std::set<std::string> families;
    std::istringstream text(Exporter::DeviceMetricsText(reading, 0.1));
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("# TYPE "))
            families.insert(line.substr(7, line.find(' ', 7) - 7));
    }
    EXPECT_EQ(Unknown(kServedMetrics, families), "");
    EXPECT_EQ(Unknown(families, kServedMetrics), "");
}

struct TPromqlCase {
    const char* Expr;
    std::set<std::string> Metrics;
    std::set<std::string> Labels;
    std::set<std::string> Variables;
};

// The scanner the checks above stand on.
TEST(PromqlNames, ReadsMetricsLabelsAndVariables)
{
    const std::vector<TPromqlCase> cases = {
        {"tarnwell_device_up == 0", {"tarnwell_device_up"}, {}, {}},
        {R"(rate(a_total{job=~"$job", if_name="x y"}[$__rate_interval]) * 8)", {"a_total"}, {"job", "if_name"},
         {"job", "__rate_interval"}},
        {"sum by (instance) (a) / on(job, instance) group_left b offset 5m > bool 0.8", {"a", "b"},
         {"instance", "job"}, {}},
        {R"(label_replace(topk(10, a[5m:1m]) > 1e3, "direction", "in", "", "") or count(b) unless c)",
         {"a", "b", "c"}, {}, {}},
        {R"(a{instance=~"${instance:regex}"} and ignoring(if_alias) b)", {"a", "b"}, {"instance", "if_alias"},
         {"instance"}},
    };
    for (const TPromqlCase& c : cases) {
        const TPromqlNames names = PromqlNames(c.Expr);
        EXPECT_EQ(names.Metrics, c.Metrics) << c.Expr;
        EXPECT_EQ(names.Labels, c.Labels) << c.Expr;
        EXPECT_EQ(names.Variables, c.Variables) << c.Expr;
    }
}

} // namespace
