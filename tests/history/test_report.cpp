// The evaluation of a range against a brute-force computation from the raw samples.
#include "history/history_store.h"
#include "history/report.h"
#include "tests/support/process.h"
#include "util/number_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

using namespace History;

namespace {

constexpr int64_t kHour = 3'600'000;
// It is also a multiple of 300,000, so the two hours fill exactly 24 five-minute windows in
// BruteForce and its windows start where a range starts.
constexpr int64_t kFirstMinute = 1'765'560'000'000;   // a whole minute

// The figures straight from the samples: all at a second, so a sample's volume is its rate / 8.
TFigures BruteForce(const std::vector<TSample>& ASamples, double AAlarmBps)
{
    TFigures f;
    // Keyed by TimeMs / 300,000, each five-minute window gathers its in rates (first) and out
    // rates (second); a window with no samples gets no entry, so an outage leaves no zero window
    // behind.
    std::map<int64_t, std::pair<std::vector<double>, std::vector<double>>> windows;
    // The same per minute (TimeMs / 60,000), for the alarm test below.
    std::map<int64_t, std::pair<std::vector<double>, std::vector<double>>> minutes;
    double in = 0;
    double out = 0;
    for (const TSample& s : ASamples) {
        ++f.Samples;
        in += static_cast<double>(s.InBps);
        out += static_cast<double>(s.OutBps);
        f.In.MaxBps = std::max(f.In.MaxBps, static_cast<double>(s.InBps));
        f.Out.MaxBps = std::max(f.Out.MaxBps, static_cast<double>(s.OutBps));
        // At 30 Mbit/s a sample adds 3.75 million bytes, so two steady hours come to about 2.7e10
        // bytes.
        f.In.Bytes += static_cast<double>(s.InBps) / 8;
        f.Out.Bytes += static_cast<double>(s.OutBps) / 8;
        windows[s.TimeMs / 300'000].first.push_back(static_cast<double>(s.InBps));
        windows[s.TimeMs / 300'000].second.push_back(static_cast<double>(s.OutBps));
        minutes[s.TimeMs / 60'000].first.push_back(static_cast<double>(s.InBps));
        minutes[s.TimeMs / 60'000].second.push_back(static_cast<double>(s.OutBps));
    }
    // The averages are over the samples present, so the seconds of an outage do not count as zero
    // rates.
    f.In.AvgBps = in / static_cast<double>(f.Samples);
    f.Out.AvgBps = out / static_cast<double>(f.Samples);
    const auto mean = [](const std::vector<double>& AValues) {
        double sum = 0;
        for (const double v : AValues)
            sum += v;
        return sum / static_cast<double>(AValues.size());
    };
    std::vector<double> in5;
    std::vector<double> out5;
    for (const auto& [window, values] : windows) {
        in5.push_back(mean(values.first));
        out5.push_back(mean(values.second));
    }
    // Nearest-rank percentile: sort, then take element ceil(0.95 · n) − 1. With 24 windows that is
    // index 22, the second highest; with the 18 windows left by the half-hour outage it is index
    // 17, the highest.
    const auto p95 = [](std::vector<double> AValues) {
        std::sort(AValues.begin(), AValues.end());
        return AValues[static_cast<size_t>(std::ceil(0.95 * static_cast<double>(AValues.size()))) - 1];
    };
    f.In.P95Bps = p95(in5);
    f.Out.P95Bps = p95(out5);
    // A minute whose mean rate exceeds the alarm counts all its samples as seconds above it, and
    // otherwise none: a minute of 60 samples averaging 52 Mbit/s adds 60, even if some of its
    // seconds were below 50 Mbit/s.
    for (const auto& [minute, values] : minutes) {
        f.In.SecondsAboveAlarm += mean(values.first) > AAlarmBps ? static_cast<double>(values.first.size()) : 0;
        f.Out.SecondsAboveAlarm += mean(values.second) > AAlarmBps ? static_cast<double>(values.second.size()) : 0;
    }
    return f;
}

// The tolerance is relative (1e-9) plus a small absolute part, so a volume of 2.7e10 bytes may
// differ by about 27 bytes from another summation order, while zero figures must match within
// 1e-6.
void ExpectNear(const TDirectionFigures& A, const TDirectionFigures& B, const std::string& AWhat)
{
    for (const auto& [a, b, name] : {std::tuple{A.AvgBps, B.AvgBps, "avg"}, std::tuple{A.MaxBps, B.MaxBps, "max"},
                                     std::tuple{A.P95Bps, B.P95Bps, "95th"}, std::tuple{A.Bytes, B.Bytes, "bytes"},
                                     std::tuple{A.SecondsAboveAlarm, B.SecondsAboveAlarm, "above alarm"}})
        EXPECT_NEAR(a, b, std::abs(b) * 1e-9 + 1e-6) << AWhat << " " << name;
}

} // namespace

TEST(Report, RolledUpFiguresEqualTheRawSamples)
{
    // Two hours at 1 s of each kind; an alarm at 50 Mbit/s.
    struct Case { const char* Name; double Spike; int64_t GapFrom; int64_t GapTo; };
    // Spike is the chance that a second reads 90 Mbit/s; GapFrom and GapTo are offsets in
    // milliseconds from kFirstMinute during which no sample is taken, and 0, 0 means no gap.
    const Case cases[] = {
        {"steady around 30 Mbit/s", 0, 0, 0},
        {"bursts to 90 Mbit/s in one second of twenty", 0.05, 0, 0},
        {"a half-hour outage", 0.05, kHour / 2, kHour},
    };
    for (const Case& c : cases) {
        // Reseeded per case so that every run draws the same rates.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> noise(0.8, 1.2);
        std::uniform_real_distribution<double> chance(0, 1);
        std::vector<TSample> samples;
        // One sample per 1,000 ms: 7,200 samples, or 5,400 in the outage case.
        for (int64_t t = kFirstMinute; t < kFirstMinute + 2 * kHour; t += 1000) {
            if (t - kFirstMinute >= c.GapFrom && t - kFirstMinute < c.GapTo)
                continue;
            const double in = chance(random) < c.Spike ? 90e6 : 30e6 * noise(random);
            // Out is always a third of in; the cast drops the fractions of a bit.
            samples.push_back({t, static_cast<uint64_t>(in), static_cast<uint64_t>(in / 3)});
        }
        const TFigures expected = BruteForce(samples, 50e6);
        // The minute roll-up must keep enough to reproduce the five-minute percentile and the
        // per-minute alarm test exactly, not only the sums.
        const TFigures fromMinutes = Evaluate(RollUpMinutes(samples), 50e6);
        EXPECT_EQ(fromMinutes.Samples, expected.Samples) << c.Name;
        ExpectNear(fromMinutes.In, expected.In, std::string(c.Name) + ", in");
        ExpectNear(fromMinutes.Out, expected.Out, std::string(c.Name) + ", out");

        // The same after the store rolled the samples up and deleted them.
        const TestSupport::TTempDir dir;
        THistoryStore store(dir.File("history.sqlite"));
        const int64_t interface = store.Interface(*store.Device("r1", 161, true), "wan", 1, 100'000'000);
        std::vector<TNewSample> all;
        for (const TSample& sample : samples)
            all.push_back({interface, sample});
        store.Append(all);
        // Rolling up as of ten days later must leave no raw samples in the range, so the figures
        // below come from stored minutes alone.
        store.RollUp(kFirstMinute + 10 * 86'400'000LL, {});
        ASSERT_TRUE(store.Samples(interface, kFirstMinute, kFirstMinute + 2 * kHour).empty());
        const TFigures stored = Evaluate(store.Minutes(interface, kFirstMinute, kFirstMinute + 2 * kHour), 50e6);
        ExpectNear(stored.In, expected.In, std::string(c.Name) + ", stored in");
    }
}

TEST(Report, TheCsvFollowsTheExportsNotation)
{
    // The quotes in the name test that the field is quoted and its inner quotes doubled.
    TReportRow row{"Gi0/1 \"WAN\"", 3, {}};
    // As the expected lines show, rates are rounded to whole numbers (1,234,567.4 gives 1234567,
    // 0.6 gives 1) and volumes are divided by a billion with three decimals (1.5e9 gives 1,500 or
    // 1.500, 1e6 gives 0,001).
    row.Figures.In = {1'234'567.4, 9'000'000, 8'500'000, 1'500'000'000, 61};
    row.Figures.Out = {0.6, 1, 1, 1'000'000, 0};
    const std::vector<TReportRow> rows = {row};
    struct Case { const char* Decimal; char Separator; const char* Line; };
    // The second case sets a comma decimal sign but expects points: with a comma as separator the
    // numbers switch to a point so the columns stay apart.
    const Case cases[] = {
        {",", ';', "\"Gi0/1 \"\"WAN\"\"\";3;1234567;9000000;8500000;1,500;61;1;1;1;0,001;0\r\n"},
        {",", ',', "\"Gi0/1 \"\"WAN\"\"\",3,1234567,9000000,8500000,1.500,61,1,1,1,0.001,0\r\n"},
        {".", '\t', "\"Gi0/1 \"\"WAN\"\"\"\t3\t1234567\t9000000\t8500000\t1.500\t61\t1\t1\t1\t0.001\t0\r\n"},
    };
    // The number format is process-wide, so it is saved and put back; the checks are EXPECTs,
    // which do not return early, so the restore always runs.
    const Util::TNumberFormat before = Util::NumberFormat();
    for (const Case& c : cases) {
        Util::SetNumberFormat({c.Decimal, ":"});
        const std::string csv = ReportCsv(rows, c.Separator);
        // rfind at position 0 tests a prefix: the UTF-8 byte order mark, then the header starting
        // with Name and IfIndex in the chosen separator.
        EXPECT_EQ(csv.rfind(std::string("\xEF\xBB\xBFName") + c.Separator + "IfIndex" + c.Separator, 0), 0u) << csv;
        // Everything after the first CRLF must be exactly the one data row, itself ended by CRLF.
        EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), c.Line);
    }
    Util::SetNumberFormat(before);
}
