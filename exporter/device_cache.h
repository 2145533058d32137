#pragma once

#include "exporter/device_state.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Exporter {

// The devices' states by target and auth, shared by the scrape threads. An entry that no
// scrape used for its keep time goes, so the exporter holds nothing for devices that are no
// longer scraped.
class TDeviceCache {
public:
    struct TEntry {
        std::timed_mutex Lock;   // held by the scrape that uses State
        TDeviceState State;
    };

    // The entry for AKey, made when there is none; AKeepFor is how long it outlives its last use.
    std::shared_ptr<TEntry> Entry(const std::string& AKey, std::chrono::seconds AKeepFor);
    size_t Size() const;

private:
    struct TSlot {
        std::shared_ptr<TEntry> Entry;
        std::chrono::steady_clock::time_point LastUsed;
        std::chrono::seconds KeepFor{0};
    };

    void Sweep(std::chrono::steady_clock::time_point ANow);

    mutable std::mutex FLock;
    std::unordered_map<std::string, TSlot> FSlots;
    std::chrono::steady_clock::time_point FLastSweep;
};

} // namespace Exporter
