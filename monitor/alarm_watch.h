#pragma once

#include "monitor/port_info.h"

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Snmp {

enum class TAlarmRule : uint8_t { arUtilisation, arErrors, arDown, arSilent };

// Which rules hold for a device, and their limits.
struct TAlarmRules {
    bool Enabled = true;         // the device's alarms at all
    std::set<std::string> Muted; // the interfaces (by name) that raise none
    bool Utilisation = true;     // in or out at or above AlarmPct for UtilSeconds without a break
    int32_t AlarmPct = 80;
    int32_t UtilSeconds = 30;
    bool Errors = true;          // error or discard counters rising (the discards where read)
    bool Down = true;            // an interface that was up is no longer
    bool Silent = true;          // a cycle of the measurement read nothing
};

struct TAlarm {
    TAlarmRule Rule = TAlarmRule::arSilent;
    int32_t IfIndex = 0;         // 0: the device
    std::string Port;            // the interface's name; empty for the device
    std::string Text;            // what happened, e.g. "Auslastung über 80 % seit 30 s"
};

// Follows the cycles of one measurement and says when a rule starts to hold. An alarm is raised
// once per rule and interface and held back until its condition clears; then it may come again.
class TAlarmWatch {
public:
    // After a cycle: the alarms that began with it. ASeconds: when the cycle was read, in seconds
    // on any steady scale; ALive: the ports the cycle read (not those it lost); ASilent: it read
    // nothing at all.
    std::vector<TAlarm> Check(const TAlarmRules& ARules, std::span<const TPortInfo> APorts,
                              const std::set<const TPortInfo*>& ALive, bool ASilent, double ASeconds);
    // An alarm of the interface stands (it has not cleared).
    bool Raised(int32_t AIfIndex) const;
    bool AnyRaised() const { return !FRaised.empty(); }
    // A new measurement: what the last one saw counts no more.
    void Reset();

private:
    // True when the alarm is new: not raised since its condition last cleared.
    bool Raise(TAlarmRule ARule, int32_t AIfIndex);
    void Clear(TAlarmRule ARule, int32_t AIfIndex);

    std::set<std::pair<TAlarmRule, int32_t>> FRaised;
    std::map<int32_t, double> FAboveSince;   // by ifIndex: since when at or above the limit
    std::set<int32_t> FWasUp;                // the interfaces seen up in this measurement
};

} // namespace Snmp
