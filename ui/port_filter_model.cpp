/*
 * Filters and sorts the interface rows for the grid. CompareByColumn gives a three-way result per
 * column, and lessThan reverses it for a descending sort and breaks ties by ascending interface
 * index. filterAcceptsRow applies an up-only switch and a case-folded substring search. Dynamic
 * sorting is off, so rows move only when SetFilter, SetSort, SortBy or HoldOrder(false) calls
 * invalidate. While an order is held, FHeldRanks maps each shown port pointer to its place, and
 * lessThan puts that place before the column comparison.
 */
#include "ui/port_filter_model.h"

#include "ui/port_table_model.h"
#include "ui/qt_text.h"
#include "util/text_util.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Ui {

namespace {

int CompareText(const std::string& A, const std::string& B)
{
    // Only ASCII A-Z is folded, so other bytes such as UTF-8 umlauts compare by byte value. When
    // one string is a prefix of the other, the shorter sorts first, so "eth1" comes before
    // "eth10".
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
    // The tolerance scales with the smaller magnitude and has a floor of 1e-12. For 1e9 and
    // 1e9+0.0005 the tolerance is 1e-3, so the two compare equal.
    const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(A), std::fabs(B)));
    if (std::fabs(A - B) <= tolerance)
        return 0;
    return A < B ? -1 : 1;
}

} // namespace

// An unknown column returns 0, so lessThan orders those rows by IfIndex alone.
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
    // Rows with Use64 false sort before rows with Use64 true.
    case colCounter: return CompareExact(A.Use64, B.Use64);
    default: return 0;
    }
}

TPortFilterModel::TPortFilterModel(TPortTableModel* ASource, QObject* AParent)
    : QSortFilterProxyModel(AParent), FSource(ASource)
{
    // With dynamic sorting off, new values in the source do not reorder rows by themselves.
    setDynamicSortFilter(false);
    setSourceModel(ASource);
    // Another list: the places held belong to rows that are gone.
    connect(ASource, &QAbstractItemModel::modelReset, this, [this] { FHeldRanks.clear(); });
    // Qt sorts ascending by lessThan, which holds the direction itself: so ties keep ascending
    // interface indices when the column sorts descending.
    sort(0, Qt::AscendingOrder);
}

void TPortFilterModel::SetFilter(const QString& AText, bool AOnlyUp)
{
    // The filter is lowercased once here, with the same folding that is applied to each row's
    // text.
    FFilter = Util::AsciiLower(Std(AText.trimmed()));
    FOnlyUp = AOnlyUp;
    invalidate();
}

void TPortFilterModel::SortBy(int AColumn)
{
    // Clicking the sorted column again flips its direction. A different column starts descending
    // when its number is colSpeed or higher in the column numbering.
    SetSort(AColumn, AColumn == FSortCol ? !FSortDesc : AColumn >= colSpeed);
}

void TPortFilterModel::SetSort(int AColumn, bool ADescending)
{
    // An out-of-range column, such as one from saved settings, changes nothing.
    if (AColumn < 0 || AColumn >= ColumnCount)
        return;
    FSortCol = AColumn;
    FSortDesc = ADescending;
    // All headers are announced as changed so the arrow moves from the old column to the new one.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // Old places are cleared before sorting so they cannot pin the previous order. When holding,
    // the new order is then recorded.
    FHeldRanks.clear();
    invalidate();
    if (FHolding)
        HoldOrder(true);
}

void TPortFilterModel::HoldOrder(bool AHold)
{
    FHolding = AHold;
    FHeldRanks.clear();
    if (!AHold) {
        invalidate();
        return;
    }
    // Rank equals the current proxy row. A port missing from the map, such as a new row, ranks as
    // int max and sorts after all held rows.
    for (int row = 0; row < rowCount(); ++row)
        FHeldRanks.emplace(Port(index(row, 0)), row);
}

Snmp::TPortInfo* TPortFilterModel::Port(const QModelIndex& AIndex) const
{
    const QModelIndex source = mapToSource(AIndex);
    // The proxy row is mapped to its source row, which indexes the source model's list of port
    // pointers.
    return source.isValid() ? FSource->Rows()[static_cast<size_t>(source.row())] : nullptr;
}

QModelIndex TPortFilterModel::IndexOf(const Snmp::TPortInfo* APort, int AColumn) const
{
    const std::vector<Snmp::TPortInfo*>& rows = FSource->Rows();
    const auto found = std::find(rows.begin(), rows.end(), APort);
    // A null port gives an invalid index even if the list contains a null entry.
    if (APort == nullptr || found == rows.end())
        return {};
    return mapFromSource(FSource->index(static_cast<int>(found - rows.begin()), AColumn));
}

QVariant TPortFilterModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    QVariant header = QSortFilterProxyModel::headerData(ASection, AOrientation, ARole);
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection != FSortCol)
        return header;
    // Only the display text of the sorted horizontal section gets the arrow.
    return header.toString() + (FSortDesc ? QStringLiteral(" ▼") : QStringLiteral(" ▲"));
}

const Snmp::TPortInfo& TPortFilterModel::SourcePort(int ASourceRow) const
{
    return *FSource->Rows()[static_cast<size_t>(ASourceRow)];
}

bool TPortFilterModel::filterAcceptsRow(int ASourceRow, const QModelIndex&) const
{
    const Snmp::TPortInfo& port = SourcePort(ASourceRow);
    if (FOnlyUp && !port.IsUp())
        return false;
    if (FFilter.empty())
        return true;
    // The fields are joined with blanks, so a filter can match across two fields. For example, "5
    // eth" matches index 5 named eth0.
    const std::string haystack = Util::AsciiLower(std::to_string(port.IfIndex) + " " + port.Name + " " + port.Descr +
                                                  " " + port.Alias + " " + port.IpText());
    return haystack.find(FFilter) != std::string::npos;
}

bool TPortFilterModel::lessThan(const QModelIndex& ALeft, const QModelIndex& ARight) const
{
    // Rates equal within rounding noise make the comparison non-transitive; Qt's stable merge
    // sort copes with that where an introsort may not.
    const Snmp::TPortInfo& a = SourcePort(ALeft.row());
    const Snmp::TPortInfo& b = SourcePort(ARight.row());
    // Held places decide first; the column comparison applies only between rows of equal rank.
    if (!FHeldRanks.empty()) {
        const auto rank = [&](const Snmp::TPortInfo& APort) {
            const auto found = FHeldRanks.find(&APort);
            return found == FHeldRanks.end() ? std::numeric_limits<int>::max() : found->second;
        };
        if (const int left = rank(a), right = rank(b); left != right)
            return left < right;
    }
    int r = CompareByColumn(a, b, FSortCol);
    // Only the column result is reversed, so the IfIndex tie-break below stays ascending.
    if (FSortDesc)
        r = -r;
    if (r == 0)
        r = CompareExact(a.IfIndex, b.IfIndex);
    return r < 0;
}

} // namespace Ui
