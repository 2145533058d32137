// The sample files in resources/exporter are what the README tells operators to start from:
// the exporter must load its sample, and promtool must accept the Prometheus one.
#include "exporter/exporter_config.h"
#include "tests/exporter/exporter_process.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kSamples = std::string(TARNWELL_SOURCE_DIR) + "/resources/exporter/";

// The secret files the sample names.
void WriteSampleSecrets(const std::string& AFolder)
{
    ExporterTest::WriteSecretFiles(AFolder, {{"lab.community", "public"},
                                             {"core.auth", "Core-Auth-1"},
                                             {"core.priv", "Core-Priv-2"}});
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
    EXPECT_TRUE(config.AllowedTargets.Admit("core1.example.net").has_value());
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
    if (!std::filesystem::exists("/usr/bin/promtool"))
        GTEST_SKIP() << "promtool is not installed (scripts/install-deps.sh installs prometheus)";
    const auto result = TestSupport::RunProcess({"promtool", "check", "config", kSamples + "prometheus.yml"});
    EXPECT_EQ(result.ExitCode, 0) << result.Stdout << result.Stderr;
}

} // namespace
