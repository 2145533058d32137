#pragma once

#include "cli/cli_options.h"

namespace Cli {

// "history": the recorded samples of a device (--host, --port) from --from to --to (default:
// the last 24 hours), of one interface (--interface NAME) or all, averaged over --step seconds
// where given; as text, JSON lines (--json) or CSV (--csv). Returns the exit status; raises
// EUsageError for bad options.
int RunHistory(const TCliOptions& AOptions);

} // namespace Cli
