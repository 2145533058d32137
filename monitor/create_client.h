#pragma once

#include "monitor/records.h"
#include "snmp/client.h"

#include <memory>

namespace Snmp {

// A new client configured from the settings. Every worker makes its own; clients are never
// shared between threads. SNMPv3 engine discovery is left to the client.
std::unique_ptr<TSnmpClient> CreateClient(const TSnmpSettings& ASettings);

} // namespace Snmp
