#pragma once

#include <QTableView>

#include <memory>
#include <vector>

class QMenu;

namespace Ui {

class TUtilisationDelegate;

// Idx and Name: the columns that stay at the left edge when the grid is scrolled to the right.
inline constexpr int FrozenColumns = 2;

// The interface grid over the filter model. Idx and Name stay in view when it is scrolled to
// the right: a second view of the same model and selection lies over its left edge and shows
// only those columns. It scrolls to the right column by column, so that no column lies half
// under them (a number right-aligned in it would show cut), and as far as the last column shows
// whole. Scrolling to a cell of those columns moves the grid up or down only, so that a sort or
// a refresh that brings the selected row into view keeps the columns in view.
// The other columns can be moved and resized. Ctrl+C copies the selected rows, and the row menu
// copies rows, asks for a new description and shows a row in the chart.
class TPortGrid : public QTableView {
    Q_OBJECT
public:
    TPortGrid(QAbstractItemModel* AModel, QWidget* AParent);

    TUtilisationDelegate* Delegate() const { return FDelegate; }
    QTableView* FrozenView() const { return FFrozen; }
    // Whether the row menu's "Beschreibung ändern ..." can be chosen.
    void SetRenameEnabled(bool AEnabled);

    // The width of every column, by column.
    std::vector<int> ColumnWidths() const;
    // The columns in the order shown, left to right.
    std::vector<int> ColumnOrder() const;
    // Takes back what ColumnWidths and ColumnOrder gave. A list that does not fit the columns
    // (another count, a width below the header's least, an order that is no arrangement of the
    // columns or that moves a frozen one) leaves the grid as it is.
    void RestoreColumns(const std::vector<int>& AWidths, const std::vector<int>& AOrder);

    // The cell texts of the rows, in the order of the columns shown: cells apart by tabs, rows
    // by line ends; with the column headers first when AWithHeader. Tabs and line breaks in a
    // text become blanks.
    QString RowsText(const std::vector<int>& ARows, bool AWithHeader) const;
    // The menu of a row (-1: of no row): "Zeile kopieren", "Alle sichtbaren Zeilen kopieren",
    // "Beschreibung ändern ...", "Im Diagramm anzeigen", "Alarme für dieses Interface stumm".
    std::unique_ptr<QMenu> RowMenu(int ARow);

    void scrollTo(const QModelIndex& AIndex, ScrollHint AHint = EnsureVisible) override;

signals:
    // "Beschreibung ändern ..." of the row menu, with the row selected.
    void RenameRequested();
    // "Alarme für dieses Interface stumm" of the row menu, switched on or off.
    void AlarmMuteRequested(int ARow, bool AMute);
    // The pointer came over the rows (of either view), or left them for somewhere else.
    void PointerOverRows(bool AOver);

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;

private:
    int FrozenWidth() const;
    void PlaceFrozen();
    // The scroll positions at which a column's left edge meets the frozen columns' right edge,
    // rising, and the end of the scroll range where no such position lies beyond it.
    std::vector<int> ColumnStops() const;
    // Moves the grid from where it was scrolled to the next column stop in that direction.
    void SnapScroll(int AValue);
    // Moves the grid to the column stop at or after AValue (AForward), else at or before it.
    void SnapTo(int AValue, bool AForward);
    // Tells whether the pointer is over the rows, once the pointer has settled in one view.
    void TellPointer();
    void SelectRow(int ARow);
    std::vector<int> SelectedRows() const;
    void ColumnMoved(int AFromVisual, int AToVisual);

    TUtilisationDelegate* FDelegate;
    QTableView* FFrozen;
    bool FRenameEnabled = false;
    bool FUndoingMove = false;
    bool FSnapping = false;
    bool FOverGrid = false;     // the pointer is over the grid's rows
    bool FOverFrozen = false;   // over the frozen view's
    bool FOverRows = false;     // as last told
    int FScrolledTo = 0;   // the column stop the grid stands at
};

} // namespace Ui
