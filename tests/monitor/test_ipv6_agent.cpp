// The engine over IPv6: snmpd listening on [::1], reached by literal, with v2c and SNMPv3,
// for a Get, a discovery and a measurement; and by a name that resolves only to ::1.
#include "monitor/create_client.h"
#include "monitor/discovery.h"
#include "monitor/poll_cycle.h"
#include "monitor/poll_thread.h"
#include "tests/monitor/post_box.h"
#include "tests/monitor/reference_interfaces.h"
#include "tests/support/built_programs.h"
#include "tests/support/nss_wrapper.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Snmp;
using namespace MonitorTest;
using TestSupport::TSnmpdAgent;

namespace {

// The agent listens on UDP over IPv6 at ::1 and grants the v2c community to ::1. The v3 user's
// protocols and passwords are the ones Settings uses.
const char* const kDualStack = "agentAddress udp6:[::1]:@PORT@\n"
                               "rocommunity6 public ::1\n"
                               "createUser six SHA-512 Six-Auth-Pass AES-256 Six-Priv-Pass\n"
                               "rouser six priv\n";

// v3 credentials are set only when AVersion is snmpV3. Host and port are taken as given, so both
// "::1" and "[::1]" reach the client unchanged.
TSnmpSettings Settings(const TSnmpdAgent& AAgent, const std::string& AHost, TSnmpVersion AVersion)
{
    TSnmpSettings settings;
    settings.Host = AHost;
    settings.Port = AAgent.Port();
    settings.Version = AVersion;
    settings.TimeoutMs = 1000;
    if (AVersion == TSnmpVersion::snmpV3) {
        settings.UserName = "six";
        settings.AuthProtocol = TSnmpAuthProtocol::authSHA512;
        settings.AuthPassword = "Six-Auth-Pass";
        settings.PrivProtocol = TSnmpPrivProtocol::privAES256;
        settings.PrivPassword = "Six-Priv-Pass";
    }
    return settings;
}

} // namespace

TEST(Ipv6Agent, GetDiscoveryAndMeasurementOverIpv6)
{
    TSnmpdAgent agent(kDualStack);
    TDeviceInfo reference;
    const auto overIpv4 = DiscoverInterfaces(Settings(agent, "127.0.0.1", TSnmpVersion::snmpV2c), reference);
    for (const char* host : {"::1", "[::1]"}) {
        for (const auto version : {TSnmpVersion::snmpV2c, TSnmpVersion::snmpV3}) {
            const TSnmpSettings settings = Settings(agent, host, version);
            const std::string name = std::string(host) + (version == TSnmpVersion::snmpV3 ? " v3" : " v2c");
            EXPECT_EQ(CreateClient(settings)->Get({"1.3.6.1.2.1.1.5.0"}).at(0).StrValue, "tarnwell-test") << name;

            TDeviceInfo device;
            std::vector<TPortInfo> ports = DiscoverInterfaces(settings, device);
            EXPECT_EQ(FromPorts(ports), FromPorts(overIpv4)) << name;
            EXPECT_EQ(device.SysName, "tarnwell-test") << name;

            TPostBox box;
            std::vector<TPollResult> results;
            {
                TPollThread thread(settings, PollTargetsOf(ports), TPollThread::MinIntervalMs,
                                   [&](const std::vector<TPollResult>& AResults, const std::string& AError) {
                                       EXPECT_EQ(AError, "") << name;
                                       results = AResults;
                                   },
                                   box.Dispatcher());
                ASSERT_TRUE(box.WaitPending(1)) << name;
                box.RunPending();
            }
            // ApplyPollResults must count every discovered port as updated by this cycle.
            EXPECT_EQ(ApplyPollResults(ports, results), static_cast<int32_t>(ports.size())) << name;
            EXPECT_GT(CycleFacts(results).Uptime, 0u) << name;
        }
    }
}

TEST(Ipv6Agent, ANameWithOnlyAnIpv6AddressIsReachedOverIpv6)
{
    if (!std::filesystem::exists(TestSupport::NssWrapperLibrary))
        GTEST_SKIP() << TestSupport::NssWrapperLibrary << " is missing (package libnss-wrapper)";
    TSnmpdAgent agent(kDualStack);
    TestSupport::TTempDir dir;
    // The hosts file maps the name only to ::1, so a successful run can only have gone over IPv6.
    TestSupport::WriteTextFile(dir.File("hosts"), "::1 six-only.tarnwell.test\n");
    TestSupport::WriteTextFile(dir.File("auth"), "Six-Auth-Pass\n");
    TestSupport::WriteTextFile(dir.File("priv"), "Six-Priv-Pass\n");
    const std::map<std::string, std::string> env = TestSupport::NssWrapperEnv(dir.File("hosts"));
    // Each argument set runs the CLI's watch twice: once over v2c, and once over v3 with passwords
    // read from files. Exit code 0 and a deviceRestarted of false are expected.
    for (const std::vector<std::string>& version :
         {std::vector<std::string>{"--version", "2c"},
          {"--version", "3", "--user", "six", "--auth-protocol", "SHA-512", "--auth-password-file", dir.File("auth"),
           "--priv-protocol", "AES-256", "--priv-password-file", dir.File("priv")}}) {
        std::vector<std::string> argv = {TestSupport::CliProgram(), "--host", "six-only.tarnwell.test", "--port",
                                         std::to_string(agent.Port())};
        argv.insert(argv.end(), version.begin(), version.end());
        argv.insert(argv.end(), {"watch", "--interval", "1", "--count", "2", "--json"});
        const auto result = TestSupport::RunProcess(argv, env);
        EXPECT_EQ(result.ExitCode, 0) << version[1] << ": " << result.Stderr;
        EXPECT_NE(result.Stdout.find("\"deviceRestarted\":false"), std::string::npos) << version[1] << ": " << result.Stdout;
    }
    // Without the file the name is unknown: the wrapper really did the resolving.
    const auto unknown = TestSupport::RunProcess({TestSupport::CliProgram(), "--host", "six-only.tarnwell.test", "get", "1.3.6.1.2.1.1.5.0"});
    // Exit code 1 together with the resolution text marks the failure as a failed lookup.
    EXPECT_EQ(unknown.ExitCode, 1);
    EXPECT_NE(unknown.Stderr.find("kann nicht aufgelöst werden"), std::string::npos) << unknown.Stderr;
}
