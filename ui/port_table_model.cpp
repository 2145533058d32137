#include "ui/port_table_model.h"

#include "monitor/formatting.h"
#include "ui/qt_text.h"
#include "util/number_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace Ui {

namespace {

struct TColumnDef {
    const char* Header;
    int Width;
};

constexpr std::array<TColumnDef, ColumnCount> kColumns = {{
    {"Idx", 50}, {"Name", 130}, {"Beschreibung", 190}, {"IP-Adressen", 200}, {"Status", 70},
    {"Speed", 85}, {"In", 115}, {"Out", 115}, {"In %", 80}, {"Out %", 80}, {"Peak In", 115},
    {"Peak Out", 115}, {"Ø In", 115}, {"Ø Out", 115}, {"Fehler In", 70}, {"Fehler Out", 75},
    {"Zähler", 60},
}};

int CompareText(const std::string& A, const std::string& B)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        const int a = lower(static_cast<unsigned char>(A[i]));
        const int b = lower(static_cast<unsigned char>(B[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

template <typename T>
int CompareExact(T A, T B)
{
    return A < B ? -1 : B < A ? 1 : 0;
}

// Rates and percentages that differ only by rounding noise sort as equal.
int CompareDouble(double A, double B)
{
    const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(A), std::fabs(B)));
    if (std::fabs(A - B) <= tolerance)
        return 0;
    return A < B ? -1 : 1;
}

QString Percent(double AValue)
{
    return Q(Util::FormatFixed(AValue, 1) + " %");
}

} // namespace

QString ColumnHeader(int AColumn)
{
    return QString::fromUtf8(kColumns[static_cast<size_t>(AColumn)].Header);
}

int ColumnWidth(int AColumn)
{
    return kColumns[static_cast<size_t>(AColumn)].Width;
}

int CompareByColumn(const Snmp::TPortInfo& A, const Snmp::TPortInfo& B, int AColumn)
{
    switch (AColumn) {
    case colIdx: return CompareExact(A.IfIndex, B.IfIndex);
    case colName: return CompareText(A.DisplayName(), B.DisplayName());
    case colDescr: return CompareText(A.Description(), B.Description());
    case colIp: return CompareText(A.IpSortKey(), B.IpSortKey());
    case colStatus: return CompareExact(A.OperStatus, B.OperStatus);
    case colSpeed: return CompareDouble(static_cast<double>(A.SpeedBps), static_cast<double>(B.SpeedBps));
    case colIn: return CompareDouble(A.InBps, B.InBps);
    case colOut: return CompareDouble(A.OutBps, B.OutBps);
    case colInPct: return CompareDouble(A.InPct(), B.InPct());
    case colOutPct: return CompareDouble(A.OutPct(), B.OutPct());
    case colPeakIn: return CompareDouble(A.PeakIn, B.PeakIn);
    case colPeakOut: return CompareDouble(A.PeakOut, B.PeakOut);
    case colAvgIn: return CompareDouble(A.AvgIn(), B.AvgIn());
    case colAvgOut: return CompareDouble(A.AvgOut(), B.AvgOut());
    case colErrIn: return CompareDouble(static_cast<double>(A.InErrDelta), static_cast<double>(B.InErrDelta));
    case colErrOut: return CompareDouble(static_cast<double>(A.OutErrDelta), static_cast<double>(B.OutErrDelta));
    case colCounter: return CompareExact(A.Use64, B.Use64);
    default: return 0;
    }
}

QString TPortTableModel::CellText(const Snmp::TPortInfo& APort, int AColumn)
{
    const bool sampled = APort.SampleCount > 0;
    const bool pct = sampled && APort.SpeedBps > 0;
    const QString none = QStringLiteral("-");
    switch (AColumn) {
    case colIdx: return QString::number(APort.IfIndex);
    case colName: return Q(APort.DisplayName());
    case colDescr: return Q(APort.Description());
    case colIp: return Q(APort.IpText());
    case colStatus: return Q(Snmp::OperStatusText(APort.OperStatus));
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
    default: return {};
    }
}

void TPortTableModel::SetRows(std::vector<Snmp::TPortInfo*> ARows)
{
    if (ARows == FRows) {
        if (!FRows.empty())
            emit dataChanged(index(0, 0), index(static_cast<int>(FRows.size()) - 1, ColumnCount - 1));
        return;
    }
    std::unordered_map<const Snmp::TPortInfo*, int> newRow;
    newRow.reserve(ARows.size());
    for (size_t i = 0; i < ARows.size(); ++i)
        newRow.emplace(ARows[i], static_cast<int>(i));
    const bool reordered = ARows.size() == FRows.size() && newRow.size() == ARows.size() &&
                           std::all_of(FRows.begin(), FRows.end(), [&](auto* APort) { return newRow.contains(APort); });
    if (!reordered) {
        beginResetModel();
        FRows = std::move(ARows);
        endResetModel();
        return;
    }
    // The same rows in a new order (a sort by a live column): a layout change keeps the
    // selection and the scroll position, which a reset would throw away every poll cycle.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after << index(newRow.at(FRows[static_cast<size_t>(old.row())]), old.column());
    FRows = std::move(ARows);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TPortTableModel::SetSortMark(int AColumn, bool ADescending)
{
    FSortCol = AColumn;
    FSortDesc = ADescending;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TPortTableModel::SetStale(std::unordered_set<const Snmp::TPortInfo*> APorts)
{
    FStale = std::move(APorts);
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(FRows.size()) - 1, ColumnCount - 1), {StaleRole});
}

int TPortTableModel::rowCount(const QModelIndex& AParent) const
{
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
    const Snmp::TPortInfo& port = *FRows[static_cast<size_t>(AIndex.row())];
    if (ARole == Qt::DisplayRole)
        return CellText(port, AIndex.column());
    if (ARole == StaleRole)
        return FStale.contains(&port);
    const bool utilisation = AIndex.column() == colInPct || AIndex.column() == colOutPct;
    if (ARole == UtilisationRole && utilisation && port.SpeedBps != 0 && port.SampleCount != 0)
        return AIndex.column() == colInPct ? port.InPct() : port.OutPct();
    return {};
}

QVariant TPortTableModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection < 0 || ASection >= ColumnCount)
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    QString text = ColumnHeader(ASection);
    if (ASection == FSortCol)
        text += FSortDesc ? QStringLiteral(" ▼") : QStringLiteral(" ▲");
    return text;
}

} // namespace Ui
