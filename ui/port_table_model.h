#pragma once

#include "monitor/port_info.h"

#include <QAbstractTableModel>

#include <unordered_set>
#include <vector>

namespace Ui {

// Columns of the interface grid, in display order.
enum TPortColumn : int {
    colIdx, colName, colDescr, colIp, colStatus, colSpeed, colIn, colOut, colInPct, colOutPct,
    colPeakIn, colPeakOut, colAvgIn, colAvgOut, colErrIn, colErrOut, colCounter, ColumnCount
};

// The utilisation in percent (double) of the "In %" and "Out %" cells, for the bars; no value
// where no bar is drawn (unknown speed, no sample yet, other columns).
inline constexpr int UtilisationRole = Qt::UserRole + 1;
// True (bool) for the cells of an interface whose values are no longer live: its last poll
// cycle failed, or the measurement was stopped.
inline constexpr int StaleRole = Qt::UserRole + 2;
// True (bool) for the cells of an interface with an alarm that has not cleared.
inline constexpr int AlarmRole = Qt::UserRole + 3;
// True (bool) for the cells of an interface whose alarms are muted.
inline constexpr int AlarmMutedRole = Qt::UserRole + 4;

// Header texts and widths of the grid columns.
QString ColumnHeader(int AColumn);
int ColumnWidth(int AColumn);

// The window's interfaces in the order of the device; the window owns them, the model only reads
// them, so a refresh of many rows is one signal, not a widget per cell. What the grid shows of
// them, and in which order, is the filter model's (port_filter_model.h).
class TPortTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes the new row list; the same objects in the same order are only repainted, anything
    // else resets the model.
    void SetRows(std::vector<Snmp::TPortInfo*> ARows);
    const std::vector<Snmp::TPortInfo*>& Rows() const { return FRows; }
    // The interfaces whose values are no longer live; the rows are repainted.
    void SetStale(std::unordered_set<const Snmp::TPortInfo*> APorts);
    // The interfaces with an alarm standing; the rows are repainted.
    void SetAlarmed(std::unordered_set<const Snmp::TPortInfo*> APorts);
    void SetMuted(std::unordered_set<const Snmp::TPortInfo*> APorts) { FMuted = std::move(APorts); }

    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

    // The 17 cell texts of one interface, as the grid shows them.
    static QString CellText(const Snmp::TPortInfo& APort, int AColumn);

private:
    std::vector<Snmp::TPortInfo*> FRows;
    std::unordered_set<const Snmp::TPortInfo*> FStale;
    std::unordered_set<const Snmp::TPortInfo*> FAlarmed;
    std::unordered_set<const Snmp::TPortInfo*> FMuted;
};

} // namespace Ui
