#include "monitor/counter_refresh.h"

#include "monitor/tick.h"

#include <algorithm>

namespace Snmp {

namespace {

double Seconds(int64_t ATicks)
{
    return static_cast<double>(ATicks) / TickFrequency;
}

} // namespace

std::optional<double> TCounterRefresh::TGroup::Period() const
{
    if (Gaps.size() < 3)
        return std::nullopt;
    std::vector<int64_t> sorted(Gaps.begin(), Gaps.end());
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    return Seconds(sorted[sorted.size() / 2]);
}

TCounterRefresh::TCounterRefresh(int32_t AIntervalMs) : FIntervalTicks(int64_t{AIntervalMs} * (TickFrequency / 1000)) {}

double TCounterRefresh::HoldLimitSeconds() const
{
    // The longest gap the agent took, in either group: the columns of one agent are cached
    // alike more often than not, so a group that never moved borrows the other's.
    int64_t longest = 0;
    for (const TGroup& group : FGroups) {
        if (!group.Gaps.empty())
            longest = std::max(longest, *std::max_element(group.Gaps.begin(), group.Gaps.end()));
    }
    return longest > 0 ? Seconds(longest + FIntervalTicks) : UnknownHoldSeconds;
}

std::optional<double> TCounterRefresh::PeriodSeconds() const
{
    std::optional<double> slowest;
    for (const TGroup& group : FGroups) {
        const std::optional<double> period = group.Period();
        if (period && (!slowest || *period > *slowest))
            slowest = period;
    }
    return slowest;
}

void TCounterRefresh::Apply(std::span<const TPollTarget> ATargets, std::vector<TPollResult>& AResults)
{
    if (FLast.size() != ATargets.size())
        FLast.assign(ATargets.size(), {});
    const bool restarted = std::any_of(AResults.begin(), AResults.end(),
                                       [](const TPollResult& AResult) { return AResult.DeviceRestarted; });
    for (TGroup& group : FGroups) {
        if (restarted) {
            // The device's refresh habit stays; what it counted before does not.
            group.Started = false;
            group.Moved = false;
            group.Idle = false;
        }
    }
    ApplyGroup(FGroups[0], false, ATargets, AResults);
    ApplyGroup(FGroups[1], true, ATargets, AResults);
    const double period = PeriodSeconds().value_or(0);
    for (TPollResult& result : AResults)
        result.CounterRefreshSeconds = period;
}

void TCounterRefresh::ApplyGroup(TGroup& AGroup, bool AUse64, std::span<const TPollTarget> ATargets,
                                 std::vector<TPollResult>& AResults)
{
    bool any = false;
    bool moved = false;
    int64_t tick = 0;
    for (size_t i = 0; i < AResults.size() && i < ATargets.size(); ++i) {
        const TPollResult& result = AResults[i];
        if (ATargets[i].Use64 != AUse64 || !result.Valid)
            continue;
        tick = any ? std::min(tick, result.Tick) : result.Tick;
        any = true;
        const TLast& last = FLast[i];
        moved = moved || (last.Valid && (last.In != result.InOctets || last.Out != result.OutOctets));
    }
    if (!any)
        return;

    bool held = false;
    bool referenceOnly = false;
    if (!AGroup.Started) {
        AGroup.Started = true;
        AGroup.Waited = false;
        AGroup.LastTakenTick = tick;
    } else if (moved) {
        // The first reading may have come from a cache of any age: once the agent is seen to
        // cache, the first refresh only replaces it as the reference.
        referenceOnly = !AGroup.Moved && AGroup.Waited;
        // An idle stretch longer than any agent's cache says nothing about the agent; a shorter
        // one may have been a refresh slower than learnt so far, and teaches the longer gap.
        const int64_t gap = tick - AGroup.LastMoveTick;
        if (AGroup.Moved && Seconds(gap) <= UnknownHoldSeconds) {
            AGroup.Gaps.push_back(gap);
            if (AGroup.Gaps.size() > GapsKept)
                AGroup.Gaps.pop_front();
        }
        AGroup.Moved = true;
        AGroup.Idle = false;
        AGroup.LastMoveTick = tick;
        AGroup.LastTakenTick = tick;
    } else if (!AGroup.Idle) {
        const std::optional<double> period = AGroup.Period();
        const bool everyCycle = period && *period <= 1.5 * Seconds(FIntervalTicks);
        held = !everyCycle && Seconds(tick - AGroup.LastTakenTick) < HoldLimitSeconds();
        AGroup.Waited = AGroup.Waited || held;
        if (!held) {
            AGroup.Idle = true;
            AGroup.LastTakenTick = tick;
        }
    } else {
        AGroup.LastTakenTick = tick;
    }

    for (size_t i = 0; i < AResults.size() && i < ATargets.size(); ++i) {
        TPollResult& result = AResults[i];
        if (ATargets[i].Use64 != AUse64)
            continue;
        if (result.Valid)
            FLast[i] = {true, result.InOctets, result.OutOctets};
        result.Unrefreshed = held && result.Valid;
        result.ReferenceOnly = referenceOnly && result.Valid;
    }
}

} // namespace Snmp
