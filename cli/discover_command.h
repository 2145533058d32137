#pragma once

#include "cli/cli_options.h"

namespace Cli {

// "discover [--json]": the device line and one row per interface, or one JSON object.
// Returns the exit status; raises EUsageError for bad options and the discovery's errors.
int RunDiscover(const TCliOptions& AOptions);

} // namespace Cli
