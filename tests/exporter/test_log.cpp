// The exporter's log: what logfmt and JSON lines look like, the level, repeats held back, and
// lines that stay whole when threads log at once.
#include "exporter/log.h"
#include "tests/exporter/log_records.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Exporter;
using namespace std::chrono_literals;
using ExporterTest::ParseJsonLines;
using ExporterTest::ParseLogfmt;
using ExporterTest::TLogRecord;

namespace {

// 2026-12-13T10:00:00.123Z
const std::chrono::system_clock::time_point kStart = std::chrono::sys_days{std::chrono::year{2026} / 12 / 13} + 10h + 123ms;

// A logger that writes into a text, on a clock the test sets.
struct TCapturedLog {
    // Text and Now are declared before Logger, so they exist when Logger is built; its writer and
    // clock reach them through this at each call, which lets a test move Now between lines.
    explicit TCapturedLog(TLogFormat AFormat, TLogLevel AMinLevel = TLogLevel::Debug)
        : Logger(AMinLevel, AFormat, [this](const std::string& ALine) { Text += ALine; }, [this] { return Now; })
    {
    }
    std::string Text;
    std::chrono::system_clock::time_point Now = kStart;
    TLogger Logger;
};

struct TValueCase {
    const char* Value;
    const char* Logfmt;   // as the value stands after "target="
};

// Lets GoogleTest name a failing case by its value text rather than by raw bytes.
void PrintTo(const TValueCase& ACase, std::ostream* AOut)
{
    *AOut << '"' << ACase.Value << '"';
}

class LogValue : public ::testing::TestWithParam<TValueCase> {};

TEST_P(LogValue, LogfmtQuotesOnlyWhatNeedsIt)
{
    TCapturedLog log(TLogFormat::Logfmt);
    log.Logger.Log(TLogLevel::Warn, "Abgewiesen", {{"target", GetParam().Value}});
    // The line has ts, level and msg first, then the given fields, and its trailing newline
    // reaches the writer together with the line.
    EXPECT_EQ(log.Text, std::string("ts=2026-12-13T10:00:00.123Z level=warn msg=Abgewiesen target=") +
                            GetParam().Logfmt + "\n");
}

TEST_P(LogValue, ComesBackUnchangedFromBothFormats)
{
    // The same value serves as message and as field, so both places must come back unchanged
    // through each format's parser.
    for (const TLogFormat format : {TLogFormat::Logfmt, TLogFormat::Json}) {
        TCapturedLog log(format);
        log.Logger.Log(TLogLevel::Info, GetParam().Value, {{"target", GetParam().Value}});
        const std::vector<TLogRecord> records =
            format == TLogFormat::Json ? ParseJsonLines(log.Text) : ParseLogfmt(log.Text);
        ASSERT_EQ(records.size(), 1u) << log.Text;
        EXPECT_EQ(records[0], (TLogRecord{{"ts", "2026-12-13T10:00:00.123Z"},
                                          {"level", "info"},
                                          {"msg", GetParam().Value},
                                          {"target", GetParam().Value}}))
            << log.Text;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, LogValue, ::testing::Values(
    TValueCase{"10.20.0.1:161", "10.20.0.1:161"},
    TValueCase{"[fd00:20::1]:161", "[fd00:20::1]:161"},
    TValueCase{"Süd-Büro", "Süd-Büro"},
    TValueCase{"C:\\Geräte", "C:\\Geräte"},
    TValueCase{"", "\"\""},
    TValueCase{"zwei Wörter", "\"zwei Wörter\""},
    TValueCase{"a=b", "\"a=b\""},
    TValueCase{"Uplink \"A\" \\", "\"Uplink \\\"A\\\" \\\\\""},
    TValueCase{"zwei\nZeilen\r\tweiter", "\"zwei\\nZeilen\\r\\tweiter\""},
    TValueCase{"\x01\x7f", "\"\\u0001\\u007f\""}));

// Field keys follow ts, level and msg in the order given, as in logfmt; the lone 0xff byte is no
// UTF-8 and comes out as U+FFFD, the bytes EF BF BD.
TEST(LogJson, KeysInTheOrderOfLogfmtAndBrokenUtf8Replaced)
{
    TCapturedLog log(TLogFormat::Json);
    log.Logger.Log(TLogLevel::Error, "Gerät antwortet nicht", {{"target", "10.20.0.1:161"}, {"reason", "\xff"}});
    EXPECT_EQ(log.Text, "{\"ts\":\"2026-12-13T10:00:00.123Z\",\"level\":\"error\",\"msg\":\"Gerät antwortet nicht\","
                        "\"target\":\"10.20.0.1:161\",\"reason\":\"\xEF\xBF\xBD\"}\n");
}

TEST(LogLevel, LinesBelowTheLevelAreDropped)
{
    const std::vector<TLogLevel> levels = {TLogLevel::Debug, TLogLevel::Info, TLogLevel::Warn, TLogLevel::Error};
    for (const TLogLevel minimum : levels) {
        TCapturedLog log(TLogFormat::Logfmt, minimum);
        for (const TLogLevel level : levels) {
            log.Logger.Log(level, "einmal");
            // With no fields and no key names, each LogLimited line is the first of its kind and
            // is written, so only the level filters it.
            log.Logger.LogLimited(level, "begrenzt", {}, {});
        }
        std::vector<std::string> written;
        for (const TLogRecord& record : ParseLogfmt(log.Text))
            written.push_back(record.at("level"));
        const std::vector<const char*> names = {"debug", "info", "warn", "error"};
        std::vector<std::string> expected;
        // Relies on the level enum counting 0 to 3 from Debug to Error; for minimum Warn (2) the
        // expected list is warn, warn, error, error.
        for (size_t i = static_cast<size_t>(minimum); i < names.size(); ++i)
            expected.insert(expected.end(), {names[i], names[i]});
        EXPECT_EQ(written, expected) << names[static_cast<size_t>(minimum)];
    }
}

TEST(LogLevel, Names)
{
    EXPECT_EQ(LogLevels.Parse("debug"), TLogLevel::Debug);
    EXPECT_EQ(LogLevels.Parse("error"), TLogLevel::Error);
    // "warning" is not an accepted spelling of warn.
    EXPECT_EQ(LogLevels.Parse("warning"), std::nullopt);
    EXPECT_EQ(LogLevels.Parse("INFO"), TLogLevel::Info);   // letter case is ignored, as for every name
    EXPECT_EQ(LogFormats.Parse("json"), TLogFormat::Json);
    EXPECT_EQ(LogFormats.Parse("logfmt"), TLogFormat::Logfmt);
    EXPECT_EQ(LogFormats.Parse("text"), std::nullopt);
}

struct TRepeatStep {
    std::chrono::seconds At;   // after the start
    TLogLevel Level;
    const char* Message;
    const char* Target;
    const char* Auth;
    const char* Written;   // the suppressed count the line goes out with, "" for none; nullptr: held back
};

TEST(LogRepeats, SameLevelMessageAndKeyAtMostOncePerInterval)
{
    constexpr auto W = TLogLevel::Warn;
    // Lines share a limit only when level, message and the values of the named keys target and
    // auth all match; reason is not part of it. Traced: 0s writes, 15s holds one, 30s and 59s hold
    // two more, 60s writes with suppressed=3, 75s holds one, 121s writes with 1, and 182s, with
    // nothing held, writes without a count.
    const std::vector<TRepeatStep> steps = {
        {0s, W, "Gerät antwortet nicht", "a", "lab", ""},
        {15s, W, "Gerät antwortet nicht", "a", "lab", nullptr},
        {15s, W, "Gerät antwortet nicht", "a", "core", ""},    // another value of a named key
        {15s, W, "Gerät antwortet nicht", "b", "lab", ""},
        {15s, TLogLevel::Error, "Gerät antwortet nicht", "a", "lab", ""},
        {15s, W, "Abgewiesen", "a", "lab", ""},
        {30s, W, "Gerät antwortet nicht", "a", "lab", nullptr},
        {59s, W, "Gerät antwortet nicht", "a", "lab", nullptr},
        {60s, W, "Gerät antwortet nicht", "a", "lab", "3"},
        {75s, W, "Gerät antwortet nicht", "a", "lab", nullptr},
        {121s, W, "Gerät antwortet nicht", "a", "lab", "1"},
        {182s, W, "Gerät antwortet nicht", "a", "lab", ""},
    };
    TCapturedLog log(TLogFormat::Logfmt);
    std::vector<TLogRecord> expected;
    for (const TRepeatStep& step : steps) {
        // Setting Now before each call is what advances the logger's clock.
        log.Now = kStart + step.At;
        log.Logger.LogLimited(step.Level, step.Message, {{"target", step.Target}, {"auth", step.Auth}, {"reason", "x"}},
                              {"target", "auth"});
        // Lines outside the limit are never held back.
        log.Logger.Log(TLogLevel::Debug, "Abfrage");
        if (step.Written) {
            TLogRecord record = {{"level", step.Level == W ? "warn" : "error"}, {"msg", step.Message},
                                 {"target", step.Target}, {"auth", step.Auth}, {"reason", "x"}};
            // An empty Written means the line carries no suppressed field at all.
            if (*step.Written)
                record["suppressed"] = step.Written;
            expected.push_back(record);
        }
        expected.push_back({{"level", "debug"}, {"msg", "Abfrage"}});
    }
    std::vector<TLogRecord> written = ParseLogfmt(log.Text);
    // ts is dropped because Now alone decides it; the comparison is on everything else.
    for (TLogRecord& record : written)
        record.erase("ts");
    EXPECT_EQ(written, expected) << log.Text;
}

TEST(LogThreads, EveryLineWholeWhenManyThreadsLog)
{
    // The writer itself is not thread-safe: the logger must hand it one line at a time.
    TCapturedLog log(TLogFormat::Logfmt);
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                const std::string target = std::to_string(t) + "." + std::to_string(i);
                // Each target is new, so none of these lines is held back and every call must
                // produce a line.
                log.Logger.LogLimited(TLogLevel::Warn, "Gerät antwortet nicht", {{"target", target}}, {"target"});
                // The quoted value with a space makes a torn or interleaved line fail to parse.
                log.Logger.Log(TLogLevel::Info, "Abfrage beendet", {{"target", target}, {"reason", "zwei Wörter"}});
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<TLogRecord> records = ParseLogfmt(log.Text);
    // Two lines per iteration give 2 x 4 x 500 = 4000 records, and every whole record keeps at
    // least ts, level, msg and target.
    ASSERT_EQ(records.size(), size_t{2 * kThreads * kLines});
    EXPECT_TRUE(std::all_of(records.begin(), records.end(), [](const TLogRecord& r) { return r.size() >= 4; }));
}

} // namespace
