#pragma once

#include "monitor/port_info.h"
#include "monitor/records.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Snmp {

// What the owner of the interface list does with a measurement, shared by the window and the
// command-line tool.

// One target per interface, in list order; the results of a cycle come back in that order.
std::vector<TPollTarget> PollTargetsOf(std::span<const TPortInfo> APorts);
// Applies every result whose position and IfIndex match the list (AIntervalMs: that of the
// measurement, see TPortInfo::ApplyResult); returns how many of those were valid (the read count).
int32_t ApplyPollResults(std::span<TPortInfo> APorts, std::span<const TPollResult> AResults, int32_t AIntervalMs = 0);
// What a cycle says of the device as a whole.
struct TCycleFacts {
    bool Restarted = false;        // since the cycle before
    bool Renumbered = false;       // ... and gave its interfaces new numbers
    uint64_t Uptime = 0;           // sysUpTime; 0 when not delivered
    double RefreshSeconds = 0;     // how often the agent refreshes its counters; 0 while unknown
    bool RefreshPerPort = false;   // each interface at a moment of its own
    // While no counter has moved since the measurement began: since when, and by when at the
    // latest the first values come (OLE dates); 0 otherwise.
    double UnchangedSince = 0;
    double FirstValueBy = 0;
};
TCycleFacts CycleFacts(std::span<const TPollResult> AResults) noexcept;
// "Gerät aktualisiert Zähler alle 3 s", "... Zähler je Interface alle 5 s"; empty while unknown.
std::string CounterRefreshText(double ASeconds, bool APerPort = false);
// The status line after a cycle: time of the poll (OLE date), read count, interfaces up, the
// interface with the highest utilisation, the agent's counter refresh period, a restart of the
// device, why no value has come yet, and the error text.
std::string PollStatusText(std::span<const TPortInfo> APorts, int32_t AReadCount, const std::string& AError,
                           double ATime, const TCycleFacts& AFacts = {});
// The status line while cycles deliver no readings: since when (OLE date) the device has not
// answered, and why.
std::string NoAnswerText(double ASince, const std::string& AError);
// The status line when a measurement starts.
std::string PollStartText(int32_t AIntervalMs);

} // namespace Snmp
