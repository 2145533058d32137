#pragma once

#include "exporter/device_state.h"
#include "util/named_values.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace Exporter {

// The column groups a scrape reads, one bit each.
enum TColumnGroup : uint32_t { ColumnOctets = 1, ColumnErrors = 2, ColumnDiscards = 4, ColumnStatus = 8, ColumnPackets = 16 };

// The names of the groups in a profile's "columns", in the order of their bits.
inline constexpr auto ColumnGroups = Util::NamedValues<TColumnGroup>({
    {"octets", ColumnOctets}, {"errors", ColumnErrors}, {"discards", ColumnDiscards}, {"status", ColumnStatus},
    {"packets", ColumnPackets}});
// The values of ifAdminStatus by name.
inline constexpr auto AdminStatuses = Util::NamedValues<int32_t>({{"up", 1}, {"down", 2}, {"testing", 3}});

// An ifType as its number (1..2147483647) or its IANAifType-MIB name, letter case ignored;
// only the common names are known, any other type is given by number.
std::optional<int32_t> ParseIfType(std::string_view ANameOrNumber);

// One text column's condition. The expressions (RE2: linear in the text, no backtracking)
// are searched for anywhere in the text, so "Gi" admits "Gi0/1" and "TenGi0/1"; anchors
// (^...$) ask for the whole text. A device's texts can be of any length: only their first
// MatchedBytes are matched.
struct TTextFilter {
    static constexpr size_t MatchedBytes = 1024;

    std::shared_ptr<const re2::RE2> Match;     // the text must contain a match
    std::shared_ptr<const re2::RE2> Exclude;   // the text must not contain a match

    bool Admits(const std::string& AText) const;
    bool Empty() const { return !Match && !Exclude; }
};

// An expression for a text filter, or null with the reason (German) in AError.
std::shared_ptr<const re2::RE2> CompileTextPattern(const std::string& APattern, std::string& AError);

// Which interfaces a scrape reports: every condition that is set must hold, and a filter
// without conditions admits every interface. An interface whose type or admin status the
// device did not give (0) fails a condition on it: a filter that asks for ethernet ports or
// for ports that are up reports only the interfaces known to be such.
struct TInterfaceFilter {
    std::set<int32_t> IfTypes;   // empty: any type
    TTextFilter Name;
    TTextFilter Descr;
    TTextFilter Alias;
    int32_t AdminStatus = 0;     // 0: any

    bool Admits(const TInterfaceInfo& AInterface) const;
    bool Empty() const;
};

// What a scrape reads and of which interfaces.
struct TProfile {
    uint32_t Columns = ColumnOctets | ColumnErrors | ColumnStatus;   // TColumnGroup bits
    TInterfaceFilter Interfaces;
};

// The columns of the measurement's cycle (Snmp::TCycleColumns) that read the groups AGroups;
// status stands for the operational and the administrative state.
uint32_t CycleColumnsOf(uint32_t AGroups);

} // namespace Exporter
