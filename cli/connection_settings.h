#pragma once

#include "cli/cli_options.h"
#include "monitor/records.h"

namespace Cli {

// The connection options as the monitoring core takes them.
Snmp::TSnmpSettings ConnectionSettings(const TCliOptions& AOptions);

} // namespace Cli
