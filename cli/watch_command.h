#pragma once

#include "cli/cli_options.h"

namespace Cli {

// "watch": discovery, then a measurement at the interval until --count cycles or SIGINT or
// SIGTERM, one status line or JSON object per cycle, and the history as CSV at the end.
// Returns the exit status; raises EUsageError for bad options and the discovery's errors.
int RunWatch(const TCliOptions& AOptions);

} // namespace Cli
