#pragma once

#include "snmp/client.h"

#include <functional>
#include <string>
#include <vector>

namespace Exporter {

// Walks several columns of a table at once: every request asks for the next rows of all
// columns that have not ended (GETBULK with the client's max-repetitions, GETNEXT over v1),
// so a table of N rows and C columns costs about N / max-repetitions requests instead of
// C times as many. Returns the bindings of each column, in the order of AColumns.
// ABeforeRequest runs before every request (to fit its time-out into a budget, say).
std::vector<std::vector<Snmp::TSnmpVarBind>> WalkColumns(Snmp::TSnmpClient& AClient,
                                                         const std::vector<std::string>& AColumns,
                                                         const std::function<void()>& ABeforeRequest);

} // namespace Exporter
