#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Exporter {

// Bounds how many scrapes talk to devices at once (max_concurrent_scrapes).
class TScrapeSlots {
public:
    explicit TScrapeSlots(int32_t ACount) : FFree(ACount) {}

    // Waits for a free slot until ADeadline; false when none became free.
    bool Acquire(std::chrono::steady_clock::time_point ADeadline);
    void Release();

    // Holds a slot for a scope.
    class TGuard {
    public:
        explicit TGuard(TScrapeSlots& ASlots) : FSlots(ASlots) {}
        ~TGuard() { FSlots.Release(); }
        TGuard(const TGuard&) = delete;
        TGuard& operator=(const TGuard&) = delete;

    private:
        TScrapeSlots& FSlots;
    };

private:
    std::mutex FLock;
    std::condition_variable FFreed;
    int32_t FFree;
};

} // namespace Exporter
