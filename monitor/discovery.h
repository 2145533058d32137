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
// speed, counter width and addresses, sorted by IfIndex. One Get and at most twelve walks.
// Time-outs, authentication errors and a failed ifDescr walk end it; an empty ifTable raises
// an ESnmpError. ADevice may hold the system group even when a later step fails.
std::vector<TPortInfo> DiscoverInterfaces(const TSnmpSettings& ASettings, TDeviceInfo& ADevice);
// The same over a client that the caller keeps, so that its SNMPv3 engine data and keys serve
// the following requests too.
std::vector<TPortInfo> DiscoverInterfaces(TSnmpClient& AClient, TDeviceInfo& ADevice);

// Walk of an optional column: an SNMP error other than a time-out or an authentication
// error gives no bindings.
std::vector<TSnmpVarBind> TryWalk(TSnmpClient& AClient, const std::string& ARootOid);
// The instance part of an OID below a column ("192.168.1.1" of ipAdEntNetMask.192.168.1.1).
std::string OidSuffix(std::string_view AOid, std::string_view AColumn);

// Rows by ifIndex while discovery joins the columns; the list owns the objects.
using TPortMap = std::unordered_map<int32_t, TPortInfo*>;

// Adds the IPv4 addresses of ipAddrTable (or, when it has none, of ipAddressTable) and the
// IPv6 addresses of ipAddressTable to the rows, with their prefix lengths.
void MapIpAddresses(TSnmpClient& AClient, const TPortMap& APorts);

} // namespace Snmp
