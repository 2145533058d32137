/*
 * Builds a table the fake MIB agent can serve as a small switch. It maps dotted OIDs to values:
 * three system entries (a description, an uptime of 12345 ticks and the given name) and one block
 * of eight columns per interface, with counters set once and never changed.
 */
#pragma once

#include "tests/monitor/fake_mib_agent.h"

#include <cstdint>
#include <string>

namespace UiTest {

// A switch of ACount interfaces "port1".. of ASpeed bit/s, all up, with fixed counters.
inline MonitorTest::TFakeMibAgent::TTable SwitchTable(int ACount, uint32_t ASpeed, const std::string& ASysName)
{
    using namespace MonitorTest;
    TFakeMibAgent::TTable table = {
        {"1.3.6.1.2.1.1.1.0", Str("Testswitch")},
        {"1.3.6.1.2.1.1.3.0", TimeTicks(12345)},
        {"1.3.6.1.2.1.1.5.0", Str(ASysName)},
    };
    // Indexes run from 1 to ACount inclusive; with ACount 0 or less only the three system entries
    // remain. For i = 3 the suffix is ".3", so the first column's key ends in "2.2.1.2.3" and
    // holds "port3".
    for (int i = 1; i <= ACount; ++i) {
        const std::string n = "." + std::to_string(i);
        table["1.3.6.1.2.1.2.2.1.2" + n] = Str("port" + std::to_string(i));
        table["1.3.6.1.2.1.2.2.1.5" + n] = Gauge32(ASpeed);
        table["1.3.6.1.2.1.2.2.1.7" + n] = Int(1);
        table["1.3.6.1.2.1.2.2.1.8" + n] = Int(1);
        table["1.3.6.1.2.1.2.2.1.10" + n] = Counter32(1000);
        table["1.3.6.1.2.1.2.2.1.14" + n] = Counter32(0);
        table["1.3.6.1.2.1.2.2.1.16" + n] = Counter32(2000);
        table["1.3.6.1.2.1.2.2.1.20" + n] = Counter32(0);
    }
    return table;
}

} // namespace UiTest
