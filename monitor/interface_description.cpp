/*
 * Builds interface descriptions from walks of ifDescr and of chosen IF-MIB columns. The
 * constructor fixes the order of the roots: ifDescr, then the selected entries of kColumns in
 * table order, then ifHCInOctets on v2c and v3. Rows relies on that same order, so walk 1 + c
 * belongs to FColumns[c] and the counter-width walk comes last. Values reach a row by the last arc
 * of their OID, which is taken as the ifIndex.
 */
#include "monitor/interface_description.h"

#include "monitor/if_mib.h"
#include "snmp/varbind.h"
#include "snmp/oid.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace Snmp {

namespace {

using TBind = TSnmpVarBind;

// Apply writes one binding's value into the description.
struct TColumn {
    uint32_t Flag;
    const char* Oid;
    void (*Apply)(TInterfaceDescription& AInterface, const TBind& ABind);
};

// ifSpeed saturates at 4 294 967 295 on fast links and ifHighSpeed is rounded to whole Mbit/s
// on slow ones: the larger of the two wins (ifHighSpeed is applied after ifSpeed).
constexpr std::array<TColumn, 7> kColumns = {{
    {DescribeSpeed, IfMib::IfSpeed, [](TInterfaceDescription& i, const TBind& b) { i.SpeedBps = b.UIntValue; }},
    {DescribeAdminStatus, IfMib::IfAdminStatus,
     [](TInterfaceDescription& i, const TBind& b) { i.AdminStatus = static_cast<int32_t>(b.IntValue); }},
    {DescribeOperStatus, IfMib::IfOperStatus,
     [](TInterfaceDescription& i, const TBind& b) { i.OperStatus = static_cast<int32_t>(b.IntValue); }},
    {DescribeName, IfMib::IfName, [](TInterfaceDescription& i, const TBind& b) { i.Name = b.StrValue; }},
    {DescribeAlias, IfMib::IfAlias, [](TInterfaceDescription& i, const TBind& b) { i.Alias = b.StrValue; }},
    {DescribeType, IfMib::IfType,
     [](TInterfaceDescription& i, const TBind& b) { i.IfType = static_cast<int32_t>(b.IntValue); }},
    {DescribeSpeed, IfMib::IfHighSpeed,
     [](TInterfaceDescription& i, const TBind& b) { i.SpeedBps = std::max(i.SpeedBps, b.UIntValue * 1'000'000); }},
}};

// Not read over v1, which has no Counter64.
constexpr TColumn kCounterWidth = {0, IfMib::IfHCInOctets, [](TInterfaceDescription& i, const TBind& b) {
                                       // Once any row of that ifIndex shows a Counter64, Use64
                                       // stays set.
                                       i.Use64 = i.Use64 || b.ValueType == ValueTag::Counter64;
                                   }};

} // namespace

TInterfaceDescriptionReader::TInterfaceDescriptionReader(uint32_t AColumns, TSnmpVersion AVersion)
    : FCounterWidth(AVersion != TSnmpVersion::snmpV1)
{
    FRoots.emplace_back(IfMib::IfDescr);
    // The DescribeSpeed flag matches two entries, ifSpeed and ifHighSpeed, and so adds two roots.
    // ifHighSpeed comes later in the table, so it is applied after ifSpeed.
    for (size_t c = 0; c < kColumns.size(); ++c) {
        if ((AColumns & kColumns[c].Flag) != 0) {
            FColumns.push_back(c);
            FRoots.emplace_back(kColumns[c].Oid);
        }
    }
    if (FCounterWidth)
        FRoots.emplace_back(kCounterWidth.Oid);
}

// AWalks must hold at least Roots().size() results, with ifDescr at position 0.
std::vector<TInterfaceDescription> TInterfaceDescriptionReader::Rows(std::span<const TWalkResult> AWalks) const
{
    std::vector<TInterfaceDescription> rows;
    rows.reserve(AWalks[0].Bindings.size());
    for (const TBind& bind : AWalks[0].Bindings) {
        TInterfaceDescription& row = rows.emplace_back();
        row.IfIndex = OidLastArc(bind.Oid);
        row.Descr = bind.StrValue;
    }
    // The stable sort keeps walk order among equal ifIndexes, so byIndex below ends up pointing at
    // the last of them.
    std::stable_sort(rows.begin(), rows.end(), [](const TInterfaceDescription& A, const TInterfaceDescription& B) {
        return A.IfIndex < B.IfIndex;
    });
    // Of rows with the same ifIndex, the last one takes the columns.
    std::unordered_map<int32_t, TInterfaceDescription*> byIndex;
    byIndex.reserve(rows.size());
    for (TInterfaceDescription& row : rows)
        byIndex[row.IfIndex] = &row;

    const auto apply = [&](const TWalkResult& AWalk, const TColumn& AColumn) {
        // A failed column walk leaves the column at its default of 0 or empty.
        if (AWalk.Failure)
            return;
        for (const TBind& bind : AWalk.Bindings) {
            // Bindings whose ifIndex has no ifDescr row are dropped.
            const auto found = byIndex.find(OidLastArc(bind.Oid));
            if (found != byIndex.end() && !bind.IsException())
                AColumn.Apply(*found->second, bind);
        }
    };
    for (size_t c = 0; c < FColumns.size(); ++c)
        apply(AWalks[1 + c], kColumns[FColumns[c]]);
    if (FCounterWidth)
        apply(AWalks[1 + FColumns.size()], kCounterWidth);
    return rows;
}

} // namespace Snmp
