#pragma once

#include "monitor/port_info.h"

#include <QSortFilterProxyModel>

#include <string>
#include <unordered_map>

namespace Ui {

class TPortTableModel;

// -1, 0 or +1 by the sort key of the column; 0 for an unknown column.
int CompareByColumn(const Snmp::TPortInfo& A, const Snmp::TPortInfo& B, int AColumn);

// What the grid shows of the port model: the interfaces that pass the filter, ordered by the
// sorted column and, where that ties, by interface index (ascending in either direction). The
// header of the sorted column carries an arrow. Rows are filtered and sorted only when asked to,
// always from the port model's order, so that a refresh gives the same order as a click.
class TPortFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    TPortFilterModel(TPortTableModel* ASource, QObject* AParent);

    // Only the interfaces that are up when AOnlyUp, and only those whose index, name,
    // description, alias or addresses contain AText (blanks around it and the letter case of
    // A-Z aside). Filters and sorts anew, also when only the interfaces' values changed.
    void SetFilter(const QString& AText, bool AOnlyUp);
    // A click on a column header: the sorted column again turns the order round; another column
    // sorts ascending, speeds, rates and counts largest first. Sorts anew.
    void SortBy(int AColumn);
    // Sorts by the column in the direction given, as a start-up restores it; a column that is
    // not one of the grid's changes nothing.
    void SetSort(int AColumn, bool ADescending);
    // While held, the rows keep the order they have now (a rate changes every cycle, and a row
    // would move under the pointer); new rows come after them. Released, they are sorted anew.
    // SortBy and SetSort sort anew and hold the new order.
    void HoldOrder(bool AHold);
    int SortColumn() const { return FSortCol; }
    bool SortDescending() const { return FSortDesc; }

    // The interface of a row; nullptr for an invalid index.
    Snmp::TPortInfo* Port(const QModelIndex& AIndex) const;
    // The cell of the interface in the column; invalid when the interface is not shown.
    QModelIndex IndexOf(const Snmp::TPortInfo* APort, int AColumn) const;

    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

protected:
    bool filterAcceptsRow(int ASourceRow, const QModelIndex& ASourceParent) const override;
    bool lessThan(const QModelIndex& ALeft, const QModelIndex& ARight) const override;

private:
    const Snmp::TPortInfo& SourcePort(int ASourceRow) const;

    TPortTableModel* FSource;
    std::string FFilter;   // trimmed, A-Z in lower case
    bool FOnlyUp = false;
    int FSortCol = 0;
    bool FSortDesc = false;
    bool FHolding = false;
    std::unordered_map<const Snmp::TPortInfo*, int> FHeldRanks;   // while held: the rows' places
};

} // namespace Ui
