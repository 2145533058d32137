#include "exporter/device_cache.h"

namespace Exporter {

namespace {
// Sweeping walks every entry, so it is done now and then rather than on every scrape.
constexpr std::chrono::seconds kSweepInterval{30};
} // namespace

std::shared_ptr<TDeviceCache::TEntry> TDeviceCache::Entry(const std::string& AKey, std::chrono::seconds AKeepFor)
{
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard guard(FLock);
    if (now - FLastSweep >= kSweepInterval) {
        Sweep(now);
        FLastSweep = now;
    }
    TSlot& slot = FSlots[AKey];
    if (!slot.Entry)
        slot.Entry = std::make_shared<TEntry>();
    slot.LastUsed = now;
    slot.KeepFor = AKeepFor;
    return slot.Entry;
}

size_t TDeviceCache::Size() const
{
    const std::lock_guard guard(FLock);
    return FSlots.size();
}

void TDeviceCache::Sweep(std::chrono::steady_clock::time_point ANow)
{
    std::erase_if(FSlots, [&](const auto& AItem) {
        const TSlot& slot = AItem.second;
        // An entry a scrape still holds stays, whatever its age.
        return ANow - slot.LastUsed > slot.KeepFor && slot.Entry.use_count() == 1;
    });
}

} // namespace Exporter
