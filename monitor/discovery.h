#pragma once

#include "monitor/port_info.h"
#include "monitor/records.h"
#include "snmp/client.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Snmp {

// Reads the device identity and one TPortInfo per ifTable row with its descriptive columns,
// speed, counter width and addresses, sorted by IfIndex. One Get, then at most twelve walks
// side by side.
// Time-outs, authentication errors and a failed ifDescr walk end it; an empty ifTable raises
// an ESnmpError. ADevice may hold the system group even when a later step fails.
std::vector<TPortInfo> DiscoverInterfaces(const TSnmpSettings& ASettings, TDeviceInfo& ADevice);
// The same over a client that the caller keeps, so that its SNMPv3 engine data and keys serve
// the following requests too.
std::vector<TPortInfo> DiscoverInterfaces(TSnmpClient& AClient, TDeviceInfo& ADevice);

// The rows of an optional column's walk: an SNMP error other than a time-out, a transport or
// an authentication error gives no rows; those raise.
std::vector<TSnmpVarBind> OptionalRows(TWalkResult& AWalk);
// The instance part of an OID below a column ("192.168.1.1" of ipAdEntNetMask.192.168.1.1).
std::string OidSuffix(std::string_view AOid, std::string_view AColumn);

// Rows by ifIndex while discovery joins the columns; the list owns the objects.
using TPortMap = std::unordered_map<int32_t, TPortInfo*>;

// The walked address columns of IP-MIB.
struct TIpAddressRows {
    std::vector<TSnmpVarBind> NetMasks;        // ipAdEntNetMask
    std::vector<TSnmpVarBind> Ipv4IfIndexes;   // ipAdEntIfIndex
    std::vector<TSnmpVarBind> Prefixes;        // ipAddressPrefix
    std::vector<TSnmpVarBind> IfIndexes;       // ipAddressIfIndex
};

// Adds the IPv4 addresses of ipAddrTable (or, when it has none, of ipAddressTable) and the
// IPv6 addresses of ipAddressTable to the rows, with their prefix lengths.
void MapIpAddresses(const TIpAddressRows& ARows, const TPortMap& APorts);

} // namespace Snmp
