#pragma once

#include "history/history_store.h"
#include "monitor/port_info.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace History {

// What one interface of a measurement gained since it was last taken, with what it is
// recorded under: its name (ifName, else ifDescr) and its current ifIndex and speed.
struct TPortSamples {
    std::string Name;
    int32_t IfIndex = 0;
    uint64_t SpeedBps = 0;
    bool Gone = false;
    std::vector<Snmp::TTrafficSample> Samples;
};

// Takes the samples the interfaces recorded since the last call (none at the first); from the
// first call on they record (TPortInfo::Recording).
std::vector<TPortSamples> TakeSamples(std::span<Snmp::TPortInfo> APorts);

// Records the samples of a measurement of one device: after every cycle, what the interfaces
// gained goes into the store in one transaction. When the store cannot take them (a full disk,
// a lock held too long) the samples wait, and go with the next cycle that succeeds; only beyond
// MaxWaiting are the oldest dropped.
class TRecorder {
public:
    static constexpr size_t MaxWaiting = 1'000'000;

    // APorts: the interfaces of the measurement, in the order every Record gives them.
    TRecorder(THistoryStore& AStore, const std::string& AHost, uint16_t APort, std::span<const TPortSamples> APorts);

    // Writes the interfaces' new samples with those still waiting. Returns the German reason
    // when the store refused them (empty: written).
    std::string Record(std::span<const TPortSamples> APorts);

private:
    THistoryStore& FStore;
    int64_t FDevice = 0;
    // Per interface of the list: its id and the ifIndex it was stored with.
    std::vector<std::pair<int64_t, int32_t>> FInterfaces;
    std::vector<TNewSample> FWaiting;
};

} // namespace History
