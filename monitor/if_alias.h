#pragma once

#include "monitor/records.h"

#include <cstdint>
#include <string>

namespace Snmp {

// Writes AText as the interface's ifAlias and reads it back. Over v1/v2c the write goes out
// with AWriteCommunity and the read with the settings' own community; SNMPv3 uses the
// settings' user for both. Returns what the device reports afterwards, or AText when only the
// read-back failed (the write went through). A failed write raises its error.
std::string WriteIfAlias(const TSnmpSettings& ASettings, const std::string& AWriteCommunity, int32_t AIfIndex,
                         const std::string& AText);

} // namespace Snmp
