#pragma once

#include "monitor/records.h"

#include <cstdint>

namespace MonitorTest {

// One interface's reading as a poll cycle delivers it: both octet counters and the
// operational status, read at ATick.
inline Snmp::TPollResult PollResult(int32_t AIfIndex, int64_t ATick, uint64_t AIn, uint64_t AOut,
                                    int32_t AOperStatus = 1)
{
    Snmp::TPollResult r;
    r.IfIndex = AIfIndex;
    r.Valid = true;
    r.InOctets = AIn;
    r.OutOctets = AOut;
    r.OperStatus = AOperStatus;
    r.Tick = ATick;
    return r;
}

// AResult with both error counters delivered (or, without AValid, asked for and missing).
inline Snmp::TPollResult WithErrors(Snmp::TPollResult AResult, uint64_t AIn, uint64_t AOut, bool AValid = true)
{
    AResult.InErrors = AIn;
    AResult.OutErrors = AOut;
    AResult.ErrValid = AValid;
    return AResult;
}

} // namespace MonitorTest
