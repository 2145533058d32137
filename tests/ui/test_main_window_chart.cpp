// The chart of packets, errors and discards, and of several interfaces at once, from a real agent.
#include "tests/ui/main_window_fixture.h"

#include "ui/traffic_chart.h"

#include <QItemSelectionModel>
#include <QRegularExpression>

using namespace UiTest;

TEST_F(MainWindowTest, PacketsAreReadForTheirChartAndSeveralInterfacesShareIt)
{
    OpenWindow();
    EnterAgent();
    FAgent->SetCounterCacheSeconds(0);
    Find<QComboBox>("FCbInterval")->setCurrentIndex(0);
    LoadAndWait();
    Find<QComboBox>("FCbSeries")->setCurrentIndex(static_cast<int>(TChartSeries::csPackets));
    MeasureMore();
    auto* chart = Find<TTrafficChart>("FChart");
    const QPointF middle = QRectF(chart->rect()).center();

    // The agent's own answers cross the loopback: every cycle counts packets both ways.
    const QString one = chart->ToolTipAt(middle);
    const QRegularExpression rates(QStringLiteral("lo: In ([0-9.,]+) (k/s|/s), Out ([0-9.,]+) (k/s|/s)"));
    const QRegularExpressionMatch match = rates.match(one);
    ASSERT_TRUE(match.hasMatch()) << Std(one);
    EXPECT_NE(match.captured(1), QStringLiteral("0"));
    EXPECT_NE(match.captured(3), QStringLiteral("0"));

    // Ctrl+click on a second row: both in one chart, the current one first.
    auto* grid = Find<QTableView>("FGrid");
    grid->selectionModel()->select(Model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString two = chart->ToolTipAt(middle);
    EXPECT_TRUE(two.contains(QStringLiteral("lo: In"))) << Std(two);
    EXPECT_TRUE(two.contains(Cell(1, colName) + QStringLiteral(": In"))) << Std(two);
    EXPECT_LT(two.indexOf(QStringLiteral("lo: In")), two.indexOf(Cell(1, colName) + QStringLiteral(": In")));

    // Back to bits: the counts are no longer kept, the chart is the one interface's again.
    Find<QComboBox>("FCbSeries")->setCurrentIndex(static_cast<int>(TChartSeries::csBits));
    grid->selectionModel()->select(Model()->index(1, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_TRUE(chart->ToolTipAt(middle).contains(QStringLiteral("In: "))) << Std(chart->ToolTipAt(middle));
    EXPECT_TRUE(chart->TitleText().startsWith(QStringLiteral("lo"))) << Std(chart->TitleText());
}
