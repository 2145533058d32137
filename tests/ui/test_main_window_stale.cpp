// A device that stops answering: its rows grey until it answers again, and the failure in the
// status line shows in the alarm colour.
#include "tests/ui/main_window_fixture.h"

#include "app/theme/app_theme.h"
#include "tests/monitor/fake_mib_agent.h"
#include "tests/ui/switch_table.h"
#include "ui/elided_label.h"

#include <atomic>

using namespace UiTest;
using namespace MonitorTest;

namespace {

bool Near(QRgb A, QColor B, int ATolerance)
{
    return std::abs(qRed(A) - B.red()) <= ATolerance && std::abs(qGreen(A) - B.green()) <= ATolerance &&
           std::abs(qBlue(A) - B.blue()) <= ATolerance;
}

bool HasPixelNear(const QImage& AImage, const QRect& AArea, QColor AColor, int ATolerance = 30)
{
    for (int y = AArea.top(); y <= AArea.bottom(); ++y)
        for (int x = AArea.left(); x <= AArea.right(); ++x)
            if (Near(AImage.pixel(x, y), AColor, ATolerance))
                return true;
    return false;
}

class StaleRows : public MainWindowTest {
protected:
    std::vector<bool> StaleFlags() const
    {
        std::vector<bool> flags;
        for (int row = 0; row < Model()->rowCount(); ++row)
            flags.push_back(Model()->index(row, colName).data(StaleRole).toBool());
        return flags;
    }

    // Whether the name cell of a row that is not selected is drawn in the grid's text colour.
    bool DrawnInTextColour()
    {
        auto* grid = Find<QTableView>("FGrid");
        const int row = grid->currentIndex().row() == 0 ? 1 : 0;
        const QImage image = grid->viewport()->grab().toImage();
        return HasPixelNear(image, grid->visualRect(Model()->index(row, colName)).adjusted(2, 2, -2, -2),
                            grid->palette().color(QPalette::Active, QPalette::Text));
    }
};

} // namespace

TEST_F(StaleRows, RowsGreyAfterAFailedCycleAndAfterStop)
{
    std::atomic<bool> silent{false};
    const auto answer = [&](const Snmp::TParsedPdu&, size_t, TFakeMibAgent::TReplies AAnswer) {
        return silent.load() ? TFakeMibAgent::TReplies{} : AAnswer;
    };
    const TFakeMibAgent agent(SwitchTable(3, 100'000'000, "sw-stumm"), answer);
    WriteIni("[Optionen]\nTimeoutMs=200\nWiederholungen=0\n[SNMP]\nHost=127.0.0.1\nPort=" +
             std::to_string(agent.Port()) + "\nInterval=0\n");
    OpenWindow();
    // Wide enough for the whole status line.
    FWindow->showNormal();
    FWindow->resize(1800, 700);
    Find<QPushButton>("FBtnStart")->click();
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("Letzte Abfrage: ")); })) << Std(Status());
    auto* status = Find<TElidedLabel>("FLblStatus");
    const std::vector<bool> live(3, false);
    const std::vector<bool> stale(3, true);
    EXPECT_EQ(StaleFlags(), live);
    EXPECT_TRUE(DrawnInTextColour());
    EXPECT_LT(status->MarkedFrom(), 0);

    silent = true;
    ASSERT_TRUE(WaitFor([&] { return Status().contains(QStringLiteral("FEHLER: ")); })) << Std(Status());
    // Since when, not a time that moves on while nothing is read.
    const QString since = Status().left(Status().indexOf(QStringLiteral("   |")));
    EXPECT_TRUE(since.startsWith(QStringLiteral("Keine Antwort seit "))) << Std(Status());
    Pump(1200);
    EXPECT_TRUE(Status().startsWith(since)) << Std(Status());
    EXPECT_EQ(StaleFlags(), stale);
    EXPECT_FALSE(DrawnInTextColour()) << "greyed in the disabled text colour";
    EXPECT_EQ(status->MarkedFrom(), Status().indexOf(QStringLiteral("FEHLER: ")));
    EXPECT_EQ(status->MarkColor(), QColor::fromRgba(App::AlarmTextColor()));
    const QImage line = status->grab().toImage();
    const int errorLeft = status->fontMetrics().horizontalAdvance(Status().left(status->MarkedFrom()));
    EXPECT_TRUE(HasPixelNear(line, QRect(errorLeft, 0, line.width() - errorLeft, line.height()), status->MarkColor()))
        << "the failure is drawn in the alarm colour";
    EXPECT_FALSE(HasPixelNear(line, QRect(0, 0, errorLeft - 1, line.height()), status->MarkColor()));

    silent = false;
    ASSERT_TRUE(WaitFor([&] { return !Status().contains(QStringLiteral("FEHLER")); })) << Std(Status());
    EXPECT_EQ(StaleFlags(), live);
    EXPECT_TRUE(DrawnInTextColour());
    EXPECT_LT(status->MarkedFrom(), 0);

    Find<QPushButton>("FBtnStop")->click();
    EXPECT_EQ(StaleFlags(), stale) << "stopped values are not live either";
    EXPECT_FALSE(DrawnInTextColour());
}

TEST_F(MainWindowTest, ADeviceThatRefreshesSlowerThanTheIntervalIsNamedAndNoIntervalThatAliasesIsSuggested)
{
    // Net-SNMP's agent as it comes refreshes its counters every 3 s; our own requests move lo's.
    // Rates follow the refreshes at any interval; of the choices up to 10 s none is a whole
    // number of 3 s (5 s would see one refresh, then two), so 1 s stays without a hint.
    OpenWindow();
    EnterAgent();
    Find<QComboBox>("FCbInterval")->setCurrentIndex(0);
    LoadAndWait();
    Find<QPushButton>("FBtnStart")->click();
    ASSERT_TRUE(WaitFor([&] { return Status().contains(QStringLiteral("Gerät aktualisiert Zähler alle ")); }, 30000))
        << Std(Status());
    EXPECT_TRUE(Status().contains(QStringLiteral("Gerät aktualisiert Zähler alle 3 s")) ||
                Status().contains(QStringLiteral("Gerät aktualisiert Zähler alle 4 s")))
        << Std(Status());
    Pump(3500);
    EXPECT_EQ(FDialogs->Messages.size(), 0u) << (FDialogs->Messages.empty() ? "" : Std(FDialogs->Messages[0]));
    EXPECT_EQ(Find<QComboBox>("FCbInterval")->currentIndex(), 0) << "the interval stays as chosen";
}
