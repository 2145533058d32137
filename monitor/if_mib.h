#pragma once

// The MIB objects the monitor reads and writes: the system group, IF-MIB's ifTable and
// ifXTable, and IP-MIB's address tables. Columns are given without the instance; the
// "Prefix" forms end in a dot so that an ifIndex can be appended.
namespace Snmp::IfMib {

// SNMPv2-MIB system group (scalars, instance .0).
constexpr const char* SysDescr = "1.3.6.1.2.1.1.1.0";
constexpr const char* SysUpTime = "1.3.6.1.2.1.1.3.0";
constexpr const char* SysUpTimeObject = "1.3.6.1.2.1.1.3";   // GetNext of it gives sysUpTime.0
constexpr const char* SysName = "1.3.6.1.2.1.1.5.0";

// ifNumber (scalar) and ifTable.
constexpr const char* IfNumber = "1.3.6.1.2.1.2.1.0";
constexpr const char* IfDescr = "1.3.6.1.2.1.2.2.1.2";
constexpr const char* IfSpeed = "1.3.6.1.2.1.2.2.1.5";
constexpr const char* IfAdminStatus = "1.3.6.1.2.1.2.2.1.7";
constexpr const char* IfOperStatus = "1.3.6.1.2.1.2.2.1.8";
constexpr const char* IfType = "1.3.6.1.2.1.2.2.1.3";
constexpr const char* IfInOctets = "1.3.6.1.2.1.2.2.1.10";
constexpr const char* IfInUcastPkts = "1.3.6.1.2.1.2.2.1.11";
constexpr const char* IfInDiscards = "1.3.6.1.2.1.2.2.1.13";
constexpr const char* IfInErrors = "1.3.6.1.2.1.2.2.1.14";
constexpr const char* IfOutOctets = "1.3.6.1.2.1.2.2.1.16";
constexpr const char* IfOutUcastPkts = "1.3.6.1.2.1.2.2.1.17";
constexpr const char* IfOutDiscards = "1.3.6.1.2.1.2.2.1.19";
constexpr const char* IfOutErrors = "1.3.6.1.2.1.2.2.1.20";

// ifXTable.
constexpr const char* IfName = "1.3.6.1.2.1.31.1.1.1.1";
constexpr const char* IfInMulticastPkts = "1.3.6.1.2.1.31.1.1.1.2";
constexpr const char* IfInBroadcastPkts = "1.3.6.1.2.1.31.1.1.1.3";
constexpr const char* IfOutMulticastPkts = "1.3.6.1.2.1.31.1.1.1.4";
constexpr const char* IfOutBroadcastPkts = "1.3.6.1.2.1.31.1.1.1.5";
constexpr const char* IfHCInOctets = "1.3.6.1.2.1.31.1.1.1.6";
constexpr const char* IfHCInUcastPkts = "1.3.6.1.2.1.31.1.1.1.7";
constexpr const char* IfHCInMulticastPkts = "1.3.6.1.2.1.31.1.1.1.8";
constexpr const char* IfHCInBroadcastPkts = "1.3.6.1.2.1.31.1.1.1.9";
constexpr const char* IfHCOutOctets = "1.3.6.1.2.1.31.1.1.1.10";
constexpr const char* IfHCOutUcastPkts = "1.3.6.1.2.1.31.1.1.1.11";
constexpr const char* IfHCOutMulticastPkts = "1.3.6.1.2.1.31.1.1.1.12";
constexpr const char* IfHCOutBroadcastPkts = "1.3.6.1.2.1.31.1.1.1.13";
constexpr const char* IfHighSpeed = "1.3.6.1.2.1.31.1.1.1.15";
constexpr const char* IfAlias = "1.3.6.1.2.1.31.1.1.1.18";
constexpr const char* IfAliasPrefix = "1.3.6.1.2.1.31.1.1.1.18.";
constexpr const char* IfCounterDiscontinuityTime = "1.3.6.1.2.1.31.1.1.1.19";

// IP-MIB: ipAddrTable (IPv4 only) and ipAddressTable (both families).
constexpr const char* IpAdEntIfIndex = "1.3.6.1.2.1.4.20.1.2";
constexpr const char* IpAdEntNetMask = "1.3.6.1.2.1.4.20.1.3";
constexpr const char* IpAddressIfIndex = "1.3.6.1.2.1.4.34.1.3";
constexpr const char* IpAddressPrefix = "1.3.6.1.2.1.4.34.1.5";

// ifOperStatus up(1).
constexpr int OperStatusUp = 1;

} // namespace Snmp::IfMib
