#include "tests/exporter/promtool.h"

#include "tests/support/process.h"

#include <filesystem>

namespace ExporterTest {

std::string RunPromtoolCheckMetrics(const std::string& AText)
{
    if (!std::filesystem::exists("/usr/bin/promtool"))
        return "promtool is not installed (scripts/install-deps.sh installs prometheus)";
    const TestSupport::TTempDir dir;
    TestSupport::WriteTextFile(dir.File("metrics.txt"), AText);
    // promtool reads the metrics from standard input.
    const auto result = TestSupport::RunProcess({"sh", "-c", "exec promtool check metrics < \"$0\"", dir.File("metrics.txt")});
    return result.ExitCode == 0 ? result.Stdout + result.Stderr
                                : "exit " + std::to_string(result.ExitCode) + ": " + result.Stdout + result.Stderr;
}

} // namespace ExporterTest
