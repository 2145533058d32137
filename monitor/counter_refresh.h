#pragma once

#include "monitor/records.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace Snmp {

// Agents read their interface counters into a cache and answer from it until it expires,
// typically every 2 to 10 s, some every 30 s. Polled faster than that, most cycles see the
// same counters: a rate from them would be 0, and the next refresh would put several
// intervals of traffic into one. This tells such cycles apart by what they read, and learns
// how often the agent refreshes.
//
// Per column group (the 32-bit ifTable counters, the 64-bit ifXTable ones; agents may cache
// the two tables apart): a cycle in which some octet counter moved shows a refresh. One in
// which none moved is unrefreshed, unless nothing has moved for longer than the agent ever
// took to refresh plus an interval (UnknownHoldSeconds while no gap is known), or the agent
// refreshes at every cycle: then the interfaces are idle, and stay so, reading by reading,
// until a counter moves again.
class TCounterRefresh {
public:
    static constexpr double UnknownHoldSeconds = 40;
    // Refresh gaps the estimate and the hold limit look back on.
    static constexpr size_t GapsKept = 8;

    explicit TCounterRefresh(int32_t AIntervalMs);

    // Marks the valid results of one cycle (target order) Unrefreshed where their group's
    // counters show no refresh, ReferenceOnly at the first refresh after the first reading
    // when unrefreshed cycles lay between them, and sets every result's CounterRefreshSeconds.
    // A cycle of a restarted device starts the groups afresh.
    void Apply(std::span<const TPollTarget> ATargets, std::vector<TPollResult>& AResults);
    // The median of the recent refresh gaps of the slower group, once three are known.
    std::optional<double> PeriodSeconds() const;

private:
    struct TGroup {
        bool Started = false;
        bool Moved = false;            // a refresh has been seen since the start
        bool Waited = false;           // an unrefreshed cycle came before the first refresh
        bool Idle = false;             // unchanged readings are taken: the interfaces are idle
        int64_t LastMoveTick = 0;
        int64_t LastTakenTick = 0;     // the last reading that was not held
        std::deque<int64_t> Gaps;      // ticks between refreshes, the latest last
        std::optional<double> Period() const;
    };
    // Last octet readings by target position; Valid false where none was delivered.
    struct TLast {
        bool Valid = false;
        uint64_t In = 0;
        uint64_t Out = 0;
    };

    // How long an unchanged group is held before it counts as idle.
    double HoldLimitSeconds() const;
    void ApplyGroup(TGroup& AGroup, bool AUse64, std::span<const TPollTarget> ATargets,
                    std::vector<TPollResult>& AResults);

    const int64_t FIntervalTicks;
    TGroup FGroups[2];   // by Use64
    std::vector<TLast> FLast;
};

} // namespace Snmp
