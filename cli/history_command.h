#pragma once

#include "cli/cli_options.h"
#include "history/history_store.h"

#include <optional>
#include <string>
#include <vector>

namespace Cli {

// "history": the recorded samples of a device (--host, --port) from --from to --to (default:
// the last 24 hours), of one interface (--interface NAME) or all, averaged over --step seconds
// where given; as text, JSON lines (--json) or CSV (--csv). Returns the exit status; raises
// EUsageError for bad options.
int RunHistory(const TCliOptions& AOptions);

// The recorded interfaces of the device of AConnection (host and port), all or the one named
// AName; nullopt, after saying why on stderr, when there are none.
std::optional<std::vector<History::TRecordedInterface>> RecordedInterfaces(History::THistoryStore& AStore,
                                                                           const Snmp::TSnmpSettings& AConnection,
                                                                           const std::string& AName);

} // namespace Cli
