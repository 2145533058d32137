/*
 * Runs Prometheus's promtool as a child process and turns its result into text a test can expect
 * to be empty. On failure the text carries the exit code and the output.
 */
#include "tests/exporter/promtool.h"

#include "tests/support/process.h"

#include <filesystem>

namespace ExporterTest {

namespace {

std::string Findings(const TestSupport::TProcessResult& AResult)
{
    return AResult.ExitCode == 0 ? AResult.Stdout + AResult.Stderr
                                 : "exit " + std::to_string(AResult.ExitCode) + ": " + AResult.Stdout + AResult.Stderr;
}

} // namespace

bool HasPromtool()
{
    return std::filesystem::exists("/usr/bin/promtool");
}

std::string RunPromtool(const std::vector<std::string>& AArgs)
{
    std::vector<std::string> argv = {"promtool"};
    argv.insert(argv.end(), AArgs.begin(), AArgs.end());
    const auto result = TestSupport::RunProcess(argv);
    // On success the output is dropped. Check metrics below keeps output even at exit 0, so any
    // findings it prints still count.
    return result.ExitCode == 0 ? "" : Findings(result);
}

std::string RunPromtoolCheckMetrics(const std::string& AText)
{
    if (!HasPromtool())
        return NoPromtool;
    const TestSupport::TTempDir dir;
    TestSupport::WriteTextFile(dir.File("metrics.txt"), AText);
    // promtool reads the metrics from standard input.
    return Findings(TestSupport::RunProcess({"sh", "-c", "exec promtool check metrics < \"$0\"", dir.File("metrics.txt")}));
}

} // namespace ExporterTest
