#pragma once

#include "monitor/records.h"
#include "snmp/varbind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Snmp {

// A 32-bit octet counter lower than at the reading before either wrapped or broke off: reset
// by an operator, by a line card starting again, by a bond losing a member. Where the agent
// keeps ifCounterDiscontinuityTime (the sysUpTime of the interface's last break), one Get of it
// for just those interfaces tells the two apart without costing the cycles anything: a break
// after the reading before is a discontinuity, not a wrap. 64-bit counters never wrap, so any
// step back of theirs is a discontinuity anyway.
class TCounterDiscontinuity {
public:
    // The target positions whose results should be checked: valid, 32-bit, lower than the
    // last valid reading of the same interface. None while the agent refused the column.
    std::vector<size_t> Suspects(std::span<const TPollTarget> ATargets, std::span<const TPollResult> AResults) const;
    // The OIDs to read for the suspects, in their order.
    static std::vector<std::string> Oids(std::span<const TPollTarget> ATargets, std::span<const size_t> ASuspects);
    // Marks the suspects whose break lies after their last reading (binds: the answer to Oids).
    void Apply(std::span<const size_t> ASuspects, std::span<const TSnmpVarBind> ABinds,
               std::vector<TPollResult>& AResults) const;
    // The agent refused the column (v1 noSuchName, or an error status): it is not asked again.
    void Refused() noexcept { FRefused = true; }
    // Keeps the valid readings of the cycle with the device's uptime (0: not delivered) as
    // the ones to compare the next with. AResults in target order.
    void Remember(std::span<const TPollResult> AResults, uint64_t AUptime);
    // Forgets every reading (the device restarted, or its interfaces were renumbered).
    void Reset() noexcept { FLast.clear(); }

private:
    struct TLast {
        uint64_t In = 0;
        uint64_t Out = 0;
        uint64_t Uptime = 0;
    };
    std::vector<std::optional<TLast>> FLast;   // by target position
    bool FRefused = false;
};

} // namespace Snmp
