#pragma once

#include "history/history_store.h"
#include "monitor/records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace History {

// The ids of a device's interfaces as recorded, per name (ifName, else ifDescr) in the order
// given; none for a device or an interface never recorded.
std::vector<std::optional<int64_t>> RecordedIds(THistoryStore& AStore, const std::string& AHost, uint16_t APort,
                                                std::span<const std::string> ANames);

// What was recorded of a device's interfaces from AFromMs to AToMs: per name (ifName, else
// ifDescr) in the order given, the latest AMost samples in time order; none for a device or an
// interface never recorded.
std::vector<std::vector<TSample>> RecordedSamples(THistoryStore& AStore, const std::string& AHost, uint16_t APort,
                                                  std::span<const std::string> ANames, int64_t AFromMs, int64_t AToMs,
                                                  size_t AMost);

// Samples as the window holds them: local wall-clock times (OLE dates), rates in bit/s.
std::vector<Snmp::TTrafficSample> ToTrafficSamples(std::span<const TSample> ASamples);

} // namespace History
