#pragma once

#include "snmp/snmp_settings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Snmp {

// Identity of the device as discovery found it; empty or 0 where the agent delivered nothing.
struct TDeviceInfo {
    std::string SysName;
    std::string SysDescr;
    uint64_t UptimeTicks = 0;   // hundredths of a second
};

// One interface the poll thread reads.
struct TPollTarget {
    TPollTarget() = default;
    TPollTarget(int32_t AIfIndex, bool AUse64, std::string AName = {}, bool ANameIsDescr = false)
        : IfIndex(AIfIndex), Use64(AUse64), Name(std::move(AName)), NameIsDescr(ANameIsDescr)
    {
    }

    int32_t IfIndex = 0;
    bool Use64 = false;   // the 64-bit high-capacity octet counters
    // What the interface is known by across a renumbering of the device's interfaces: its
    // ifName, else its ifDescr (NameIsDescr); empty: not followed.
    std::string Name;
    bool NameIsDescr = false;
};

// What becomes of the tentative sample that an earlier result left aside.
enum class TSettle : uint8_t { None, Take, Drop };

// What one poll cycle learnt about one interface. Only IfIndex is meaningful while Valid is false.
struct TPollResult {
    int32_t IfIndex = 0;
    bool Valid = false;      // both octet counters were delivered
    bool ErrValid = false;   // both error counters were delivered
    uint64_t InOctets = 0;
    uint64_t OutOctets = 0;
    uint64_t InErrors = 0;
    uint64_t OutErrors = 0;
    int32_t OperStatus = 0;  // 0: not delivered
    // Read only when the cycle asks for them (TCycleOptions::Columns).
    bool DiscardsValid = false;   // both discard counters were delivered
    uint64_t InDiscards = 0;
    uint64_t OutDiscards = 0;
    int32_t AdminStatus = 0;      // 0: not delivered
    // Each pair of packet counters (in and out) that was delivered; a target using 64-bit
    // counters takes the 32-bit column of a pair where the agent lacks the 64-bit one.
    bool UnicastValid = false;
    bool MulticastValid = false;
    bool BroadcastValid = false;
    uint64_t InUnicast = 0;
    uint64_t OutUnicast = 0;
    uint64_t InMulticast = 0;
    uint64_t OutMulticast = 0;
    uint64_t InBroadcast = 0;
    uint64_t OutBroadcast = 0;
    int64_t Tick = 0;        // monotonic clock when the request that read it went out (see tick.h)
    // ... and when its answer came back (0: not known, taken as Tick). The agent read the
    // counters in between: a refresh it showed lay before this.
    int64_t AnsweredTick = 0;
    double Time = 0;         // local wall-clock time of the same moment (OLE date, see ole_date.h)
    // Of the whole cycle: the device's sysUpTime (hundredths of a second, 0 when not
    // delivered), and whether it went back since the cycle before, so that the device or its
    // agent restarted and the counters started again: the reading is only a new reference.
    uint64_t UptimeTicks = 0;
    bool DeviceRestarted = false;
    // Of the whole cycle: the restarted device gave its interfaces new ifIndex numbers; IfIndex
    // is the new one (the readings of this cycle were taken under the old numbers and are not
    // valid). Gone: no interface of the device bears this one's name any more.
    bool Renumbered = false;
    bool Gone = false;
    // The interface's counters broke off since its last reading (the agent's
    // ifCounterDiscontinuityTime says so): a lower 32-bit counter is no wrap; no sample.
    bool CounterDiscontinuity = false;
    // The agent answered from a counter cache it has not refreshed since this interface's last
    // reading (see TCounterRefresh): no sample, and not a reference either.
    bool Unrefreshed = false;
    // Only a new reference, no sample: the reading before came from a cache of unknown age.
    bool ReferenceOnly = false;
    // The moment the counters of this reading stand for: the agent's refresh of its counter
    // cache as far as it is known, else Tick. Rates divide by the time between these.
    int64_t ValueTick = 0;
    bool ValueTickKnown = false;
    // The moment the reference's counters stand for, as now known (better than when the
    // reference was read, or, after an idle stretch, the refresh before the traffic began).
    int64_t SinceTick = 0;
    bool SinceTickKnown = false;
    // A sample that only the next reading can vouch for (the reading before it may have come
    // from a cache of unknown age): kept aside, and taken or dropped by a later result.
    bool Tentative = false;
    TSettle Settle = TSettle::None;
    // Of the whole cycle: how often the agent refreshes its counters, in seconds (0 while
    // unknown), and whether its interfaces refresh at moments of their own.
    double CounterRefreshSeconds = 0;
    bool CounterRefreshPerPort = false;
    // Of the whole cycle, while no counter of the device has moved since the measurement began:
    // since when (OLE date) and by when at the latest the first values come; 0 otherwise.
    double UnchangedSince = 0;
    double FirstValueBy = 0;
};

// One history point of one interface.
struct TTrafficSample {
    double Time = 0;   // local wall-clock time, OLE date; for display only
    double InBps = 0;
    double OutBps = 0;
};

// Packets (unicast, multicast and broadcast together), errors and discards of one interface per
// second over the time of a sample; NaN where the readings did not give it.
struct TCountSample {
    double Time = 0;   // local wall-clock time, OLE date, as the sample's
    float InPackets = 0;
    float OutPackets = 0;
    float InErrors = 0;
    float OutErrors = 0;
    float InDiscards = 0;
    float OutDiscards = 0;
};

// Delivers one poll cycle: one result per target in target order, and the message of the
// last failed request (empty when every request succeeded).
using TPollDataEvent = std::function<void(const std::vector<TPollResult>& AResults, const std::string& AError)>;

} // namespace Snmp
