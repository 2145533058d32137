#pragma once

#include "history/history_store.h"
#include "monitor/port_info.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace History {

// Records the samples of a measurement of one device: after every cycle, what the interfaces
// gained (TPortInfo::Recorded) goes into the store in one transaction. An interface is
// recorded under its name (ifName, else ifDescr) with its current ifIndex. When the store
// cannot take them (a full disk, a lock held too long) the samples wait, and go with the next
// cycle that succeeds; only beyond MaxWaiting are the oldest dropped. With the first cycle and
// every hour after, the store rolls up and deletes what its retention says.
class TRecorder {
public:
    static constexpr size_t MaxWaiting = 1'000'000;
    static constexpr int64_t RollUpEveryMs = 3'600'000;

    TRecorder(THistoryStore& AStore, const std::string& AHost, uint16_t APort, std::span<Snmp::TPortInfo> APorts);

    // Takes the interfaces' new samples and writes them with those still waiting. Returns the
    // German reason when the store refused them (empty: written).
    std::string Record(std::span<Snmp::TPortInfo> APorts);

private:
    THistoryStore& FStore;
    int64_t FDevice = 0;
    // Per interface of the list: its id and the ifIndex it was stored with.
    std::vector<std::pair<int64_t, int32_t>> FInterfaces;
    std::vector<TNewSample> FWaiting;
    int64_t FLastRollUp = 0;
};

} // namespace History
