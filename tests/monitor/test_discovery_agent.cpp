// Discovery against a real Net-SNMP agent, compared with what snmpbulkwalk reads.
#include "monitor/discovery.h"
#include "tests/monitor/reference_interfaces.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>

using namespace Snmp;
using namespace MonitorTest;
using TestSupport::TSnmpdAgent;

namespace {

// "ifonly" sees the interface table but not the system group; "sysonly" the reverse.
const char* const kViews =
    "view ifonly included .1.3.6.1.2.1.2\n"
    "view ifonly included .1.3.6.1.2.1.31\n"
    "rocommunity ifonly 127.0.0.1 -V ifonly\n"
    "view sysonly included .1.3.6.1.2.1.1\n"
    "rocommunity sysonly 127.0.0.1 -V sysonly\n";

// One snmpd agent, started with the two restricted views, serves the whole suite; it is created in
// SetUpTestSuite and deleted in TearDownTestSuite.
class DiscoveryAgent : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FAgent = new TSnmpdAgent(kViews); }
    static void TearDownTestSuite()
    {
        delete FAgent;
        FAgent = nullptr;
    }
    // Settings for the loopback agent; the community selects which view answers.
    static TSnmpSettings Settings(TSnmpVersion AVersion, const std::string& ACommunity = "public")
    {
        TSnmpSettings settings;
        settings.Host = TSnmpdAgent::Host;
        settings.Port = FAgent->Port();
        settings.Version = AVersion;
        settings.Community = ACommunity;
        settings.TimeoutMs = 1000;
        return settings;
    }
    static TSnmpdAgent* FAgent;
};

TSnmpdAgent* DiscoveryAgent::FAgent = nullptr;

} // namespace

TEST_F(DiscoveryAgent, AgreesWithSnmpbulkwalk)
{
    TDeviceInfo device;
    const auto ports = DiscoverInterfaces(Settings(TSnmpVersion::snmpV2c), device);
    // Every row is compared with what snmpbulkwalk reads from the same agent.
    EXPECT_EQ(FromPorts(ports), ReferenceInterfaces({}, FAgent->Target()));
    EXPECT_EQ(device.SysName, "tarnwell-test");
    EXPECT_FALSE(device.SysDescr.empty());
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports.front().Descr, "lo");
    EXPECT_EQ(ports.front().IpAddresses.front(), "127.0.0.1/8");
    // Ports come back sorted by strictly rising IfIndex.
    for (size_t i = 1; i < ports.size(); ++i)
        EXPECT_LT(ports[i - 1].IfIndex, ports[i].IfIndex);
}

TEST_F(DiscoveryAgent, V1HasTheSameRowsWithoutSixtyFourBitCounters)
{
    TDeviceInfo device;
    const auto v1 = FromPorts(DiscoverInterfaces(Settings(TSnmpVersion::snmpV1), device));
    auto expected = ReferenceInterfaces({}, FAgent->Target());
    // SNMPv1 cannot carry Counter64, so no row expects 64-bit counters.
    for (TReferencePort& port : expected)
        port.Use64 = false;
    EXPECT_EQ(v1, expected);
    EXPECT_EQ(device.SysName, "tarnwell-test");
}

TEST_F(DiscoveryAgent, ViewsWithoutSystemGroupOrInterfaces)
{
    // Pre-filled with stale values to show that discovery overwrites them: empty name and zero
    // uptime when the system group is outside the view.
    TDeviceInfo device{"stale", "stale", 1};
    const auto ports = DiscoverInterfaces(Settings(TSnmpVersion::snmpV1, "ifonly"), device);
    EXPECT_FALSE(ports.empty());
    EXPECT_EQ(device.SysName, "") << "noSuchName of the system group is ignored";
    EXPECT_EQ(device.UptimeTicks, 0u);
    EXPECT_TRUE(ports.front().IpAddresses.empty()) << "the address tables are outside the view";

    for (const TSnmpVersion version : {TSnmpVersion::snmpV1, TSnmpVersion::snmpV2c}) {
        try {
            DiscoverInterfaces(Settings(version, "sysonly"), device);
            ADD_FAILURE() << "no error";
        } catch (const ESnmpError& e) {
            EXPECT_STREQ(e.what(), "Das Gerät liefert keine Interfaces (ifTable leer oder nicht freigegeben).");
        }
        // The system group was read before the missing interface table raised the error, so the
        // device info is already filled.
        EXPECT_EQ(device.SysName, "tarnwell-test");
    }
}
