// Every measurement of the window is recorded: the device opened again shows its past at once,
// before a new cycle; with recording switched off nothing is written. The evaluation of a range
// gives the figures of tarnwell-cli report, and exports them.
#include "tests/ui/main_window_fixture.h"

#include "tests/support/built_programs.h"
#include "tests/support/json_lines.h"
#include "ui/report_dialog.h"
#include "ui/traffic_chart.h"

#include <QAction>
#include <QComboBox>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <sstream>

using namespace UiTest;

namespace {

class Recording : public MainWindowTest {
protected:
    // The exported history: per line its time and interface, without the header.
    std::vector<std::string> ExportedRows(const std::string& AFile)
    {
        FDialogs->SaveFileName = QString::fromStdString(AFile);
        Find<QPushButton>("FBtnExport")->click();
        // A missing file reads as empty and gives no rows.
        std::istringstream text(std::filesystem::exists(AFile) ? TestSupport::ReadTextFile(AFile) : "");
        std::vector<std::string> rows;
        std::string line;
        // The first line is the header and is dropped.
        std::getline(text, line);
        while (std::getline(text, line)) {
            // Everything up to the second semicolon is kept, for example "t;eth0;5;7" gives
            // "t;eth0"; a line with one semicolon is kept whole.
            const auto fields = line.find(';', line.find(';') + 1);
            rows.push_back(line.substr(0, fields));
        }
        // Sorted so that the comparison does not depend on the order of the export.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // FHome.File("data") acts as the data home; the command line below is given the same directory
    // through XDG_DATA_HOME.
    std::string Database() const { return FHome.File("data") + "/Tarnwell/history.sqlite"; }
};

// A moment as an ISO 8601 time in UTC, as tarnwell-cli reads it.
std::string IsoUtc(int64_t AUnixMs)
{
    // The milliseconds are dropped; the bounds below are whole minutes, so nothing is lost.
    const std::time_t seconds = AUnixMs / 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
    return text;
}

} // namespace

TEST_F(Recording, ADeviceOpenedAgainShowsItsRecordedPast)
{
    OpenWindow();
    EnterAgent();
    MeasureSomeSamples();
    const std::vector<std::string> measured = ExportedRows(FHome.File("measured.csv"));
    ASSERT_GE(measured.size(), 4u);
    CloseWindow();

    OpenWindow();
    EnterAgent();
    // Only a load, no Start: the past must come from the recording, not from a new cycle.
    LoadAndWait();
    const auto* chart = Find<TTrafficChart>("FChart");
    ASSERT_TRUE(WaitFor([&] { return !chart->TimeLabels().empty(); })) << "the chart draws the past";
    // Every recorded sample comes back with the same time and interface as before the restart.
    EXPECT_EQ(ExportedRows(FHome.File("again.csv")), measured) << "every sample, at its time";
}

TEST_F(Recording, SwitchedOffNothingIsWritten)
{
    WriteIni("[Optionen]\nAufzeichnen=0\n");
    OpenWindow();
    EnterAgent();
    MeasureSomeSamples();
    CloseWindow();
    EXPECT_FALSE(std::filesystem::exists(Database()));
}

TEST_F(Recording, TheEvaluationGivesTheFiguresOfTheCommandLineAndExportsThem)
{
    OpenWindow();
    EnterAgent();
    MeasureSomeSamples();
    FWindow->findChild<QAction*>(QStringLiteral("ActReport"))->trigger();
    auto* report = FWindow->findChild<TReportForm*>(QStringLiteral("FrmReport"));
    ASSERT_NE(report, nullptr);
    // The report opens on its default range and must finish loading before it is changed.
    ASSERT_TRUE(WaitFor([&] { return report->Idle() && !report->Rows().empty(); })) << "the last 24 hours";

    // A range of whole minutes around the measurement, the same for the command line.
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    // One hour back and two minutes ahead, both rounded down to a minute; a now of 10'000'050'000
    // gives 9'996'420'000 and 10'000'140'000, so the end stays at least a minute past now.
    const int64_t from = (now - 3'600'000) / 60'000 * 60'000;
    const int64_t to = (now + 120'000) / 60'000 * 60'000;
    report->ShowRange(TReportForm::rrFree, from, to);
    ASSERT_TRUE(WaitFor([&] { return report->Idle(); }));
    ASSERT_EQ(report->FromMs(), from);
    ASSERT_EQ(report->ToMs(), to);
    // env points the command line at the same data home, so both read one database.
    const auto cli = TestSupport::RunProcess(
        {"env", "XDG_DATA_HOME=" + FHome.File("data"), TestSupport::CliProgram(), "--host", TSnmpdAgent::Host, "--port",
         std::to_string(FAgent->Port()), "report", "--json", "--from", IsoUtc(from), "--to", IsoUtc(to)});
    ASSERT_EQ(cli.ExitCode, 0) << cli.Stderr;
    const std::vector<nlohmann::json> rows = TestSupport::JsonLines(cli.Stdout);
    // Rows are compared by position, so both sides must list the interfaces in the same order.
    ASSERT_EQ(rows.size(), report->Rows().size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const History::TReportRow& row = report->Rows()[i];
        EXPECT_EQ(rows[i].at("name"), row.Name);
        EXPECT_GT(row.Figures.Samples, 0) << row.Name;
        for (const auto& [prefix, d] : {std::pair{"in", &row.Figures.In}, std::pair{"out", &row.Figures.Out}}) {
            const std::string p = prefix;
            EXPECT_DOUBLE_EQ(rows[i].at(p + "AvgBps").get<double>(), d->AvgBps) << row.Name;
            EXPECT_DOUBLE_EQ(rows[i].at(p + "MaxBps").get<double>(), d->MaxBps) << row.Name;
            // The JSON key of the 95th percentile is "in95Bps" or "out95Bps", while the field is
            // P95Bps.
            EXPECT_DOUBLE_EQ(rows[i].at(p + "95Bps").get<double>(), d->P95Bps) << row.Name;
            EXPECT_DOUBLE_EQ(rows[i].at(p + "Bytes").get<double>(), d->Bytes) << row.Name;
            EXPECT_DOUBLE_EQ(rows[i].at(p + "SecondsAboveAlarm").get<double>(), d->SecondsAboveAlarm) << row.Name;
        }
    }

    const std::string file = FHome.File("auswertung.csv");
    FDialogs->SaveFileName = QString::fromStdString(file);
    report->findChild<QPushButton*>(QStringLiteral("FBtnExport"))->click();
    const std::string text = TestSupport::ReadTextFile(file);
    // The export starts with the UTF-8 byte order mark and then its header; rfind at position 0
    // tests for a prefix.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFName;IfIndex;In Mittel (bit/s);", 0), 0u) << text;
    // One line per report row plus the header, each ended by a newline.
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), rows.size() + 1);
}

TEST_F(Recording, TheChartShowsTheRecordedHourAndGoesLiveAgain)
{
    OpenWindow();
    EnterAgent();
    MeasureSomeSamples();
    auto* chart = Find<TTrafficChart>("FChart");
    auto* range = chart->findChild<QComboBox*>(QStringLiteral("FCbRange"));
    ASSERT_NE(range, nullptr);
    ASSERT_TRUE(range->isVisible());
    // Emitting activated acts as if the user had picked the entry, which leaves live mode.
    emit range->activated(2);   // "1 h"
    ASSERT_FALSE(chart->Live());
    const auto span = chart->Span();
    ASSERT_TRUE(span);
    // The span is kept in days, so one hour times 24 is 1.
    EXPECT_NEAR((span->second - span->first) * 24, 1, 1e-9);
    // The samples just measured, read from the recording, at the right end of the hour.
    const QPointF end(chart->width() - 18, chart->height() / 2.0);
    ASSERT_TRUE(WaitFor([&] { return chart->ToolTipAt(end).contains(QStringLiteral("In: ")); }))
        << Std(chart->ToolTipAt(end));
    emit range->activated(0);   // "Live"
    EXPECT_TRUE(chart->Live());
}
