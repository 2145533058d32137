/*
 * Reads a device's identity and its interfaces with their IPv4 and IPv6 addresses. One Get of the
 * system group comes first. One WalkAll then covers the descriptive roots of a
 * TInterfaceDescriptionReader, with ifDescr first, followed by the four IP-MIB address columns,
 * and the walk results are found by that order of roots. The descriptive walks become one
 * TPortInfo per ifDescr row, and MapIpAddresses joins the address rows onto them through a map of
 * ifIndex to pointers into the returned vector.
 */
#include "monitor/discovery.h"

#include "monitor/create_client.h"
#include "monitor/if_mib.h"
#include "monitor/interface_description.h"
#include "monitor/ip_text.h"
#include "snmp/ber.h"
#include "snmp/oid.h"
#include "util/text_util.h"

#include <array>

namespace Snmp {

namespace {

// Values of the first arc of an ipAddressTable index, the InetAddressType: ipv4(1) and ipv6(2).
constexpr int32_t kAddressTypeIpv4 = 1;
constexpr int32_t kAddressTypeIpv6 = 2;

// The map is keyed by int32, so an agent's ifIndex outside that range matches no port instead of
// wrapping onto another key.
TPortInfo* FindPort(const TPortMap& APorts, int64_t AIfIndex)
{
    if (AIfIndex < INT32_MIN || AIfIndex > INT32_MAX)
        return nullptr;
    const auto found = APorts.find(static_cast<int32_t>(AIfIndex));
    return found == APorts.end() ? nullptr : found->second;
}

// The three bindings are taken one by one, so an exception value for sysDescr still leaves sysName
// and the uptime set. An error that concerns only this request leaves all three untouched, and any
// other error propagates.
void ReadSystemGroup(TSnmpClient& AClient, TDeviceInfo& ADevice)
{
    std::vector<TSnmpVarBind> binds;
    try {
        binds = AClient.Get({IfMib::SysName, IfMib::SysDescr, IfMib::SysUpTime});
    } catch (const ESnmpError& e) {
        if (!AffectsOnlyThisRequest(e))
            throw;
        // A v1 agent without the system group in its view answers noSuchName.
        return;
    }
    // The fields are assigned by binding position, so a reply of any other length is ignored as a
    // whole.
    if (binds.size() != 3)
        return;
    if (!binds[0].IsException())
        ADevice.SysName = binds[0].StrValue;
    if (!binds[1].IsException())
        ADevice.SysDescr = binds[1].StrValue;
    if (!binds[2].IsException())
        ADevice.UptimeTicks = binds[2].UIntValue;
}

// Text of an ipAddressTable index (type, length, one arc per address byte), or empty when
// the row is one that is not taken.
std::string AddressOfIndex(std::string_view AIndex, bool AIpv4TableFound)
{
    const auto parts = Util::SplitText(AIndex, ".");
    if (parts.size() < 2)
        return {};
    const int32_t type = Util::IntOrZero(parts[0]);
    const int32_t length = Util::IntOrZero(parts[1]);
    if (static_cast<int64_t>(parts.size()) != int64_t{length} + 2)
        return {};
    if (type == kAddressTypeIpv6 && length == 16) {
        std::array<uint8_t, 16> address{};
        for (size_t i = 0; i < address.size(); ++i)
            address[i] = static_cast<uint8_t>(Util::IntOrZero(parts[i + 2]) & 0xFF);
        return Ipv6ToText(address);
    }
    // IPv4 rows of ipAddressTable are taken only when ipAddrTable mapped none, so that no address
    // is added twice.
    if (type == kAddressTypeIpv4 && length == 4 && !AIpv4TableFound)
        return std::string(parts[2]) + '.' + std::string(parts[3]) + '.' + std::string(parts[4]) + '.' +
               std::string(parts[5]);
    return {};
}

} // namespace

// The bindings are moved out of AWalk, so each walk is read only once.
std::vector<TSnmpVarBind> OptionalRows(TWalkResult& AWalk)
{
    if (AWalk.Failure) {
        if (!AffectsOnlyThisRequest(AWalk.Failure.Kind))
            Raise(AWalk.Failure);
        return {};
    }
    return std::move(AWalk.Bindings);
}

// The suffix is cut by position after the column and its dot. An OID no longer than that gives an
// empty text.
std::string OidSuffix(std::string_view AOid, std::string_view AColumn)
{
    const std::string oid = NormalizeOid(AOid);
    const std::string column = NormalizeOid(AColumn);
    return oid.size() > column.size() + 1 ? oid.substr(column.size() + 1) : std::string();
}

void MapIpAddresses(const TIpAddressRows& ARows, const TPortMap& APorts)
{
    // Masks are keyed by the dotted address in the instance part, the same key that the
    // ipAdEntIfIndex rows give below. A negative prefix length adds no suffix, while 0 gives "/0".
    std::unordered_map<std::string, int32_t> masks;
    for (const TSnmpVarBind& bind : ARows.NetMasks)
        masks[OidSuffix(bind.Oid, IfMib::IpAdEntNetMask)] = MaskToPrefixLength(bind.StrValue);

    // This is set only for an address whose ifIndex matches a port, and it decides whether the
    // IPv4 rows of ipAddressTable count.
    bool ipv4TableFound = false;
    for (const TSnmpVarBind& bind : ARows.Ipv4IfIndexes) {
        TPortInfo* port = FindPort(APorts, bind.IntValue);
        if (port == nullptr)
            continue;
        std::string text = OidSuffix(bind.Oid, IfMib::IpAdEntIfIndex);
        const auto mask = masks.find(text);
        if (mask != masks.end() && mask->second >= 0)
            text += "/" + std::to_string(mask->second);
        port->AddIp(text);
        ipv4TableFound = true;
    }

    std::unordered_map<std::string, int32_t> prefixes;
    for (const TSnmpVarBind& bind : ARows.Prefixes) {
        // Only OID-valued prefix pointers count. The last arc of the pointer is taken as the
        // prefix length.
        if (bind.ValueType == BerTag::ObjectId)
            prefixes[OidSuffix(bind.Oid, IfMib::IpAddressPrefix)] = OidLastArc(bind.StrValue);
    }

    for (const TSnmpVarBind& bind : ARows.IfIndexes) {
        TPortInfo* port = FindPort(APorts, bind.IntValue);
        if (port == nullptr)
            continue;
        // The same instance part keys the prefixes map, which joins the address to its prefix.
        const std::string index = OidSuffix(bind.Oid, IfMib::IpAddressIfIndex);
        std::string text = AddressOfIndex(index, ipv4TableFound);
        if (text.empty())
            continue;
        // Unlike ipAddrTable, a prefix length of 0 here is a null pointer, not a /0 network.
        const auto prefix = prefixes.find(index);
        if (prefix != prefixes.end() && prefix->second > 0)
            text += "/" + std::to_string(prefix->second);
        port->AddIp(text);
    }
}

std::vector<TPortInfo> DiscoverInterfaces(const TSnmpSettings& ASettings, TDeviceInfo& ADevice)
{
    // The client lives only for this call and is released on return or on a throw.
    const std::unique_ptr<TSnmpClient> client = CreateClient(ASettings);
    return DiscoverInterfaces(*client, ADevice);
}

std::vector<TPortInfo> DiscoverInterfaces(TSnmpClient& AClient, TDeviceInfo& ADevice)
{
    // Cleared first, so nothing from an earlier device remains. The system group stays filled even
    // when a later step throws.
    ADevice = TDeviceInfo{};
    ReadSystemGroup(AClient, ADevice);

    // Every column is walked at once, each in its own chain of requests.
    const TInterfaceDescriptionReader reader(
        DescribeName | DescribeAlias | DescribeAdminStatus | DescribeOperStatus | DescribeSpeed, AClient.Version());
    std::vector<std::string> roots = reader.Roots();
    const size_t firstAddress = roots.size();
    roots.insert(roots.end(), {IfMib::IpAdEntNetMask, IfMib::IpAdEntIfIndex, IfMib::IpAddressPrefix,
                               IfMib::IpAddressIfIndex});
    std::vector<TWalkResult> walks = AClient.WalkAll(roots);

    // ifDescr gives the rows, so any failure of its walk ends discovery, even one that affects
    // only this request.
    if (walks[0].Failure)
        Raise(walks[0].Failure);
    if (walks[0].Bindings.empty())
        throw ESnmpError("Das Gerät liefert keine Interfaces (ifTable leer oder nicht freigegeben).");
    TIpAddressRows addresses;
    addresses.NetMasks = OptionalRows(walks[firstAddress]);
    addresses.Ipv4IfIndexes = OptionalRows(walks[firstAddress + 1]);
    addresses.Prefixes = OptionalRows(walks[firstAddress + 2]);
    addresses.IfIndexes = OptionalRows(walks[firstAddress + 3]);
    // A descriptive column that the agent refused counts as empty; one that failed for the
    // whole agent ends discovery.
    for (size_t i = 1; i < firstAddress; ++i) {
        if (walks[i].Failure && !AffectsOnlyThisRequest(walks[i].Failure.Kind))
            Raise(walks[i].Failure);
    }

    // Only the descriptive walks are passed, in the order of Roots(), as Rows expects.
    std::vector<TInterfaceDescription> rows = reader.Rows(std::span(walks).first(firstAddress));
    // The vector is sized once and not resized afterwards, so the pointers in map stay valid
    // through MapIpAddresses.
    std::vector<TPortInfo> ports(rows.size());
    TPortMap map;
    map.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Assigns only the TInterfaceDescription part of each port; its other members keep their
        // defaults until MapIpAddresses adds the addresses.
        static_cast<TInterfaceDescription&>(ports[i]) = std::move(rows[i]);
        // For a duplicate ifIndex, the later row in sorted order holds the map entry and receives
        // the addresses.
        map[ports[i].IfIndex] = &ports[i];
    }
    MapIpAddresses(addresses, map);
    return ports;
}

} // namespace Snmp
