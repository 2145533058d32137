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

TEST(SampleFiles, ExporterConfigurationLoadsWithCredentialsFromSystemd)
{
    const TestSupport::TTempDir credentials;
    ExporterTest::WriteSecretFiles(credentials.Path(), {{"lab.community", "public"},
                                                        {"core.auth", "Core-Auth-1"},
                                                        {"core.priv", "Core-Priv-2"}});
    const TScopedEnv systemd("CREDENTIALS_DIRECTORY", credentials.Path());
    const Exporter::TExporterConfig config = Exporter::LoadConfig(kSamples + "tarnwell-exporter.yml");
    EXPECT_TRUE(config.Warnings.empty());
    EXPECT_EQ(config.MaxConcurrentScrapes, 16);
    EXPECT_EQ(config.Auths.at("lab_v2").Settings.Community, "public");
    EXPECT_EQ(config.Auths.at("core_v3").Settings.PrivPassword, "Core-Priv-2");
    EXPECT_TRUE(config.AllowedTargets.Admit("core1.example.net").has_value());
}

TEST(SampleFiles, PromtoolAcceptsThePrometheusConfiguration)
{
    if (!std::filesystem::exists("/usr/bin/promtool"))
        GTEST_SKIP() << "promtool is not installed (scripts/install-deps.sh installs prometheus)";
    const auto result = TestSupport::RunProcess({"promtool", "check", "config", kSamples + "prometheus.yml"});
    EXPECT_EQ(result.ExitCode, 0) << result.Stdout << result.Stderr;
}

} // namespace
