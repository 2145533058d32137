#include "monitor/discovery.h"

#include "monitor/create_client.h"
#include "monitor/if_mib.h"
#include "monitor/ip_text.h"
#include "snmp/ber.h"
#include "snmp/oid.h"
#include "util/text_util.h"

#include <algorithm>
#include <array>

namespace Snmp {

namespace {

constexpr int32_t kAddressTypeIpv4 = 1;
constexpr int32_t kAddressTypeIpv6 = 2;

struct TColumn {
    const char* Oid;
    void (*Apply)(TPortInfo& APort, const TSnmpVarBind& ABind);
};

using TBind = TSnmpVarBind;

// ifSpeed saturates at 4 294 967 295 on fast links and ifHighSpeed is rounded to whole Mbit/s
// on slow ones: the larger of the two wins (ifHighSpeed follows ifSpeed).
constexpr std::array<TColumn, 6> kColumns = {{
    {IfMib::IfSpeed, [](TPortInfo& p, const TBind& b) { p.SpeedBps = b.UIntValue; }},
    {IfMib::IfAdminStatus, [](TPortInfo& p, const TBind& b) { p.AdminStatus = static_cast<int32_t>(b.IntValue); }},
    {IfMib::IfOperStatus, [](TPortInfo& p, const TBind& b) { p.OperStatus = static_cast<int32_t>(b.IntValue); }},
    {IfMib::IfName, [](TPortInfo& p, const TBind& b) { p.Name = b.StrValue; }},
    {IfMib::IfAlias, [](TPortInfo& p, const TBind& b) { p.Alias = b.StrValue; }},
    {IfMib::IfHighSpeed, [](TPortInfo& p, const TBind& b) { p.SpeedBps = std::max(p.SpeedBps, b.UIntValue * 1'000'000); }},
}};

// Read only over v2c and v3: a Counter64 answer means the 64-bit counters can be polled.
constexpr TColumn kCounter64Column = {
    IfMib::IfHCInOctets, [](TPortInfo& p, const TBind& b) { p.Use64 = p.Use64 || b.ValueType == ValueTag::Counter64; }};

TPortInfo* FindPort(const TPortMap& APorts, int64_t AIfIndex)
{
    if (AIfIndex < INT32_MIN || AIfIndex > INT32_MAX)
        return nullptr;
    const auto found = APorts.find(static_cast<int32_t>(AIfIndex));
    return found == APorts.end() ? nullptr : found->second;
}

void ApplyColumn(const std::vector<TSnmpVarBind>& ARows, const TPortMap& APorts, const TColumn& AColumn)
{
    for (const TSnmpVarBind& bind : ARows) {
        if (TPortInfo* port = FindPort(APorts, OidLastArc(bind.Oid)))
            AColumn.Apply(*port, bind);
    }
}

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
    if (type == kAddressTypeIpv4 && length == 4 && !AIpv4TableFound)
        return std::string(parts[2]) + '.' + std::string(parts[3]) + '.' + std::string(parts[4]) + '.' +
               std::string(parts[5]);
    return {};
}

} // namespace

std::vector<TSnmpVarBind> OptionalRows(TWalkResult& AWalk)
{
    if (AWalk.Failure) {
        if (!AffectsOnlyThisRequest(AWalk.Failure.Kind))
            Raise(AWalk.Failure);
        return {};
    }
    return std::move(AWalk.Bindings);
}

std::string OidSuffix(std::string_view AOid, std::string_view AColumn)
{
    const std::string oid = NormalizeOid(AOid);
    const std::string column = NormalizeOid(AColumn);
    return oid.size() > column.size() + 1 ? oid.substr(column.size() + 1) : std::string();
}

void MapIpAddresses(const TIpAddressRows& ARows, const TPortMap& APorts)
{
    std::unordered_map<std::string, int32_t> masks;
    for (const TSnmpVarBind& bind : ARows.NetMasks)
        masks[OidSuffix(bind.Oid, IfMib::IpAdEntNetMask)] = MaskToPrefixLength(bind.StrValue);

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
        if (bind.ValueType == BerTag::ObjectId)
            prefixes[OidSuffix(bind.Oid, IfMib::IpAddressPrefix)] = OidLastArc(bind.StrValue);
    }

    for (const TSnmpVarBind& bind : ARows.IfIndexes) {
        TPortInfo* port = FindPort(APorts, bind.IntValue);
        if (port == nullptr)
            continue;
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
    const std::unique_ptr<TSnmpClient> client = CreateClient(ASettings);
    return DiscoverInterfaces(*client, ADevice);
}

std::vector<TPortInfo> DiscoverInterfaces(TSnmpClient& AClient, TDeviceInfo& ADevice)
{
    ADevice = TDeviceInfo{};
    ReadSystemGroup(AClient, ADevice);

    // Every column is walked at once, each in its own chain of requests.
    const bool counter64 = AClient.Version() != TSnmpVersion::snmpV1;
    std::vector<std::string> roots = {IfMib::IfDescr, IfMib::IpAdEntNetMask, IfMib::IpAdEntIfIndex,
                                      IfMib::IpAddressPrefix, IfMib::IpAddressIfIndex};
    for (const TColumn& column : kColumns)
        roots.push_back(column.Oid);
    if (counter64)
        roots.push_back(kCounter64Column.Oid);
    std::vector<TWalkResult> walks = AClient.WalkAll(roots);

    if (walks[0].Failure)
        Raise(walks[0].Failure);
    const std::vector<TSnmpVarBind>& descriptions = walks[0].Bindings;
    if (descriptions.empty())
        throw ESnmpError("Das Gerät liefert keine Interfaces (ifTable leer oder nicht freigegeben).");
    std::vector<TPortInfo> ports(descriptions.size());
    TPortMap map;
    map.reserve(descriptions.size());
    for (size_t i = 0; i < descriptions.size(); ++i) {
        ports[i].IfIndex = OidLastArc(descriptions[i].Oid);
        ports[i].Descr = descriptions[i].StrValue;
        map[ports[i].IfIndex] = &ports[i];
    }

    TIpAddressRows addresses;
    addresses.NetMasks = OptionalRows(walks[1]);
    addresses.Ipv4IfIndexes = OptionalRows(walks[2]);
    addresses.Prefixes = OptionalRows(walks[3]);
    addresses.IfIndexes = OptionalRows(walks[4]);
    for (size_t i = 0; i < kColumns.size(); ++i)
        ApplyColumn(OptionalRows(walks[5 + i]), map, kColumns[i]);
    if (counter64)
        ApplyColumn(OptionalRows(walks.back()), map, kCounter64Column);
    MapIpAddresses(addresses, map);

    std::stable_sort(ports.begin(), ports.end(),
                     [](const TPortInfo& A, const TPortInfo& B) { return A.IfIndex < B.IfIndex; });
    return ports;
}

} // namespace Snmp
