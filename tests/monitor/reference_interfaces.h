#pragma once

#include "monitor/port_info.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace MonitorTest {

// One interface as discovery should report it, in a form that all three sources share.
struct TReferencePort {
    int32_t IfIndex = 0;
    std::string Descr;
    std::string Name;
    std::string Alias;
    uint64_t SpeedBps = 0;
    int32_t AdminStatus = 0;
    int32_t OperStatus = 0;
    bool Use64 = false;
    std::vector<std::string> Ip;

    bool operator==(const TReferencePort&) const = default;
};
void PrintTo(const TReferencePort& APort, std::ostream* AOut);

// What Net-SNMP's snmpbulkwalk reads from the twelve columns discovery walks (v2c), joined
// by ifIndex independently of the code under test (addresses through inet_ntop). APrefix
// runs the tool elsewhere, such as {"ip", "netns", "exec", "ns"}.
std::vector<TReferencePort> ReferenceInterfaces(const std::vector<std::string>& APrefix, const std::string& ATarget);
// The interfaces of a `discover --json` output and of a discovery result.
std::vector<TReferencePort> FromDiscoverJson(const nlohmann::json& AOutput);
std::vector<TReferencePort> FromPorts(const std::vector<Snmp::TPortInfo>& APorts);

} // namespace MonitorTest
