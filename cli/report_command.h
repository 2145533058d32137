#pragma once

#include "cli/cli_options.h"

namespace Cli {

// "report": per recorded interface of a device (--host, --port) from --from to --to (default:
// the last 24 hours), in and out: average, maximum, 95th percentile of the 5-minute averages,
// volume and the time above the alarm (--alarm, per cent of the speed, 80 by default); as
// text, JSON lines (--json) or CSV (--csv). Returns the exit status; raises EUsageError for bad
// options.
int RunReport(const TCliOptions& AOptions);

} // namespace Cli
