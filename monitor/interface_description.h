#pragma once

#include "snmp/client.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Snmp {

// What the descriptive columns of IF-MIB say of one interface; 0 or empty where a column was
// not read or has no row for it.
struct TInterfaceDescription {
    int32_t IfIndex = 0;
    bool Use64 = false;        // the 64-bit counters answer
    uint64_t SpeedBps = 0;
    std::string Name;          // ifName; empty without ifXTable
    std::string Descr;
    std::string Alias;         // ifAlias
    int32_t IfType = 0;        // IANA ifType
    int32_t AdminStatus = 0;   // ifAdminStatus
    int32_t OperStatus = 0;    // ifOperStatus
};

// The columns read besides ifDescr, which gives the rows.
enum TDescriptionColumn : uint32_t {
    DescribeName = 1u << 0,          // ifName
    DescribeAlias = 1u << 1,         // ifAlias
    DescribeType = 1u << 2,          // ifType
    DescribeAdminStatus = 1u << 3,   // ifAdminStatus
    DescribeOperStatus = 1u << 4,    // ifOperStatus
    DescribeSpeed = 1u << 5,         // ifSpeed and ifHighSpeed
};

// Reads the descriptive columns from walks of them: the caller walks Roots() and hands the
// results, in that order, to Rows(). Over v2c and v3 ifHCInOctets is walked last: an interface
// whose row there is a Counter64 has 64-bit counters that can be polled.
class TInterfaceDescriptionReader {
public:
    TInterfaceDescriptionReader(uint32_t AColumns, TSnmpVersion AVersion);

    // ifDescr first.
    const std::vector<std::string>& Roots() const noexcept { return FRoots; }
    // Whether ifHCInOctets is among the roots (the last one).
    bool ReadsCounterWidth() const noexcept { return FCounterWidth; }

    // One description per ifDescr row, sorted by IfIndex. The caller has dealt with a failed
    // ifDescr walk and with failures that concern the whole agent; another column whose walk
    // failed counts as one without rows, and rows without a value (exceptions) are passed over.
    std::vector<TInterfaceDescription> Rows(std::span<const TWalkResult> AWalks) const;

private:
    std::vector<size_t> FColumns;   // positions in the table of columns, in the order of Roots()
    std::vector<std::string> FRoots;
    bool FCounterWidth = false;
};

} // namespace Snmp
