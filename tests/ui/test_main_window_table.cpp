// The table as an administrator works with it: sorting while scrolled right, the row menu, the
// view kept from one start to the next, and a small window.
#include "tests/ui/main_window_fixture.h"

#include "tests/monitor/fake_mib_agent.h"
#include "tests/ui/switch_table.h"
#include "tests/ui/dialog_test_util.h"
#include "ui/chart_splitter.h"
#include "ui/port_grid.h"
#include "ui/traffic_chart.h"

#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace UiTest;
using TestUi::ActionOf;
using namespace MonitorTest;

namespace {

// Opens the main window on the fake agent FSwitch and gives the tests the grid, the row of an
// interface by its name, and header clicks at a position on the screen.
class WindowTable : public MainWindowTest {
protected:
    // AFresh: a settings file with nothing but the switch, else the one the last window left.
    void OpenOnSwitch(bool AFresh = true, int AWidth = 1024, int AHeight = 768)
    {
        // A fresh run writes a settings file holding only the host and the port the fake agent
        // listens on, so no view left by an earlier window carries over. With AFresh false,
        // whatever the last CloseWindow wrote is used, which the restart test relies on.
        if (AFresh)
            WriteIni("[SNMP]\nHost=127.0.0.1\nPort=" + std::to_string(FSwitch.Port()) + "\n");
        OpenWindow();
        FWindow->showNormal();
        FWindow->resize(AWidth, AHeight);
        // The window system applies the size later, so the test waits until both sides match
        // before loading data; checks that depend on the height would otherwise run against the
        // old size.
        ASSERT_TRUE(WaitFor([&] { return FWindow->width() == AWidth && FWindow->height() == AHeight; }));
        LoadAndWait();
        // Lets layout and scroll bars settle after the data has arrived.
        QApplication::processEvents();
    }

    TPortGrid* Grid() const { return Find<TPortGrid>("FGrid"); }

    // The row of the interface, or -1.
    int RowOf(const QString& AName) const
    {
        // A linear search over the Name cells; the first match wins.
        for (int row = 0; row < Model()->rowCount(); ++row)
            if (Cell(row, colName) == AName)
                return row;
        return -1;
    }

    bool RowInView(int ARow) const
    {
        // visualRect is in viewport coordinates, so the row counts as in view only if its Idx cell
        // lies wholly inside the viewport's height; a row that is partly shown fails.
        const QRect cell = Grid()->visualRect(Model()->index(ARow, colIdx));
        return cell.top() >= 0 && cell.bottom() < Grid()->viewport()->height();
    }

    // A click with the mouse on a column's header, where it is on the screen now.
    void ClickHeader(int AX) const
    {
        QHeaderView* header = Grid()->horizontalHeader();
        // AX is in header viewport coordinates, after any horizontal scrolling. The click lands
        // mid-height, so it goes through the header's own mouse handling rather than emitting
        // sectionClicked directly.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(AX, header->height() / 2));
        QApplication::processEvents();
    }

    // A member, so it exists before OpenOnSwitch needs its Port() for the settings file.
    const TFakeMibAgent FSwitch{SwitchTable(60, 1'000'000'000, "sw-zugang")};
};

} // namespace

TEST_F(WindowTable, SortingWhileScrolledRightKeepsTheColumnsAndTheSelectedRowInView)
{
    OpenOnSwitch();
    TPortGrid* grid = Grid();
    QHeaderView* header = grid->horizontalHeader();
    grid->selectRow(RowOf(QStringLiteral("port40")));
    ASSERT_EQ(Cell(grid->currentIndex().row(), colName), QStringLiteral("port40"));

    for (const int column : {colOut, colPeakIn}) {
        // The column just right of the frozen Idx and Name.
        const int frozen = grid->columnWidth(colIdx) + grid->columnWidth(colName);
        // Puts the column's left edge right beside the frozen ones. For example, a column at 900
        // px with frozen widths 60 + 120 = 180 gives a scroll value of 720.
        grid->horizontalScrollBar()->setValue(header->sectionPosition(column) - frozen);
        QApplication::processEvents();
        // Read back rather than assumed, because the grid may adjust the value it was given; it
        // must be above zero or the test would not be scrolled at all.
        const int left = grid->horizontalScrollBar()->value();
        ASSERT_GT(left, 0) << grid->horizontalScrollBar()->maximum() << " " << header->sectionPosition(column) << " " << grid->width();
        // The column's middle, taken after scrolling so the click hits this column and not one
        // under the frozen view.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        const QString caption = ColumnHeader(column);

        ClickHeader(x);
        // The first click sorts descending, marked by ▼ after the caption. The scroll value must
        // not change, and the selection follows port40 to its new row, which is scrolled
        // vertically into view.
        EXPECT_EQ(Model()->headerData(column, Qt::Horizontal).toString(), caption + QStringLiteral(" ▼"));
        EXPECT_EQ(grid->horizontalScrollBar()->value(), left) << Std(caption) << ": the table stays put";
        EXPECT_EQ(Cell(grid->currentIndex().row(), colName), QStringLiteral("port40"));
        EXPECT_TRUE(RowInView(grid->currentIndex().row())) << Std(caption);

        // The next click at the same place turns the same column round.
        ClickHeader(x);
        EXPECT_EQ(Model()->headerData(column, Qt::Horizontal).toString(), caption + QStringLiteral(" ▲"));
        EXPECT_EQ(grid->horizontalScrollBar()->value(), left) << Std(caption);
        EXPECT_TRUE(RowInView(grid->currentIndex().row())) << Std(caption);
    }
    // Scrolled right, the names are still there.
    QTableView* frozen = grid->FrozenView();
    // The frozen view follows the sorted order too: at the current row it shows port40.
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->model()->index(grid->currentIndex().row(), colName).data().toString(), QStringLiteral("port40"));
}

// Menu actions act on the row the menu was built for. The chart action retitles FChart with the
// port's name. The description action passes the dialog a title that names the port and its index.
TEST_F(WindowTable, TheRowMenuAsksForTheDescriptionAndShowsTheRowInTheChart)
{
    OpenOnSwitch();
    TPortGrid* grid = Grid();
    const int row = RowOf(QStringLiteral("port12"));
    ActionOf(*grid->RowMenu(row), QStringLiteral("Im &Diagramm anzeigen"))->trigger();
    EXPECT_TRUE(Find<TTrafficChart>("FChart")->TitleText().startsWith(QStringLiteral("port12 ")))
        << Std(Find<TTrafficChart>("FChart")->TitleText());

    // The stubbed dialog answers false, so only the title the window handed it is checked.
    FDialogs->DescriptionAnswer = [](QString&, QString&) { return false; };
    ActionOf(*grid->RowMenu(RowOf(QStringLiteral("port7"))), QStringLiteral("&Beschreibung ändern ..."))->trigger();
    EXPECT_TRUE(FDialogs->DescriptionTitle.startsWith(QStringLiteral("port7  (Index 7)"))) << Std(FDialogs->DescriptionTitle);
}

// Column order, one width, the sort state and the chart height set in one window are written to
// the View section on close and applied again by a window opened on the same settings file.
TEST_F(WindowTable, TheViewComesBackAfterARestart)
{
    OpenOnSwitch();
    TPortGrid* grid = Grid();
    QHeaderView* header = grid->horizontalHeader();
    header->moveSection(header->visualIndex(colPeakIn), FrozenColumns);
    grid->setColumnWidth(colDescr, 260);
    // Two emits sort Speed descending and then ascending, as two header clicks would, so the
    // reopened window must show ▲.
    emit header->sectionClicked(colSpeed);
    emit header->sectionClicked(colSpeed);
    auto* splitter = FWindow->findChild<TChartSplitter*>();
    splitter->SetChartHeight(200);
    const std::vector<int> widths = grid->ColumnWidths();
    const std::vector<int> order = grid->ColumnOrder();
    CloseWindow();

    const App::TIniFile ini = App::TIniFile::LoadFromFile(IniPath());
    // Each key must hold a value, so the comparisons after reopening test stored values and not
    // defaults that happen to match.
    for (const char* key : {"ChartHeight", "ColumnWidths", "ColumnOrder", "SortColumn", "SortDescending"})
        EXPECT_FALSE(ini.ReadString("View", key, "").empty()) << key;

    OpenOnSwitch(false);
    EXPECT_EQ(Grid()->ColumnWidths(), widths);
    EXPECT_EQ(Grid()->ColumnOrder(), order);
    EXPECT_EQ(Model()->headerData(colSpeed, Qt::Horizontal).toString(), QStringLiteral("Speed ▲"));
    EXPECT_EQ(FWindow->findChild<TChartSplitter*>()->ChartHeight(), 200);
    // Both the splitter's stored height and the chart's real height are checked, so the value must
    // reach the layout and not just the splitter.
    EXPECT_EQ(Find<TTrafficChart>("FChart")->height(), 200);
}

// At 768 pixels high the chart gets 270. At 600, 520 and 480 the table never gets less height than
// the chart, and the chart never goes below its minimum. Growing back gives the chart its 270
// again.
TEST_F(WindowTable, InASmallWindowTheTableKeepsAtLeastHalfTheHeight)
{
    OpenOnSwitch();
    auto* chart = Find<TTrafficChart>("FChart");
    EXPECT_EQ(chart->height(), 270) << "room enough: the chart as it was";
    for (const int height : {600, 520, 480}) {
        FWindow->resize(1024, height);
        ASSERT_TRUE(WaitFor([&] { return FWindow->height() == height; }));
        QApplication::processEvents();
        EXPECT_GE(Grid()->height(), chart->height()) << height;
        EXPECT_GE(chart->height(), chart->minimumHeight()) << height;
    }
    FWindow->resize(1024, 768);
    ASSERT_TRUE(WaitFor([&] { return FWindow->height() == 768; }));
    QApplication::processEvents();
    EXPECT_EQ(chart->height(), 270) << "grown again, the chart takes its height back";
}
