/*
 * Presents the window's interfaces as a flat Qt table, one row per TPortInfo pointer in FRows and
 * one column per entry of kColumns. CellText builds each display string, and data() answers the
 * custom roles by looking the row's pointer up in the stale, alarm and muted sets. Rows are
 * identified by pointer, so those sets only match when they hold the same objects as FRows.
 * SetRows, SetStale and SetAlarmed announce changes as one dataChanged over the whole table, or as
 * a model reset when the row list itself changed.
 */
#include "ui/port_table_model.h"

#include "monitor/formatting.h"
#include "ui/qt_text.h"
#include "util/number_format.h"

#include <array>

namespace Ui {

namespace {

// One grid column: its header as UTF-8 text and the width that ColumnWidth hands out.
struct TColumnDef {
    const char* Header;
    int Width;
};

// One entry per TPortColumn value, in the enum's order, because ColumnHeader and ColumnWidth index
// this array directly by column number.
constexpr std::array<TColumnDef, ColumnCount> kColumns = {{
    {"Idx", 50}, {"Name", 130}, {"Beschreibung", 190}, {"IP-Adressen", 200}, {"Status", 70},
    {"Speed", 85}, {"In", 115}, {"Out", 115}, {"In %", 80}, {"Out %", 80}, {"Peak In", 115},
    {"Peak Out", 115}, {"Ø In", 115}, {"Ø Out", 115}, {"Fehler In", 70}, {"Fehler Out", 75},
    {"Zähler", 60},
}};

// Formats the value with Util::FormatFixed at precision 1 and appends a space and a percent sign.
QString Percent(double AValue)
{
    return Q(Util::FormatFixed(AValue, 1) + " %");
}

} // namespace

QString ColumnHeader(int AColumn)
{
    // Headers such as the average and counter columns contain non-ASCII characters, hence
    // fromUtf8. The column must lie in 0..ColumnCount-1; headerData checks this before calling.
    return QString::fromUtf8(kColumns[static_cast<size_t>(AColumn)].Header);
}

int ColumnWidth(int AColumn)
{
    return kColumns[static_cast<size_t>(AColumn)].Width;
}

QString TPortTableModel::CellText(const Snmp::TPortInfo& APort, int AColumn)
{
    // Before the first sample the rate, peak, average and error columns show "-". The percent
    // columns also need a speed above zero.
    const bool sampled = APort.SampleCount > 0;
    const bool pct = sampled && APort.SpeedBps > 0;
    const QString none = QStringLiteral("-");
    switch (AColumn) {
    case colIdx: return QString::number(APort.IfIndex);
    case colName: return Q(APort.DisplayName());
    case colDescr: return Q(APort.Description());
    case colIp: return Q(APort.IpText());
    // A port marked Gone shows the removal text in place of its operational status, whatever that
    // status holds.
    case colStatus: return APort.Gone ? QStringLiteral("entfernt") : Q(Snmp::OperStatusText(APort.OperStatus));
    case colSpeed: return Q(Snmp::FormatSpeed(APort.SpeedBps));
    case colIn: return sampled ? Q(Snmp::FormatRate(APort.InBps)) : none;
    case colOut: return sampled ? Q(Snmp::FormatRate(APort.OutBps)) : none;
    case colInPct: return pct ? Percent(APort.InPct()) : none;
    case colOutPct: return pct ? Percent(APort.OutPct()) : none;
    case colPeakIn: return sampled ? Q(Snmp::FormatRate(APort.PeakIn)) : none;
    case colPeakOut: return sampled ? Q(Snmp::FormatRate(APort.PeakOut)) : none;
    case colAvgIn: return sampled ? Q(Snmp::FormatRate(APort.AvgIn())) : none;
    case colAvgOut: return sampled ? Q(Snmp::FormatRate(APort.AvgOut())) : none;
    case colErrIn: return sampled ? QString::number(APort.InErrDelta) : none;
    case colErrOut: return sampled ? QString::number(APort.OutErrDelta) : none;
    case colCounter: return APort.Use64 ? QStringLiteral("64 bit") : QStringLiteral("32 bit");
    // A column outside the enum yields an empty string.
    default: return {};
    }
}

void TPortTableModel::SetRows(std::vector<Snmp::TPortInfo*> ARows)
{
    // Vector equality compares the pointers element by element. For [A,B] to [A,B], only the
    // values changed in place, so a repaint suffices; [A,B] to [B,A] or [A] resets the model
    // because rows moved or vanished.
    if (ARows != FRows) {
        beginResetModel();
        FRows = std::move(ARows);
        endResetModel();
    } else if (!FRows.empty()) {
        // Covers every cell and every role, since any value of a port may have changed. An empty
        // table emits nothing, as index(-1, ...) would be invalid.
        emit dataChanged(index(0, 0), index(static_cast<int>(FRows.size()) - 1, ColumnCount - 1));
    }
}

void TPortTableModel::SetStale(std::unordered_set<const Snmp::TPortInfo*> APorts)
{
    // Emits even when the set is unchanged, but only for StaleRole, so views refresh just the
    // stale look.
    FStale = std::move(APorts);
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(FRows.size()) - 1, ColumnCount - 1), {StaleRole});
}

void TPortTableModel::SetAlarmed(std::unordered_set<const Snmp::TPortInfo*> APorts)
{
    // Unlike SetStale, an unchanged alarm set causes no repaint at all.
    if (APorts == FAlarmed)
        return;
    FAlarmed = std::move(APorts);
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(FRows.size()) - 1, ColumnCount - 1), {AlarmRole});
}

int TPortTableModel::rowCount(const QModelIndex& AParent) const
{
    // Flat table: a valid parent means a child level, which has no rows.
    return AParent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TPortTableModel::columnCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : ColumnCount;
}

QVariant TPortTableModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= static_cast<int>(FRows.size()))
        return {};
    // Dereferences the stored pointer, so each port object must stay alive as long as it is in
    // FRows.
    const Snmp::TPortInfo& port = *FRows[static_cast<size_t>(AIndex.row())];
    if (ARole == Qt::DisplayRole)
        return CellText(port, AIndex.column());
    if (ARole == StaleRole)
        return FStale.contains(&port);
    if (ARole == AlarmRole)
        return FAlarmed.contains(&port);
    if (ARole == AlarmMutedRole)
        return FMuted.contains(&port);
    // The discontinuity tooltip appears only on the In and Out rate cells, and only once at least
    // one counter jump was skipped.
    const bool rate = AIndex.column() == colIn || AIndex.column() == colOut;
    if (ARole == Qt::ToolTipRole && rate && port.Discontinuities > 0)
        return QStringLiteral("Zählersprünge ohne Wert übergangen: %1").arg(port.Discontinuities);
    const bool utilisation = AIndex.column() == colInPct || AIndex.column() == colOutPct;
    // Only the two percent cells of a sampled port with a known speed get a value; every other
    // cell gets an empty QVariant, which means no bar.
    if (ARole == UtilisationRole && utilisation && port.SpeedBps != 0 && port.SampleCount != 0)
        return AIndex.column() == colInPct ? port.InPct() : port.OutPct();
    return {};
}

QVariant TPortTableModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // Vertical headers, other roles and out-of-range sections go to the base class, which keeps
    // ColumnHeader from indexing past kColumns.
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection < 0 || ASection >= ColumnCount)
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    return ColumnHeader(ASection);
}

} // namespace Ui
