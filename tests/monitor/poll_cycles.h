#pragma once

// What the poll-thread tests share: cycles as the thread posts them, a counter table whose
// values follow from the ifIndex, and the checks of a cycle against it.
#include "monitor/records.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"
#include "tests/monitor/fake_mib_agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace MonitorTest {

struct TCycle {
    std::vector<Snmp::TPollResult> Results;
    std::string Error;
};

inline Snmp::TPollDataEvent Collect(std::vector<TCycle>& ACycles)
{
    return [&ACycles](const std::vector<Snmp::TPollResult>& AResults, const std::string& AError) {
        ACycles.push_back({AResults, AError});
    };
}

// A quick read between cycles: a Get of octet counters only.
inline bool IsQuickRead(const Snmp::TParsedPdu& APdu)
{
    return std::all_of(APdu.Bindings.begin(), APdu.Bindings.end(), [](const Snmp::TSnmpVarBind& ABind) {
        for (const char* column : {"1.3.6.1.2.1.2.2.1.10.", "1.3.6.1.2.1.2.2.1.16.", "1.3.6.1.2.1.31.1.1.1.6.",
                                   "1.3.6.1.2.1.31.1.1.1.10."}) {
            if (ABind.Oid.starts_with(column))
                return true;
        }
        return false;
    });
}

// A request of a cycle's first batch, which asks for sysUpTime.0 too.
inline bool AsksForUptime(const Snmp::TParsedPdu& APdu)
{
    return std::any_of(APdu.Bindings.begin(), APdu.Bindings.end(),
                       [](const Snmp::TSnmpVarBind& ABind) { return ABind.Oid == "1.3.6.1.2.1.1.3.0"; });
}

// Counters of interfaces 1..ACount, values derived from the index; AMissing has no rows.
inline TFakeMibAgent::TTable CounterTable(int32_t ACount, int32_t AMissing = 0)
{
    TFakeMibAgent::TTable table;
    for (int32_t i = 1; i <= ACount; ++i) {
        if (i == AMissing)
            continue;
        const std::string n = "." + std::to_string(i);
        const auto u = static_cast<uint32_t>(i);
        table["1.3.6.1.2.1.2.2.1.10" + n] = Counter32(1000 * u);
        table["1.3.6.1.2.1.2.2.1.16" + n] = Counter32(2000 * u);
        table["1.3.6.1.2.1.2.2.1.14" + n] = Counter32(u);
        table["1.3.6.1.2.1.2.2.1.20" + n] = Counter32(2 * u);
        table["1.3.6.1.2.1.2.2.1.8" + n] = Int(i % 2 == 1 ? 1 : 2);
        table["1.3.6.1.2.1.31.1.1.1.6" + n] = Counter64(1'000'000'000'000 + u);
        table["1.3.6.1.2.1.31.1.1.1.10" + n] = Counter64(2'000'000'000'000 + u);
    }
    return table;
}

// Interfaces 1..ACount; the even ones use the 64-bit counters.
inline std::vector<Snmp::TPollTarget> Targets(int32_t ACount)
{
    std::vector<Snmp::TPollTarget> targets;
    for (int32_t i = 1; i <= ACount; ++i)
        targets.push_back({i, i % 2 == 0});
    return targets;
}

// The result of interface AIfIndex as CounterTable holds it and Targets asks for it.
inline void ExpectCounters(const Snmp::TPollResult& AResult, int32_t AIfIndex)
{
    const auto n = static_cast<uint64_t>(AIfIndex);
    EXPECT_EQ(AResult.IfIndex, AIfIndex);
    EXPECT_TRUE(AResult.Valid) << AIfIndex;
    EXPECT_TRUE(AResult.ErrValid) << AIfIndex;
    EXPECT_EQ(AResult.InOctets, n % 2 == 0 ? 1'000'000'000'000 + n : 1000 * n) << AIfIndex;
    EXPECT_EQ(AResult.OutOctets, n % 2 == 0 ? 2'000'000'000'000 + n : 2000 * n) << AIfIndex;
    EXPECT_EQ(AResult.InErrors, n) << AIfIndex;
    EXPECT_EQ(AResult.OutErrors, 2 * n) << AIfIndex;
    EXPECT_EQ(AResult.OperStatus, n % 2 == 1 ? 1 : 2) << AIfIndex;
    EXPECT_GT(AResult.Time, 40000.0) << AIfIndex;
}

inline bool Mentions(const Snmp::TParsedPdu& APdu, int32_t AIfIndex)
{
    return std::any_of(APdu.Bindings.begin(), APdu.Bindings.end(),
                       [&](const Snmp::TSnmpVarBind& b) { return Snmp::OidLastArc(b.Oid) == AIfIndex; });
}

// '1' for each valid result, '0' for each other.
inline std::string ValidPattern(const TCycle& ACycle)
{
    std::string pattern;
    for (const Snmp::TPollResult& r : ACycle.Results)
        pattern += r.Valid ? '1' : '0';
    return pattern;
}

} // namespace MonitorTest
