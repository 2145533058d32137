/*
 * Counts free slots under FLock. Acquire waits on FFreed until a slot is free or the deadline
 * passes, and Release returns a slot and wakes one waiter.
 */
#include "exporter/scrape_slots.h"

namespace Exporter {

bool TScrapeSlots::Acquire(std::chrono::steady_clock::time_point ADeadline)
{
    std::unique_lock guard(FLock);
    if (!FFreed.wait_until(guard, ADeadline, [this] { return FFree > 0; }))
        return false;
    --FFree;
    return true;
}

void TScrapeSlots::Release()
{
    {
        const std::lock_guard guard(FLock);
        ++FFree;
    }
    FFreed.notify_one();
}

} // namespace Exporter
