// The interface grid as a widget: the frozen Idx and Name columns, tooltips of cut-off cells,
// copying rows, and the columns the user arranged.
#include "app/theme/app_theme.h"
#include "tests/ui/dialog_test_util.h"
#include "ui/port_filter_model.h"
#include "ui/port_grid.h"
#include "ui/port_table_model.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <deque>

using namespace Ui;

using TestUi::ActionOf;

namespace {

class PortGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 1; i <= 40; ++i) {
            Snmp::TPortInfo& port = FPorts.emplace_back();
            port.IfIndex = i;
            port.Name = "Gi1/0/" + std::to_string(i);
            port.Alias = "Zugang " + std::to_string(i);
            port.OperStatus = 1;
            port.SpeedBps = 1'000'000'000;
        }
        // Five addresses do not fit the 200 pixels of their column; a tab in a description.
        for (int i = 1; i <= 5; ++i)
            FPorts[2].AddIp("192.168.100." + std::to_string(i));
        FPorts[3].Alias = "mit\tTab";
        std::vector<Snmp::TPortInfo*> rows;
        for (Snmp::TPortInfo& port : FPorts)
            rows.push_back(&port);
        FModel.SetRows(std::move(rows));
        FGrid.resize(700, 400);
        FGrid.show();
        QApplication::processEvents();
    }

    QModelIndex Index(int ARow, int AColumn) const { return FFilter.index(ARow, AColumn); }

    // The tooltip a pause of the mouse over the cell shows in the view; empty for none.
    static QString ToolTipOf(QTableView& AView, const QModelIndex& AIndex)
    {
        const QPoint pos = AView.visualRect(AIndex).center();
        QHelpEvent event(QEvent::ToolTip, pos, AView.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(AView.viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    std::deque<Snmp::TPortInfo> FPorts;
    TPortTableModel FModel;
    TPortFilterModel FFilter{&FModel, nullptr};
    TPortGrid FGrid{&FFilter, nullptr};
};

} // namespace

TEST_F(PortGrid, IdxAndNameStayInViewWhenScrolledRight)
{
    QTableView* frozen = FGrid.FrozenView();
    // Neither a new list (a model reset) nor filtering and sorting change the columns.
    const std::vector<int> widths = FGrid.ColumnWidths();
    std::vector<Snmp::TPortInfo*> rows = FModel.Rows();
    FModel.SetRows({});
    FModel.SetRows(std::move(rows));
    FFilter.SetFilter(QString(), false);
    FFilter.SortBy(colSpeed);
    EXPECT_EQ(FGrid.ColumnWidths(), widths);
    FGrid.horizontalScrollBar()->setValue(FGrid.horizontalScrollBar()->maximum());
    FGrid.verticalScrollBar()->setValue(FGrid.verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    ASSERT_GT(FGrid.horizontalScrollBar()->value(), ColumnWidth(colIdx) + ColumnWidth(colName)) << "scrolled right";
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->width(), ColumnWidth(colIdx) + ColumnWidth(colName));
    for (int column = 0; column < ColumnCount; ++column)
        EXPECT_EQ(frozen->isColumnHidden(column), column >= FrozenColumns) << column;
    // The frozen rows line up with the grid's, scrolled down as far.
    const int row = FGrid.rowAt(FGrid.viewport()->height() / 2);
    ASSERT_GT(row, 0);
    EXPECT_EQ(frozen->viewport()->mapTo(&FGrid, frozen->visualRect(Index(row, colName)).topLeft()).y(),
              FGrid.viewport()->mapTo(&FGrid, FGrid.visualRect(Index(row, colIn)).topLeft()).y());

    // A click on a frozen header sorts as one on the grid's.
    QSignalSpy clicked(FGrid.horizontalHeader(), &QHeaderView::sectionClicked);
    QHeaderView* header = frozen->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(colName) + 10, header->height() / 2));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), colName);
}

TEST_F(PortGrid, BringingARowIntoViewKeepsTheColumnsInView)
{
    FGrid.horizontalScrollBar()->setValue(FGrid.horizontalScrollBar()->maximum());
    const int left = FGrid.horizontalScrollBar()->value();
    FGrid.scrollTo(Index(35, colIdx));
    EXPECT_EQ(FGrid.horizontalScrollBar()->value(), left) << "a frozen column's cell moves the grid down only";
    const QRect row = FGrid.visualRect(Index(35, colIdx));
    EXPECT_TRUE(row.top() >= 0 && row.bottom() < FGrid.viewport()->height()) << "row 35 came into view";

    // A cell right of the frozen columns comes out from under them.
    FGrid.scrollTo(Index(35, colDescr));
    EXPECT_GE(FGrid.visualRect(Index(35, colDescr)).left(), ColumnWidth(colIdx) + ColumnWidth(colName));
}

// Sorted by a rate, the rows hold still while the pointer is over them, though the rates change
// every cycle: they take their places when it leaves for somewhere else (not when it moves to
// the frozen columns), and at once on a new sort.
TEST_F(PortGrid, RowsHoldStillUnderThePointerWhileSortedByARate)
{
    QObject::connect(&FGrid, &TPortGrid::PointerOverRows, &FFilter, &TPortFilterModel::HoldOrder);
    const auto rates = [&](bool ARising) {
        for (size_t i = 0; i < FPorts.size(); ++i) {
            FPorts[i].InBps = 1000.0 * static_cast<double>(ARising ? i : FPorts.size() - i);
            FPorts[i].SampleCount = 2;
        }
        // What each cycle does to the grid.
        FModel.SetRows(FModel.Rows());
        FFilter.SetFilter(QString(), false);
    };
    const auto top = [&] { return FFilter.Port(Index(0, colIdx))->IfIndex; };
    // The events of one move of the pointer, then what follows them.
    const auto pointer = [&](std::initializer_list<std::pair<QWidget*, QEvent::Type>> AEvents) {
        for (const auto& [viewport, type] : AEvents) {
            QEvent event(type);
            QApplication::sendEvent(viewport, &event);
        }
        QApplication::processEvents();
    };
    QWidget* const grid = FGrid.viewport();
    QWidget* const frozen = FGrid.FrozenView()->viewport();
    rates(true);
    FFilter.SetSort(colIn, true);
    ASSERT_EQ(top(), 40);

    pointer({{grid, QEvent::Enter}});
    rates(false);
    EXPECT_EQ(top(), 40) << "held under the pointer";
    pointer({{grid, QEvent::Leave}, {frozen, QEvent::Enter}});
    rates(false);
    EXPECT_EQ(top(), 40) << "still held over the frozen columns";
    pointer({{frozen, QEvent::Leave}});
    EXPECT_EQ(top(), 1) << "in place once the pointer left";

    pointer({{grid, QEvent::Enter}});
    rates(true);
    EXPECT_EQ(top(), 1);
    FFilter.SortBy(colIn);
    EXPECT_EQ(top(), 1) << "a new sort, ascending: the least rate first";
    EXPECT_EQ(FFilter.Port(Index(39, colIdx))->IfIndex, 40);
    pointer({{grid, QEvent::Leave}});
}

// A skin switched while the grid is shown reaches the frozen columns too: their cells have the
// background of the grid's own in every skin, from any skin before.
TEST_F(PortGrid, TheFrozenColumnsFollowASkinSwitch)
{
    QTableView* frozen = FGrid.FrozenView();
    const auto background = [&](QTableView* AView, int AColumn) {
        const QRect cell = AView->visualRect(Index(1, AColumn));
        return AView->viewport()->grab().toImage().pixelColor(cell.right() - 3, cell.top() + 3);
    };
    for (const App::TAppSkin before : App::AllSkins) {
        for (const App::TAppSkin after : App::AllSkins) {
            App::ApplySkin(before);
            QApplication::processEvents();
            App::ApplySkin(after);
            QApplication::processEvents();
            EXPECT_EQ(background(frozen, colName).name().toStdString(), background(&FGrid, colDescr).name().toStdString())
                << App::SkinName(before) << " -> " << App::SkinName(after);
        }
    }
    App::ApplySkin(App::TAppSkin::skLight);
}

// Wherever the grid is scrolled to, no column lies half under the frozen ones: a number that
// stands right-aligned in it would show cut ("0 Gbit/s" for "10 Gbit/s"). Scrolled to the end,
// the last column shows whole.
TEST_F(PortGrid, NoColumnIsCutBesideTheFrozenOnes)
{
    const int frozenWidth = ColumnWidth(colIdx) + ColumnWidth(colName);
    QScrollBar* bar = FGrid.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (const bool right : {true, false}) {
        for (int step = 0; step <= bar->maximum(); step += 7) {
            bar->setValue(right ? step : bar->maximum() - step);
            QApplication::processEvents();
            for (int column = FrozenColumns; column < ColumnCount; ++column) {
                const QRect cell = FGrid.visualRect(Index(0, column));
                EXPECT_FALSE(cell.left() < frozenWidth && cell.right() >= frozenWidth)
                    << "column " << column << " cut at " << bar->value() << " (" << cell.left() << ".." << cell.right() << ")";
            }
        }
    }
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const int last = FGrid.horizontalHeader()->logicalIndex(ColumnCount - 1);
    EXPECT_LE(FGrid.visualRect(Index(0, last)).right(), FGrid.viewport()->width());
}

TEST_F(PortGrid, ACutOffCellShowsItsWholeTextAsTooltip)
{
    // First, while no tooltip shows: a hidden tooltip lingers for a moment.
    EXPECT_TRUE(ToolTipOf(FGrid, Index(2, colStatus)).isEmpty()) << "a text that fits needs none";
    const QModelIndex addresses = Index(2, colIp);
    EXPECT_EQ(ToolTipOf(FGrid, addresses), addresses.data().toString());

    FGrid.FrozenView()->setColumnWidth(colName, 30);
    const QModelIndex name = Index(2, colName);
    EXPECT_EQ(ToolTipOf(*FGrid.FrozenView(), name), name.data().toString()) << "also in the frozen columns";
}

TEST_F(PortGrid, RowsAreCopiedAsTabSeparatedText)
{
    const auto cells = [&](int ARow) {
        QStringList texts;
        for (int column = 0; column < ColumnCount; ++column)
            texts << Index(ARow, column).data().toString();
        return texts;
    };
    FGrid.selectRow(3);
    FGrid.setFocus();
    QTest::keyClick(&FGrid, Qt::Key_C, Qt::ControlModifier);
    QStringList row3 = cells(3);
    row3[colDescr] = QStringLiteral("mit Tab");
    EXPECT_EQ(QApplication::clipboard()->text(), row3.join(u'\t')) << "Ctrl+C: the selected row, its tab a blank";

    // The columns as shown, also after one was moved; only the rows the filter lets through.
    FGrid.horizontalHeader()->moveSection(colSpeed, colDescr);
    FFilter.SetFilter(QStringLiteral("Gi1/0/1"), false);
    const std::unique_ptr<QMenu> menu = FGrid.RowMenu(0);
    ActionOf(*menu, QStringLiteral("&Alle sichtbaren Zeilen kopieren"))->trigger();
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    ASSERT_EQ(lines.size(), 1 + FFilter.rowCount());
    const QStringList header = lines[0].split(u'\t');
    ASSERT_EQ(header.size(), ColumnCount);
    EXPECT_EQ(header[0], QStringLiteral("Idx"));
    EXPECT_EQ(header[colDescr], QStringLiteral("Speed")) << "moved before Beschreibung, without a sort mark";
    EXPECT_EQ(lines[1].split(u'\t')[colName], Index(0, colName).data().toString());

    ActionOf(*FGrid.RowMenu(1), QStringLiteral("Zeile &kopieren"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), lines[2]);
}

TEST_F(PortGrid, TheRowMenuSelectsItsRowForTheChartAndTheDescription)
{
    QSignalSpy rename(&FGrid, &TPortGrid::RenameRequested);
    EXPECT_FALSE(ActionOf(*FGrid.RowMenu(5), QStringLiteral("&Beschreibung ändern ..."))->isEnabled())
        << "only while a description can be changed";
    FGrid.SetRenameEnabled(true);
    ActionOf(*FGrid.RowMenu(5), QStringLiteral("&Beschreibung ändern ..."))->trigger();
    EXPECT_EQ(FGrid.currentIndex().row(), 5);
    EXPECT_EQ(rename.size(), 1);

    ActionOf(*FGrid.RowMenu(7), QStringLiteral("Im &Diagramm anzeigen"))->trigger();
    EXPECT_EQ(FGrid.currentIndex().row(), 7);
    EXPECT_TRUE(FGrid.selectionModel()->isRowSelected(7, {}));

    const std::unique_ptr<QMenu> none = FGrid.RowMenu(-1);
    for (const QAction* action : none->actions())
        EXPECT_EQ(action->isEnabled(), action->isSeparator() || action->text().startsWith(QStringLiteral("&Alle")))
            << action->text().toStdString();
}

TEST_F(PortGrid, ColumnsComeBackAsTheUserLeftThem)
{
    QHeaderView* header = FGrid.horizontalHeader();
    header->moveSection(header->visualIndex(colPeakIn), FrozenColumns);
    FGrid.setColumnWidth(colDescr, 260);
    FGrid.FrozenView()->setColumnWidth(colName, 90);
    const std::vector<int> widths = FGrid.ColumnWidths();
    const std::vector<int> order = FGrid.ColumnOrder();
    EXPECT_EQ(order[FrozenColumns], colPeakIn);
    EXPECT_EQ(widths[colName], 90) << "the frozen header resizes the grid's column";

    TPortGrid other(&FFilter, nullptr);
    other.RestoreColumns(widths, order);
    EXPECT_EQ(other.ColumnWidths(), widths);
    EXPECT_EQ(other.ColumnOrder(), order);
    EXPECT_EQ(other.FrozenView()->columnWidth(colName), 90);

    // Lists that do not fit the columns change nothing.
    std::vector<int> frozenMoved = order;
    std::swap(frozenMoved[0], frozenMoved[5]);
    std::vector<int> twice = order;
    twice[4] = twice[5];
    std::vector<int> narrow = widths;
    narrow[colIn] = 0;
    for (const auto& [name, w, o] : {std::tuple("too few", std::vector<int>(widths.begin(), widths.end() - 1),
                                                std::vector<int>(order.begin(), order.end() - 1)),
                                     std::tuple("frozen moved", narrow, frozenMoved),
                                     std::tuple("a column twice", narrow, twice)}) {
        TPortGrid fresh(&FFilter, nullptr);
        const std::vector<int> before = fresh.ColumnWidths();
        fresh.RestoreColumns(w, o);
        EXPECT_EQ(fresh.ColumnWidths(), before) << name;
        EXPECT_EQ(fresh.ColumnOrder()[FrozenColumns], colDescr) << name;
    }

    // A column dragged in front of Idx and Name goes back.
    header->moveSection(header->visualIndex(colOut), 0);
    EXPECT_EQ(FGrid.ColumnOrder()[0], colIdx);
    EXPECT_EQ(FGrid.ColumnOrder()[1], colName);
}

TEST_F(PortGrid, ARightClickInEitherViewOpensTheMenuOfItsRow)
{
    const std::pair<QTableView*, int> clicks[] = {{&FGrid, colIn}, {FGrid.FrozenView(), colName}};
    int row = 4;
    for (const auto& [view, column] : clicks) {
        ++row;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            shown = menu != nullptr;
            if (!shown)
                return;
            ActionOf(*menu, QStringLiteral("Im &Diagramm anzeigen"))->trigger();
            menu->close();
        });
        const QPoint pos = view->visualRect(Index(row, column)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view->viewport(), &event);
        EXPECT_TRUE(shown) << view->objectName().toStdString();
        EXPECT_EQ(FGrid.currentIndex().row(), row) << view->objectName().toStdString();
    }
}
