/*
 * Runs the discover command: reads the device facts and the interface list through the discovery,
 * then prints them as one JSON object or as a tab-separated grid. DiscoveryJson and DiscoveryText
 * take the same device and port list and differ only in layout. RunDiscover picks one of them by
 * the --json flag.
 */
#include "cli/discover_command.h"

#include "cli/command_options.h"
#include "cli/line_escape.h"
#include "monitor/discovery.h"
#include "monitor/formatting.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace Cli {

namespace {

// ordered_json keeps keys in insertion order, so the output shows the device before the
// interfaces, and the interfaces in discovery order.
nlohmann::ordered_json DiscoveryJson(const Snmp::TDeviceInfo& ADevice, const std::vector<Snmp::TPortInfo>& APorts)
{
    nlohmann::ordered_json interfaces = nlohmann::ordered_json::array();
    for (const Snmp::TPortInfo& port : APorts) {
        // Device texts go in unescaped here; when the result is dumped, invalid UTF-8 is replaced
        // instead of raising an error.
        interfaces.push_back({{"ifIndex", port.IfIndex},
                              {"descr", port.Descr},
                              {"name", port.Name},
                              {"alias", port.Alias},
                              {"speedBps", port.SpeedBps},
                              {"adminStatus", port.AdminStatus},
                              {"operStatus", port.OperStatus},
                              {"use64", port.Use64},
                              {"ip", port.IpAddresses}});
    }
    nlohmann::ordered_json device = {
        {"sysName", ADevice.SysName}, {"sysDescr", ADevice.SysDescr}, {"uptimeTicks", ADevice.UptimeTicks}};
    return {{"device", std::move(device)}, {"interfaces", std::move(interfaces)}};
}

// The device line, then the grid's columns for every interface, tab-separated.
std::string DiscoveryText(const Snmp::TDeviceInfo& ADevice, const std::vector<Snmp::TPortInfo>& APorts)
{
    // Each text that comes from the device passes through EscapeForLine, so a tab or newline in it
    // cannot break the columns. The header has seven columns to match each interface row.
    std::string text =
        EscapeForLine(Snmp::DeviceLine(ADevice)) + "\nIdx\tName\tBeschreibung\tIP-Adressen\tStatus\tSpeed\tZähler\n";
    for (const Snmp::TPortInfo& port : APorts) {
        text += std::to_string(port.IfIndex) + '\t' + EscapeForLine(port.DisplayName()) + '\t' +
                EscapeForLine(port.Description()) + '\t' + EscapeForLine(port.IpText()) + '\t' +
                Snmp::OperStatusText(port.OperStatus) + '\t' +
                Snmp::FormatSpeed(port.SpeedBps) + '\t' + (port.Use64 ? "64 bit" : "32 bit") + '\n';
    }
    text += std::to_string(APorts.size()) + " Interfaces gefunden.\n";
    return text;
}

} // namespace

int RunDiscover(const TCliOptions& AOptions)
{
    // There are no valued options, so any "--x y" or positional argument ends in EUsageError
    // before the device is contacted.
    const auto options = ParseCommandOptions(AOptions.Command, AOptions.Arguments, {.Flags = {"--json"}, .Valued = {}});
    Snmp::TDeviceInfo device;
    // device is an out-parameter that the discovery fills alongside the returned ports.
    const std::vector<Snmp::TPortInfo> ports = Snmp::DiscoverInterfaces(AOptions.Connection, device);
    if (options.contains("--json"))
        std::cout << DiscoveryJson(device, ports).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                  << '\n';
    else
        std::cout << DiscoveryText(device, ports);
    std::cout.flush();
    return 0;
}

} // namespace Cli
