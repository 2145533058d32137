/*
 * Decides from the cached state and the first Get whether the descriptive columns are read again.
 */
#include "exporter/device_state.h"

namespace Exporter {

bool NeedsRefresh(const TDeviceState& AState, const TDeviceCheck& ACheck, std::chrono::steady_clock::time_point ANow,
                  std::chrono::seconds ACacheTime)
{
    if (!AState.Interfaces || ANow - AState.ReadAt >= ACacheTime)
        return true;
    if (ACheck.UptimeTicks && *ACheck.UptimeTicks < AState.UptimeTicks)
        return true;
    // Counts are compared only when both are known; a missing one never forces a refresh.
    return ACheck.IfNumber && AState.IfNumber && *ACheck.IfNumber != *AState.IfNumber;
}

} // namespace Exporter
