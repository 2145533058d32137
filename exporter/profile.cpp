#include "exporter/profile.h"

#include "monitor/cycle_exchange.h"
#include "util/text_util.h"

#include <array>

namespace Exporter {

namespace {

// The types met on switches, routers and hosts, as IANAifType-MIB names them.
constexpr auto kIfTypes = Util::NamedValues<int32_t>({
    {"other", 1},                   {"regular1822", 2},             {"ethernetCsmacd", 6},
    {"iso88023Csmacd", 7},          {"iso88025TokenRing", 9},       {"fddi", 15},
    {"ds1", 18},                    {"e1", 19},                     {"propPointToPointSerial", 22},
    {"ppp", 23},                    {"softwareLoopback", 24},       {"ds3", 30},
    {"frameRelay", 32},             {"atm", 37},                    {"sonet", 39},
    {"propVirtual", 53},            {"propMultiplexor", 54},        {"fibreChannel", 56},
    {"fastEther", 62},              {"fastEtherFX", 69},            {"ieee80211", 71},
    {"adsl", 94},                   {"pppMultilinkBundle", 108},    {"gigabitEthernet", 117},
    {"hdlc", 118},                  {"tunnel", 131},                {"l2vlan", 135},
    {"l3ipvlan", 136},              {"mplsTunnel", 150},            {"ieee8023adLag", 161},
    {"mpls", 166},                  {"pos", 171},                   {"bridge", 209},
    {"sixToFour", 215},             {"adsl2plus", 238},             {"vdsl2", 251},
});

} // namespace

std::optional<int32_t> ParseIfType(std::string_view ANameOrNumber)
{
    if (const auto number = Util::IntegerInRange(ANameOrNumber, 1, 2147483647))
        return static_cast<int32_t>(*number);
    return kIfTypes.Parse(ANameOrNumber);
}

bool TTextFilter::Admits(const std::string& AText) const
{
    return (!Match || std::regex_search(AText, *Match)) && (!Exclude || !std::regex_search(AText, *Exclude));
}

bool TInterfaceFilter::Admits(const TInterfaceInfo& AInterface) const
{
    return (IfTypes.empty() || IfTypes.contains(AInterface.IfType)) &&
           (AdminStatus == 0 || AInterface.AdminStatus == AdminStatus) && Name.Admits(AInterface.Name) &&
           Descr.Admits(AInterface.Descr) && Alias.Admits(AInterface.Alias);
}

bool TInterfaceFilter::Empty() const
{
    return IfTypes.empty() && AdminStatus == 0 && Name.Empty() && Descr.Empty() && Alias.Empty();
}

uint32_t CycleColumnsOf(uint32_t AGroups)
{
    constexpr std::array<std::pair<uint32_t, uint32_t>, 5> kGroups = {{
        {ColumnOctets, Snmp::CycleOctets},
        {ColumnErrors, Snmp::CycleErrors},
        {ColumnDiscards, Snmp::CycleDiscards},
        {ColumnStatus, Snmp::CycleOper | Snmp::CycleAdmin},
        {ColumnPackets, Snmp::CyclePackets},
    }};
    uint32_t columns = 0;
    for (const auto& [group, cycle] : kGroups) {
        if (AGroups & group)
            columns |= cycle;
    }
    return columns;
}

} // namespace Exporter
