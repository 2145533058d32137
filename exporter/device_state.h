#pragma once

#include "monitor/interface_description.h"
#include "snmp/session.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Exporter {

// One interface as the scrapes of a cache period label it: its descriptive columns but
// ifOperStatus, which each scrape reads with the counters (OperStatus stays 0).
using TInterfaceInfo = Snmp::TInterfaceDescription;

// What the exporter keeps of one device (target and auth) between scrapes: the client, with
// its SNMPv3 engine data and keys, and the descriptive columns. One scrape at a time uses it.
// The client sends nothing itself: the fleet poller carries its datagrams.
struct TDeviceState {
    std::unique_ptr<Snmp::TSnmpSession> Client;
    // Sorted by IfIndex; null until read, and again when the interfaces no longer match.
    // Shared so that a reading can hold them without a copy.
    std::shared_ptr<const std::vector<TInterfaceInfo>> Interfaces;
    std::chrono::steady_clock::time_point ReadAt;     // when Interfaces were read
    uint64_t UptimeTicks = 0;                         // sysUpTime.0 at the last scrape
    std::optional<int64_t> IfNumber;                  // ifNumber.0 when Interfaces were read
    uint32_t MissedScrapes = 0;                       // scrapes in a row that got no answer
};

// What each scrape reads first, in one request.
struct TDeviceCheck {
    std::optional<uint64_t> UptimeTicks;
    std::optional<int64_t> IfNumber;
};

// The descriptive columns are read again when there are none, when they are older than the
// cache time, when sysUpTime went back (the device or its agent restarted and may have
// renumbered its interfaces) or when the number of interfaces changed.
bool NeedsRefresh(const TDeviceState& AState, const TDeviceCheck& ACheck, std::chrono::steady_clock::time_point ANow,
                  std::chrono::seconds ACacheTime);

} // namespace Exporter
