// The recorded history is never dropped without asking: reloading, resetting and closing ask
// while measurements have not been exported, and a new start continues the history.
#include "tests/ui/main_window_fixture.h"

#include "monitor/tick.h"
#include "tests/monitor/poll_results.h"
#include "util/ole_date.h"

#include <QHeaderView>

#include <algorithm>

using namespace UiTest;

namespace {

// OLE dates count in days, so one minute is 1/1440 of a day.
constexpr double kMinute = 1.0 / (24 * 60);

// Each test starts with the window open and the test agent's interfaces already loaded.
class History : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        OpenWindow();
        EnterAgent();
        LoadAndWait();
    }

    // ACycles poll cycles of the loaded interfaces (the rows in their first order, that of the
    // list), AMinutes apart on the wall clock: each cycle after the first makes one sample per
    // interface.
    void FeedCycles(int ACycles, double AMinutes = 1.0 / 60)
    {
        for (int i = 0; i < ACycles; ++i) {
            std::vector<Snmp::TPollResult> results;
            for (int row = 0; row < Model()->rowCount(); ++row) {
                Snmp::TPollResult result =
                    MonitorTest::PollResult(Model()->index(row, colIdx).data().toInt(), FTick, FOctets, FOctets / 2, 0);
                result.Time = FTime;
                results.push_back(result);
            }
            FWindow->OnPollData(results, {});
            // The counters grow by a fixed step each cycle, so every sample after the first has
            // the same non-zero rate.
            FOctets += 125'000;
            FTick += Snmp::TickFrequency;
            // The default of 1/60 minute puts cycles one second apart on the wall clock.
            FTime += AMinutes * kMinute;
        }
    }

    // Exports through the button with the save dialog preset to AFile, and returns the number of
    // data lines without the header. It returns 0 if no file was written. For example, a header
    // and three samples make four newlines, so the result is 3.
    size_t ExportedLines(const std::string& AFile)
    {
        FDialogs->SaveFileName = QString::fromStdString(AFile);
        Find<QPushButton>("FBtnExport")->click();
        if (!std::filesystem::exists(AFile))
            return 0;
        const std::string text = TestSupport::ReadTextFile(AFile);
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
    }

    uint64_t FOctets = 1'000'000;
    int64_t FTick = Snmp::Tick();
    double FTime = Util::NowOleDate();
};

} // namespace

TEST_F(History, ReloadAndResetAskBeforeDroppingUnexportedMeasurements)
{
    for (const char* button : {"FBtnLoad", "FBtnReset"}) {
        SCOPED_TRACE(button);
        // Four cycles give three samples, because the first cycle only sets the baseline. This
        // matches "3 Messpunkten" in the question.
        FeedCycles(4);
        ASSERT_NE(Cell(0, colPeakIn), QStringLiteral("-"));
        const QString status = Status();

        FDialogs->DiscardQuestions.clear();
        FDialogs->DiscardAnswer = TDiscardAnswer::Keep;
        Find<QPushButton>(button)->click();
        ASSERT_EQ(FDialogs->DiscardQuestions.size(), 1u);
        EXPECT_TRUE(FDialogs->DiscardQuestions[0].startsWith(QStringLiteral("Verlauf von 3 Messpunkten verwerfen?")))
            << Std(FDialogs->DiscardQuestions[0]);
        EXPECT_EQ(Status(), status) << "\"Nein\" changes nothing";
        EXPECT_NE(Cell(0, colPeakIn), QStringLiteral("-"));

        FDialogs->DiscardAnswer = TDiscardAnswer::Discard;
        Find<QPushButton>(button)->click();
        EXPECT_EQ(FDialogs->DiscardQuestions.size(), 2u);
        // Reload and reset finish asynchronously, so the test waits for the peak to clear and for
        // Load to be enabled again.
        ASSERT_TRUE(WaitFor([&] { return Cell(0, colPeakIn) == QStringLiteral("-"); }));
        ASSERT_TRUE(WaitFor([&] { return Find<QPushButton>("FBtnLoad")->isEnabled(); }));
        // Nothing is left to lose.
        Find<QPushButton>("FBtnReset")->click();
        EXPECT_EQ(FDialogs->DiscardQuestions.size(), 2u);
        EXPECT_EQ(ExportedLines(FHome.File(std::string(button) + ".csv")), 0u);
    }
}

TEST_F(History, OnlyMeasurementsAfterTheLastExportCount)
{
    FeedCycles(3);
    EXPECT_GT(ExportedLines(FHome.File("first.csv")), 0u);
    Find<QPushButton>("FBtnReset")->click();
    EXPECT_TRUE(FDialogs->DiscardQuestions.empty()) << "everything was exported";
    EXPECT_EQ(Cell(0, colPeakIn), QStringLiteral("-"));

    FeedCycles(3);
    EXPECT_GT(ExportedLines(FHome.File("second.csv")), 0u);
    // One more cycle after the second export leaves exactly one unexported sample, which is why
    // the question uses the singular.
    FeedCycles(1);
    FDialogs->DiscardAnswer = TDiscardAnswer::Keep;
    Find<QPushButton>("FBtnReset")->click();
    ASSERT_EQ(FDialogs->DiscardQuestions.size(), 1u);
    EXPECT_TRUE(FDialogs->DiscardQuestions[0].startsWith(QStringLiteral("Verlauf von 1 Messpunkt verwerfen?")))
        << Std(FDialogs->DiscardQuestions[0]);

    // "Exportieren ..." writes the file, then the reset goes ahead.
    FDialogs->DiscardAnswer = TDiscardAnswer::Export;
    const std::string file = FHome.File("before-reset.csv");
    FDialogs->SaveFileName = QString::fromStdString(file);
    // With the Export answer the save dialog returns a file, the history is written, and then the
    // reset clears the grid.
    Find<QPushButton>("FBtnReset")->click();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Cell(0, colPeakIn), QStringLiteral("-"));
}

TEST_F(History, ExportWithoutMeasurementsSaysSoAndWritesNothing)
{
    const QString status = Status();
    const std::string file = FHome.File("leer.csv");
    EXPECT_EQ(ExportedLines(file), 0u);
    EXPECT_FALSE(std::filesystem::exists(file));
    // An empty history is reported before any save dialog is shown, so no file name is proposed.
    EXPECT_TRUE(FDialogs->ProposedFileName.isEmpty()) << "no file is asked for";
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_EQ(FDialogs->Messages[0], QStringLiteral("Keine Messwerte zum Exportieren."));
    EXPECT_EQ(FDialogs->MessageKinds[0], TMessageKind::Information);
    EXPECT_EQ(Status(), status);
}

TEST_F(History, ClosingAsksOnlyForMinutesOfUnexportedMeasurements)
{
    struct Case {
        const char* Name;
        double MinutesApart;
        TDiscardAnswer Answer;
        bool SaveFile;
        bool Asked;
        bool Closed;
    };
    // The cases with 1 minute between cycles give three samples spanning two minutes, and closing
    // goes ahead without a question. With 3 minutes apart the span is six minutes and the user is
    // asked. For "export cancelled" no save file is given, so the window stays open.
    const Case cases[] = {
        {"two minutes", 1, TDiscardAnswer::Keep, false, false, true},
        {"kept", 3, TDiscardAnswer::Keep, false, true, false},
        {"discarded", 3, TDiscardAnswer::Discard, false, true, true},
        {"exported", 3, TDiscardAnswer::Export, true, true, true},
        {"export cancelled", 3, TDiscardAnswer::Export, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A case that closed the window leaves no window, so a fresh one is opened and loaded for
        // the next case.
        if (!FWindow) {
            OpenWindow();
            EnterAgent();
            LoadAndWait();
        }
        FeedCycles(4, c.MinutesApart);
        FDialogs->DiscardQuestions.clear();
        FDialogs->DiscardAnswer = c.Answer;
        const std::string file = FHome.File(std::string(c.Name) + ".csv");
        FDialogs->SaveFileName = c.SaveFile ? std::optional<QString>(QString::fromStdString(file)) : std::nullopt;
        // close() returns false when the question stops the window from closing.
        EXPECT_EQ(FWindow->close(), c.Closed);
        EXPECT_EQ(FDialogs->DiscardQuestions.size(), c.Asked ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(file), c.SaveFile);
        if (c.Closed)
            CloseWindow();
    }
}

TEST_F(History, StopThenStartContinuesTheHistory)
{
    MeasureSomeSamples();
    const std::string before = FHome.File("before.csv");
    const size_t samples = ExportedLines(before);
    ASSERT_GT(samples, 0u);
    MeasureMore();
    const std::string after = FHome.File("after.csv");
    EXPECT_GT(ExportedLines(after), samples);
    // Every sample of the first run is still there.
    const std::string first = TestSupport::ReadTextFile(before);
    const std::string both = TestSupport::ReadTextFile(after);
    // Skips the header up to the first CRLF, then checks that each data line of the first export,
    // with its CRLF, appears unchanged in the second export.
    for (size_t start = first.find("\r\n") + 2, end; (end = first.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        EXPECT_NE(both.find(first.substr(start, end - start + 2)), std::string::npos) << first.substr(start, end - start);
}

TEST_F(History, ReloadingTheSameDeviceKeepsTheSelectedInterface)
{
    ASSERT_GE(Model()->rowCount(), 2);
    auto* grid = Find<QTableView>("FGrid");
    grid->setCurrentIndex(Model()->index(1, colName));
    // The selection is compared by interface index rather than by row, because the row the current
    // interface lands on after the reload is read back from the grid.
    const QString selected = Cell(1, colIdx);
    LoadAndWait();
    EXPECT_EQ(Cell(grid->currentIndex().row(), colIdx), selected);
}
