// The program's start: usage, and a configuration it cannot use ends it with a German message
// that names the file and the line, as the one line of the log.
#include "tests/exporter/exporter_process.h"
#include "tests/exporter/log_records.h"
#include "tests/support/built_programs.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/stat.h>

using ExporterTest::ParseJsonLines;
using ExporterTest::ParseLogfmt;
using ExporterTest::TLogRecord;
using TestSupport::RunProcess;
using TestSupport::TChildProcess;
using TestSupport::TTempDir;

namespace {

// One configuration the program must refuse at start: the YAML written to the file, the exit code
// expected, and how the single log message goes on after the file's full path.
struct TStartCase {
    const char* Yaml;
    int ExitCode;
    const char* Message;   // how the message of the one log line goes on after the configuration's path
};

// Lets gtest name a failing case by its expected message instead of printing the struct's bytes;
// gtest finds it by argument-dependent lookup in this namespace.
void PrintTo(const TStartCase& ACase, std::ostream* AOut)
{
    *AOut << '"' << ACase.Message << '"';
}

class ProgramStart : public ::testing::TestWithParam<TStartCase> {};

TEST_P(ProgramStart, EndsWithMessageNamingFileAndLine)
{
    const TTempDir dir;
    ExporterTest::WriteSecretFiles(dir.Path(), {{"lab.community", "public"}});
    const std::string file = dir.File("tarnwell-exporter.yml");
    TestSupport::WriteTextFile(file, GetParam().Yaml);
    // RunProcess returns once the program has ended, so its exit code and the whole of stderr are
    // at hand. That stderr must hold exactly one logfmt record, whose message starts with the path
    // and the tail, e.g. "<dir>/tarnwell-exporter.yml, Zeile 4: Zugang lab: unbekannter Schlüssel
    // \"user\"".
    const auto result = RunProcess({TestSupport::ExporterProgram(), "--config", file, "--listen", "127.0.0.1:1"});
    EXPECT_EQ(result.ExitCode, GetParam().ExitCode);
    const std::vector<TLogRecord> log = ParseLogfmt(result.Stderr);
    ASSERT_EQ(log.size(), 1u) << result.Stderr;
    EXPECT_EQ(log[0].at("level"), "error");
    EXPECT_TRUE(log[0].at("msg").starts_with(file + GetParam().Message)) << result.Stderr;
}

INSTANTIATE_TEST_SUITE_P(Configurations, ProgramStart, ::testing::Values(
    TStartCase{"allowed_targets: [\"127.0.0.0/8\"\nauths: {}\n", 1,
               ", Zeile 2: ungültiges YAML ("},
    TStartCase{"auths:\n  lab:\n    version: 2c\n    user: x\n    community_file: lab.community\n", 1,
               ", Zeile 4: Zugang lab: unbekannter Schlüssel \"user\""},
    TStartCase{"allowed_targets: [\"127.0.0.0/33\"]\n", 1,
               ", Zeile 1: allowed_targets: \"127.0.0.0/33\": Präfixlänge muss zwischen 0 und 32 liegen"}));

// Name becomes the test's name through the generator lambda at the end of the instantiation.
// Prepare builds or picks the path given to the program, and Reason is the exact end of the
// message.
struct TUnreadableCase {
    const char* Name;
    std::function<std::string(const TTempDir&)> Prepare;   // the path given to --config
    const char* Reason;
};

void PrintTo(const TUnreadableCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class UnreadableConfiguration : public ::testing::TestWithParam<TUnreadableCase> {};

// Only a regular file of sensible size is read: a FIFO would hold the start for ever and a
// device such as /dev/zero would never end. The program ends at once with the reason; the
// bound only keeps a hanging program from holding up the suite.
TEST_P(UnreadableConfiguration, IsRefusedAtOnceWithTheReason)
{
    const TTempDir dir;
    const std::string path = GetParam().Prepare(dir);
    TChildProcess program({TestSupport::ExporterProgram(), "--config", path, "--listen", "127.0.0.1:1"});
    // Wait returns no value if the program still runs after 10 s; that alone fails the case,
    // instead of hanging the suite.
    const std::optional<int> exitCode = program.Wait(std::chrono::seconds(10));
    ASSERT_TRUE(exitCode.has_value()) << "still running after 10 s";
    EXPECT_EQ(*exitCode, 1);
    const std::vector<TLogRecord> log = ParseLogfmt(program.Output());
    ASSERT_EQ(log.size(), 1u) << program.Output();
    EXPECT_EQ(log[0].at("level"), "error");
    // Unlike the YAML cases, the whole message is compared here, and it carries no file line:
    // "Konfigurationsdatei <path> kann nicht gelesen werden: <Reason>".
    EXPECT_EQ(log[0].at("msg"),
              "Konfigurationsdatei " + path + " kann nicht gelesen werden: " + GetParam().Reason);
}

INSTANTIATE_TEST_SUITE_P(Paths, UnreadableConfiguration, ::testing::Values(
    TUnreadableCase{"Fifo",
                    [](const TTempDir& ADir) {
                        const std::string path = ADir.File("tarnwell-exporter.yml");
                        // A failed mkfifo is recorded, but the path is still returned and the
                        // program is started on it.
                        if (::mkfifo(path.c_str(), 0600) != 0)
                            ADD_FAILURE() << "mkfifo " << path;
                        return path;
                    },
                    "keine normale Datei"},
    TUnreadableCase{"Device", [](const TTempDir&) { return std::string("/dev/zero"); }, "keine normale Datei"},
    TUnreadableCase{"Folder", [](const TTempDir& ADir) { return ADir.Path(); }, "keine normale Datei"},
    TUnreadableCase{"TooLarge",
                    [](const TTempDir& ADir) {
                        // A YAML comment: nothing but its size is wrong with it.
                        const std::string path = ADir.File("tarnwell-exporter.yml");
                        // The file is one "#", 1048576 'x' and a newline: 1048578 bytes, just over
                        // 1 MiB, with nothing else wrong.
                        TestSupport::WriteTextFile(path, "#" + std::string(1024 * 1024, 'x') + "\n");
                        return path;
                    },
                    "größer als 1 MiB"},
    TUnreadableCase{"Missing", [](const TTempDir& ADir) { return ADir.File("missing.yml"); }, "Datei nicht gefunden"}),
    [](const ::testing::TestParamInfo<TUnreadableCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(ProgramStart, MissingSecretFileIsNamedWithTheLineInEitherLogFormat)
{
    const TTempDir dir;
    const std::string file = dir.File("tarnwell-exporter.yml");
    TestSupport::WriteTextFile(file, "auths:\n  lab:\n    version: 2c\n    community_file: missing.community\n");
    // The same record must come out in both log formats; each format is read back with its own
    // parser into the same key-value records.
    for (const char* format : {"logfmt", "json"}) {
        SCOPED_TRACE(format);
        const auto result = RunProcess({TestSupport::ExporterProgram(), "--config", file, "--log.format", format});
        EXPECT_EQ(result.ExitCode, 1);
        const std::vector<TLogRecord> log =
            std::string(format) == "json" ? ParseJsonLines(result.Stderr) : ParseLogfmt(result.Stderr);
        ASSERT_EQ(log.size(), 1u) << result.Stderr;
        EXPECT_EQ(log[0].at("level"), "error");
        EXPECT_EQ(log[0].at("msg"), file + ", Zeile 4: Zugang lab: Geheimnisdatei " + dir.File("missing.community") +
                                        " kann nicht gelesen werden: Datei nicht gefunden");
    }
}

TEST(ProgramStart, UsageAndVersion)
{
    // Without any argument the program ends with 2, naming the missing option, then a blank line
    // and the usage text.
    const auto noConfig = RunProcess({TestSupport::ExporterProgram()});
    EXPECT_EQ(noConfig.ExitCode, 2);
    EXPECT_TRUE(noConfig.Stderr.starts_with("--config fehlt\n\nAufruf: tarnwell-exporter --config DATEI")) << noConfig.Stderr;
    const auto version = RunProcess({TestSupport::ExporterProgram(), "--version"});
    EXPECT_EQ(version.ExitCode, 0);
    // TARNWELL_VERSION is a build macro joined to the literals, so stdout must be exactly the
    // name, a space, the version and a newline.
    EXPECT_EQ(version.Stdout, "tarnwell-exporter " TARNWELL_VERSION "\n");
}

TEST(ProgramStart, AddressInUseIsReported)
{
    const TTempDir dir;
    const std::string file = dir.File("tarnwell-exporter.yml");
    TestSupport::WriteTextFile(file, "allowed_targets: []\n");
    // A running exporter holds its port, and the second program is told to listen on that same
    // port; it must end with 1 and name the address it cannot listen on.
    const ExporterTest::TExporterProcess running("allowed_targets: []\n", {});
    const auto result =
        RunProcess({TestSupport::ExporterProgram(), "--config", file, "--listen", "127.0.0.1:" + std::to_string(running.Port())});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Stderr.find("Kann nicht auf 127.0.0.1:" + std::to_string(running.Port()) + " lauschen"),
              std::string::npos)
        << result.Stderr;
}

} // namespace
