#pragma once

#include "exporter/device_state.h"
#include "monitor/records.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Exporter {

// The counters and the state of one interface as one scrape read them; empty where the
// agent delivered nothing.
struct TCounterReading {
    std::optional<uint64_t> InOctets;
    std::optional<uint64_t> OutOctets;
    std::optional<uint64_t> InErrors;
    std::optional<uint64_t> OutErrors;
    std::optional<int32_t> OperStatus;
};

struct TDeviceReading {
    bool Up = false;
    std::string Error;                                   // why not, for the log
    std::optional<uint64_t> UptimeTicks;
    std::shared_ptr<const std::vector<TInterfaceInfo>> Interfaces;
    std::vector<TCounterReading> Counters;               // by position in Interfaces
    uint64_t Requests = 0;                               // datagrams sent
    bool Refreshed = false;                              // the descriptive columns were read
};

// One scrape of a device: one Get of sysUpTime.0 and ifNumber.0, the descriptive columns when
// NeedsRefresh says so (through discovery), then the counters and states of all interfaces in
// one walk of their columns. Before each request the time-out of its tries is cut to share
// what is left until ADeadline (discovery's requests share one such cut), so that a device
// that does not answer is given up in time. ASettings carry the address to send to. Failures
// give Up false with the reason.
TDeviceReading ScrapeDevice(TDeviceState& AState, const Snmp::TSnmpSettings& ASettings,
                            std::chrono::seconds ACacheTime, std::chrono::steady_clock::time_point ADeadline);

} // namespace Exporter
