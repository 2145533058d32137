// Discovery's joins and address rules against a scripted agent with hand-made tables.
#include "monitor/discovery.h"
#include "monitor/ip_text.h"
#include "snmp/pdu.h"
#include "tests/monitor/fake_mib_agent.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

using namespace Snmp;
using namespace MonitorTest;

namespace {

// Each constant is a table's entry prefix ending in a dot. A column number and an instance index
// are appended to it, e.g. kIfTable + "2.2" is column 2 of ifIndex 2.
const std::string kIfTable = "1.3.6.1.2.1.2.2.1.";
const std::string kIfXTable = "1.3.6.1.2.1.31.1.1.1.";
const std::string kIpAddrTable = "1.3.6.1.2.1.4.20.1.";
const std::string kIpAddressTable = "1.3.6.1.2.1.4.34.1.";
// The tests use this prefix only inside OID values. Discovery takes the last arc of such a value
// as the prefix length, so a value ending in ".24" yields "/24".
const std::string kPrefixTable = "1.3.6.1.2.1.4.32.1.5.";

// Two interfaces with ifTable only.
TFakeMibAgent::TTable BaseTable()
{
    // Keys are full instance OIDs. The tests below show that column 2 fills Descr, 5 fills
    // SpeedBps, 7 fills AdminStatus and 8 fills OperStatus, while the three system objects fill
    // SysDescr, UptimeTicks and SysName.
    return {
        {"1.3.6.1.2.1.1.1.0", Str("Testgerät")},
        {"1.3.6.1.2.1.1.3.0", TBytes{0x43, 0x02, 0x30, 0x39}},   // TimeTicks 12345
        {"1.3.6.1.2.1.1.5.0", Str("sw1")},
        {kIfTable + "2.1", Str("lo")},
        {kIfTable + "2.2", Str("eth0")},
        {kIfTable + "5.1", Gauge32(10'000'000)},
        {kIfTable + "5.2", Gauge32(1'000'000'000)},
        {kIfTable + "7.1", Int(1)},
        {kIfTable + "7.2", Int(2)},
        {kIfTable + "8.1", Int(1)},
        {kIfTable + "8.2", Int(7)},
    };
}

// ATable arrives by value, so the caller's table stays as it was. An entry of AMore replaces one
// with the same OID, which is how a test overrides a single base row such as eth0's ifSpeed.
TFakeMibAgent::TTable With(TFakeMibAgent::TTable ATable, const TFakeMibAgent::TTable& AMore)
{
    for (const auto& [oid, value] : AMore)
        ATable[oid] = value;
    return ATable;
}

// Takes an agent the caller keeps, so a test can inspect its Requests() and the filled device
// record afterwards.
std::vector<TPortInfo> Discover(const TFakeMibAgent& AAgent, TDeviceInfo& ADevice,
                                TSnmpVersion AVersion = TSnmpVersion::snmpV2c)
{
    return DiscoverInterfaces(AAgent.Settings(AVersion), ADevice);
}

std::vector<TPortInfo> Discover(const TFakeMibAgent::TTable& ATable, TSnmpVersion AVersion = TSnmpVersion::snmpV2c)
{
    const TFakeMibAgent agent(ATable);
    TDeviceInfo device;
    return Discover(agent, device, AVersion);
}

std::string IfHC(int32_t AIfIndex) { return kIfXTable + "6." + std::to_string(AIfIndex); }

// Writes each 16-bit group high byte first, so 0xfe80 becomes 0xfe then 0x80. Groups not given
// leave their bytes zero, because the array starts value-initialised.
std::array<uint8_t, 16> Bytes16(std::initializer_list<unsigned> AGroups)
{
    std::array<uint8_t, 16> bytes{};
    size_t i = 0;
    for (const unsigned group : AGroups) {
        bytes[i++] = static_cast<uint8_t>(group >> 8);
        bytes[i++] = static_cast<uint8_t>(group & 0xFF);
    }
    return bytes;
}

// ipAddressTable index of an IPv6 address: type 2, length 16, one arc per byte.
std::string Ipv6Index(std::initializer_list<unsigned> AGroups)
{
    std::string index = "2.16";
    for (const uint8_t b : Bytes16(AGroups))
        index += "." + std::to_string(b);
    return index;
}

} // namespace

// The cases pin the compression choices. A single zero group stays written out, and the longer
// zero run wins. Of two equal runs the first is compressed (2001:db8::1:0:0:1). Hex digits come
// out in lower case, and an address with ffff in its sixth group is still printed as hex groups.
TEST(IpText, Ipv6FollowsRfc5952)
{
    struct Case { std::array<uint8_t, 16> Address; const char* Text; };
    const Case cases[] = {
        {Bytes16({0, 0, 0, 0, 0, 0, 0, 0}), "::"},
        {Bytes16({0, 0, 0, 0, 0, 0, 0, 1}), "::1"},
        {Bytes16({1, 0, 0, 0, 0, 0, 0, 0}), "1::"},
        {Bytes16({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}), "2001:db8::1:0:0:1"},
        {Bytes16({0x2001, 0xdb8, 0, 1, 1, 1, 1, 1}), "2001:db8:0:1:1:1:1:1"},
        {Bytes16({0x2001, 0xdb8, 0, 0, 0, 0, 2, 1}), "2001:db8::2:1"},
        {Bytes16({0x2001, 0xdb8, 0, 0, 1, 0, 0, 0}), "2001:db8:0:0:1::"},
        {Bytes16({0x2001, 0, 0, 1, 0, 0, 0, 1}), "2001:0:0:1::1"},
        {Bytes16({0x2001, 0xDB8, 0, 0, 0, 0, 0, 0xABCD}), "2001:db8::abcd"},
        {Bytes16({0xfe80, 0, 0, 0, 0x0211, 0x22ff, 0xfe33, 0x4455}), "fe80::211:22ff:fe33:4455"},
        {Bytes16({0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}), "::ffff:c000:201"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ipv6ToText(c.Address), c.Text);
}

TEST(IpText, MaskPrefixCountsOneBits)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"255.255.255.0", 24}, {"255.0.255.0", 16}, {"0.0.0.0", 0},       {"255.255.255.255", 32},
        {"255.255.255", -1},   {"255.255.255.0.0", -1}, {"", -1},         {"x.255.0.0", 8},
        {"256.255.0.0", 8},    {"255.255.240.0", 20},
    };
    for (const auto& [mask, length] : cases)
        EXPECT_EQ(MaskToPrefixLength(mask), length) << mask;
}

// The second case shows that surrounding spaces and a leading dot are tolerated. The third shows
// that the whole remaining index is returned, not just its last arc.
TEST(IpText, OidSuffixIsTheInstanceBelowTheColumn)
{
    EXPECT_EQ(OidSuffix("1.3.6.1.2.1.4.20.1.3.192.168.1.1", "1.3.6.1.2.1.4.20.1.3"), "192.168.1.1");
    EXPECT_EQ(OidSuffix(" .1.3.6.1.2.1.2.2.1.2.17 ", ".1.3.6.1.2.1.2.2.1.2"), "17");
    EXPECT_EQ(OidSuffix("1.3.6.1.2.1.4.34.1.3.2.16.254.128", "1.3.6.1.2.1.4.34.1.3"), "2.16.254.128");
}

// lo's ifHighSpeed of 10 Mbit/s equals its ifSpeed of 10,000,000, so either speed rule gives the
// same figure.
TEST(Discovery, DeviceAndInterfaceColumns)
{
    const TFakeMibAgent agent(With(BaseTable(), {
        {kIfXTable + "1.1", Str("lo")},
        {kIfXTable + "1.2", Str("Gi0/2")},
        {kIfXTable + "18.2", Str("Uplink \"Keller\"")},
        {kIfXTable + "15.1", Gauge32(10)},
        {kIfXTable + "15.2", Gauge32(0)},
    }));
    TDeviceInfo device;
    const auto ports = Discover(agent, device);
    EXPECT_EQ(device.SysName, "sw1");
    EXPECT_EQ(device.SysDescr, "Testgerät");
    EXPECT_EQ(device.UptimeTicks, 12345u);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].IfIndex, 1);
    EXPECT_EQ(ports[0].Descr, "lo");
    EXPECT_EQ(ports[0].SpeedBps, 10'000'000u);
    EXPECT_EQ(ports[0].AdminStatus, 1);
    EXPECT_EQ(ports[0].OperStatus, 1);
    EXPECT_EQ(ports[1].Name, "Gi0/2");
    EXPECT_EQ(ports[1].Alias, "Uplink \"Keller\"");
    EXPECT_EQ(ports[1].SpeedBps, 1'000'000'000u) << "ifHighSpeed 0 leaves ifSpeed in force";
    EXPECT_EQ(ports[1].AdminStatus, 2);
    EXPECT_EQ(ports[1].OperStatus, 7);

    // One Get and the walks of the interface and address columns, nothing else.
    const auto requests = agent.Requests();
    // The first request is the one Get for the system objects, in the order name, description,
    // uptime. Every later request is a GetBulk, so a v2c discovery does no GetNext walks.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].Tag, PduTag::GetRequest);
    ASSERT_EQ(requests[0].Bindings.size(), 3u);
    EXPECT_EQ(requests[0].Bindings[0].Oid, "1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(requests[0].Bindings[1].Oid, "1.3.6.1.2.1.1.1.0");
    EXPECT_EQ(requests[0].Bindings[2].Oid, "1.3.6.1.2.1.1.3.0");
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].Tag, PduTag::GetBulkRequest);
}

// A saturated ifSpeed of 4,294,967,295 with ifHighSpeed 10,000 gives 10,000 × 1,000,000 =
// 10,000,000,000. An ifSpeed of 1,544,000 beats ifHighSpeed 1, which is 1,000,000. Without the
// ifXTable column, ifSpeed stands alone.
TEST(Discovery, SpeedIsTheLargerOfIfSpeedAndIfHighSpeed)
{
    struct Case { uint32_t IfSpeed; std::optional<uint32_t> HighSpeed; uint64_t Speed; };
    const Case cases[] = {
        {4'294'967'295, 10'000, 10'000'000'000},
        {10'000'000, 10, 10'000'000},
        {1'544'000, 1, 1'544'000},
        {100'000'000, 0, 100'000'000},
        {0, 40'000, 40'000'000'000},
        {4'294'967'295, std::nullopt, 4'294'967'295},
    };
    for (const Case& c : cases) {
        auto table = With(BaseTable(), {{kIfTable + "5.2", Gauge32(c.IfSpeed)}});
        if (c.HighSpeed)
            table[kIfXTable + "15.2"] = Gauge32(*c.HighSpeed);
        EXPECT_EQ(Discover(table).at(1).SpeedBps, c.Speed) << c.IfSpeed;
    }
}

// Use64 needs both a Counter64 in the HC column and v2c. A Counter32 there, a NoSuchInstance
// exception or v1 each leave it false, and over v1 the HC column is not requested.
TEST(Discovery, SixtyFourBitCountersOnlyForCounter64OverV2c)
{
    const auto table = With(BaseTable(), {{IfHC(1), Counter64(5)}, {IfHC(2), Counter32(5)}});
    const auto v2c = Discover(table);
    EXPECT_TRUE(v2c[0].Use64);
    EXPECT_FALSE(v2c[1].Use64) << "a Counter32 in the HC column";

    const auto noSuchInstance = Discover(With(BaseTable(), {{IfHC(1), NoSuchInstance()}}));
    EXPECT_FALSE(noSuchInstance[0].Use64);

    const TFakeMibAgent agent(table);
    TDeviceInfo device;
    const auto v1 = Discover(agent, device, TSnmpVersion::snmpV1);
    EXPECT_FALSE(v1[0].Use64);
    for (const TParsedPdu& request : agent.Requests()) {
        EXPECT_NE(request.Tag, PduTag::GetBulkRequest) << "v1 walks with GetNext";
        for (const TSnmpVarBind& bind : request.Bindings)
            EXPECT_FALSE(bind.Oid.starts_with(kIfXTable + "6")) << "ifHCInOctets is not read over v1";
    }
}

TEST(Discovery, MissingOptionalTablesLeaveDefaults)
{
    const auto ports = Discover(BaseTable());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[1].Name, "");
    EXPECT_EQ(ports[1].Alias, "");
    EXPECT_FALSE(ports[1].Use64);
    EXPECT_TRUE(ports[1].IpAddresses.empty());
}

TEST(Discovery, SystemGroupGapsLeaveTheDeviceRecordEmpty)
{
    // A v1 agent whose view has no system group answers the Get with noSuchName.
    TFakeMibAgent::TTable noSystem = BaseTable();
    noSystem.erase("1.3.6.1.2.1.1.1.0");
    {
        const TFakeMibAgent agent(noSystem);
        // Pre-filled with non-empty values so the expectations prove the fields are reset, not
        // merely left unset.
        TDeviceInfo device{"old", "old", 1};
        const auto ports = Discover(agent, device, TSnmpVersion::snmpV1);
        EXPECT_EQ(ports.size(), 2u);
        EXPECT_EQ(device.SysName, "");
        EXPECT_EQ(device.SysDescr, "");
        EXPECT_EQ(device.UptimeTicks, 0u);
    }
    // Over v2c the missing object is an exception in its binding; the others are taken.
    const TFakeMibAgent agent(noSystem);
    TDeviceInfo device;
    Discover(agent, device);
    EXPECT_EQ(device.SysName, "sw1");
    EXPECT_EQ(device.SysDescr, "");
    EXPECT_EQ(device.UptimeTicks, 12345u);
}

TEST(Discovery, AddressesFromBothIpTables)
{
    const std::string v6 = Ipv6Index({0xfe80, 0, 0, 0, 0, 0, 0, 1});
    const std::string v6Global = Ipv6Index({0x2001, 0xdb8, 0, 0, 0, 0, 0, 0x2a});
    const auto table = With(BaseTable(), {
        {kIpAddrTable + "2.192.168.1.1", Int(2)},
        {kIpAddrTable + "2.10.0.0.1", Int(2)},
        {kIpAddrTable + "2.10.9.9.9", Int(99)},          // no such interface
        {kIpAddrTable + "3.192.168.1.1", IpAddress(255, 255, 255, 0)},
        {kIpAddrTable + "3.10.0.0.1", IpAddress(0, 0, 0, 0)},
        {kIpAddressTable + "3.1.4.192.168.1.1", Int(2)},
        {kIpAddressTable + "3.1.4.172.16.0.1", Int(2)},  // IPv4 rows ignored: ipAddrTable had some
        {kIpAddressTable + "3." + v6, Int(2)},
        {kIpAddressTable + "3." + v6Global, Int(1)},
        {kIpAddressTable + "3.4.20.254.128.0.0.0.0.0.0.0.0.0.0.0.0.0.1.0.0.0.2", Int(2)},   // ipv6z: ignored
        {kIpAddressTable + "5.1.4.192.168.1.1", OidValue(kPrefixTable + "2.1.4.192.168.1.0.24")},
        {kIpAddressTable + "5." + v6, OidValue(kPrefixTable + "2." + Ipv6Index({0xfe80, 0, 0, 0, 0, 0, 0, 0}) + ".64")},
        {kIpAddressTable + "5." + v6Global, OidValue("0.0")},
    });
    const auto ports = Discover(table);
    // The expected order is the ipAddrTable addresses in walk order, then the IPv6 address. lo
    // holds only the global address, whose row names ifIndex 1.
    EXPECT_EQ(ports[1].IpAddresses, (std::vector<std::string>{"10.0.0.1/0", "192.168.1.1/24", "fe80::1/64"}));
    EXPECT_EQ(ports[0].IpAddresses, (std::vector<std::string>{"2001:db8::2a"})) << "a null prefix adds no length";
}

// ipAddrTable's only row names ifIndex 99, so it yields no address and discovery falls back to the
// IPv4 rows of ipAddressTable. There an address of length 3 is refused.
TEST(Discovery, Ipv4RowsOfIpAddressTableWhenIpAddrTableHasNone)
{
    const auto table = With(BaseTable(), {
        {kIpAddrTable + "2.10.9.9.9", Int(99)},   // unknown interface: does not count as found
        {kIpAddressTable + "3.1.4.192.168.1.1", Int(2)},
        {kIpAddressTable + "3.1.4.192.168.1.2", Int(2)},
        {kIpAddressTable + "3.1.3.1.2.3", Int(2)},          // IPv4 of length 3: not taken
        {kIpAddressTable + "5.1.4.192.168.1.1", OidValue(kPrefixTable + "1.1.4.192.168.1.0.24")},
        {kIpAddressTable + "5.1.4.192.168.1.2", Int(16)},   // not an OID
    });
    EXPECT_EQ(Discover(table)[1].IpAddresses, (std::vector<std::string>{"192.168.1.1/24", "192.168.1.2"}));
}

// A three-part mask makes MaskToPrefixLength return -1, and a negative length is not appended.
TEST(Discovery, MaskOfAnotherShapeAddsNoLength)
{
    const auto table = With(BaseTable(), {
        {kIpAddrTable + "2.192.168.1.1", Int(1)},
        {kIpAddrTable + "3.192.168.1.1", Str("255.255.255")},
    });
    EXPECT_EQ(Discover(table)[0].IpAddresses, (std::vector<std::string>{"192.168.1.1"}));
}

// There are three failure kinds. An empty ifTable raises discovery's own ESnmpError carrying
// noError. A time-out propagates after the system group was stored. An error reply for one
// optional column only empties that column.
TEST(Discovery, FailuresEndDiscoveryWithTheirMessage)
{
    TFakeMibAgent::TTable noInterfaces = BaseTable();
    std::erase_if(noInterfaces, [](const auto& AEntry) { return AEntry.first.starts_with(kIfTable); });
    try {
        Discover(noInterfaces);
        FAIL() << "no error";
    } catch (const ESnmpError& e) {
        EXPECT_STREQ(e.what(), "Das Gerät liefert keine Interfaces (ifTable leer oder nicht freigegeben).");
        EXPECT_EQ(e.ErrorStatus(), Snmp::TErrorStatus::noError);
    }

    // Silent on everything after the system group: the time-out of the first walk ends it.
    const TFakeMibAgent silent(BaseTable(), [](const TParsedPdu& APdu, size_t, TFakeMibAgent::TReplies AAnswer) {
        return APdu.Tag == PduTag::GetRequest ? AAnswer : TFakeMibAgent::TReplies{};
    });
    TDeviceInfo device;
    EXPECT_THROW(Discover(silent, device), ESnmpTimeout);
    EXPECT_EQ(device.SysName, "sw1") << "the system group was read before";

    // A failing optional column is an empty column; the others still arrive.
    const TFakeMibAgent refusing(
        With(BaseTable(), {{kIfXTable + "1.2", Str("Gi0/2")}}),
        [](const TParsedPdu& APdu, size_t, TFakeMibAgent::TReplies AAnswer) {
            // Requests whose first binding lies under ifTable column 5 get an error response
            // carrying the request's id. All others get the normal answer.
            if (!APdu.Bindings.at(0).Oid.starts_with(kIfTable + "5"))
                return AAnswer;
            const auto id = static_cast<int32_t>(APdu.RequestId);
            return TFakeMibAgent::TReplies{{TestSupport::ResponseV2c(id, {APdu.Bindings[0].Oid}, {}, 5, 1)}};
        });
    const auto ports = Discover(refusing, device);
    EXPECT_EQ(ports[1].SpeedBps, 0u);
    EXPECT_EQ(ports[1].Name, "Gi0/2");
}

// The .invalid top-level domain is reserved and does not resolve, so the first request fails
// before the device record is touched. rfind at position 0 checks only the fixed start of the
// message.
TEST(Discovery, AnUnresolvableHostEndsDiscoveryAtItsFirstRequest)
{
    TSnmpSettings settings;
    settings.Host = "no-such-host.invalid";
    TDeviceInfo device;
    try {
        DiscoverInterfaces(settings, device);
        FAIL() << "discovery went on";
    } catch (const ESnmpTransportError& e) {
        // The reason depends on the name service that answers here.
        EXPECT_EQ(std::string(e.what()).rfind("Host \"no-such-host.invalid\" kann nicht aufgelöst werden: ", 0), 0u)
            << e.what();
    }
    EXPECT_TRUE(device.SysName.empty());
}
