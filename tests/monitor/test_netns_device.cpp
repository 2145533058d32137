// A realistic device: a network namespace with some 400 interfaces and its own snmpd.
// `discover` must agree with snmpbulkwalk, and `watch` must measure real traffic of a known size.
// A small one serves as a fleet, with a range of addresses that never answer.
#include "monitor/create_client.h"
#include "tests/monitor/netns_device.h"
#include "tests/monitor/reference_interfaces.h"
#include "tests/support/built_programs.h"
#include "tests/support/json_lines.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <map>
#include <netinet/in.h>
#include <numeric>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace MonitorTest;
using namespace std::chrono_literals;
using TestSupport::JsonLines;

namespace {

constexpr int32_t kVethPairs = 200;
constexpr int32_t kBridges = 10;

class NetnsDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FUnavailable = TNetnsDevice::Unavailable();
        if (FUnavailable.empty())
            FDevice = new TNetnsDevice(kVethPairs, kBridges);
    }
    static void TearDownTestSuite()
    {
        delete FDevice;
        FDevice = nullptr;
    }
    void SetUp() override
    {
        if (FDevice == nullptr)
            GTEST_SKIP() << "realistic device not built: " << FUnavailable;
    }

    static TestSupport::TProcessResult Cli(const std::vector<std::string>& AArgs)
    {
        std::vector<std::string> argv = {TestSupport::CliProgram(), "--host", "127.0.0.1"};
        argv.insert(argv.end(), AArgs.begin(), AArgs.end());
        return FDevice->Run(argv);
    }

    static std::map<std::string, int32_t> IfIndexByName(const nlohmann::json& ADiscovery)
    {
        std::map<std::string, int32_t> indexes;
        for (const auto& row : ADiscovery.at("interfaces"))
            indexes[row.at("descr").get<std::string>()] = row.at("ifIndex").get<int32_t>();
        return indexes;
    }

    static std::string FUnavailable;
    static TNetnsDevice* FDevice;
};

std::string NetnsDevice::FUnavailable;
TNetnsDevice* NetnsDevice::FDevice = nullptr;

} // namespace

TEST_F(NetnsDevice, DiscoverAgreesWithSnmpbulkwalk)
{
    const auto result = Cli({"discover", "--json"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    const auto json = nlohmann::json::parse(result.Stdout);
    const auto ports = FromDiscoverJson(json);
    EXPECT_EQ(ports, ReferenceInterfaces(FDevice->Inside({}), TNetnsDevice::Target()));
    EXPECT_EQ(json.at("device").at("sysName"), "tarnwell-netns");

    ASSERT_GE(ports.size(), size_t{2 * kVethPairs + kBridges + 4});
    size_t ipv4 = 0;
    size_t ipv6 = 0;
    for (const TReferencePort& port : ports) {
        for (const std::string& ip : port.Ip)
            ++(ip.find(':') == std::string::npos ? ipv4 : ipv6);
    }
    EXPECT_GE(ipv4, size_t{kVethPairs / 5});
    EXPECT_GE(ipv6, size_t{kVethPairs / 7});
    const auto tA = IfIndexByName(json).at("tA");
    const auto row = std::find_if(ports.begin(), ports.end(), [&](const TReferencePort& p) { return p.IfIndex == tA; });
    ASSERT_NE(row, ports.end());
    EXPECT_EQ(row->Ip.front(), std::string(TNetnsDevice::SenderAddress) + "/24");
    EXPECT_TRUE(row->Use64);
}

TEST_F(NetnsDevice, WatchMeasuresTrafficOnBothEndsOfAVethPair)
{
    const auto discovery = Cli({"discover", "--json"});
    ASSERT_EQ(discovery.ExitCode, 0) << discovery.Stderr;
    const auto indexes = IfIndexByName(nlohmann::json::parse(discovery.Stdout));
    const int32_t sender = indexes.at("tA");
    const int32_t receiver = indexes.at("tB");
    const int32_t goneA = indexes.at("v3a");
    const int32_t goneB = indexes.at("v3b");
    FDevice->SetCounterCacheSeconds(1);

    TNetnsTraffic traffic(*FDevice);
    std::this_thread::sleep_for(1s);
    // A pair that is up vanishes in the middle of the measurement.
    auto removal = std::async(std::launch::async, [] {
        std::this_thread::sleep_for(6500ms);
        return TestSupport::RunProcess({"ip", "-n", FDevice->Name(), "link", "del", "v3a"});
    });
    const auto watch = Cli({"watch", "--interval", "1", "--count", "13", "--json"});
    traffic.Stop();
    EXPECT_EQ(removal.get().ExitCode, 0);
    ASSERT_EQ(watch.ExitCode, 0) << watch.Stderr;
    const auto cycles = JsonLines(watch.Stdout);
    ASSERT_EQ(cycles.size(), 13u);

    const double sentPerSecond = static_cast<double>(traffic.Sent()) / traffic.Seconds();
    EXPECT_NEAR(sentPerSecond, TNetnsTraffic::PerSecond, TNetnsTraffic::PerSecond * 0.02) << "the sender kept its pace";
    const double expectedBps = sentPerSecond * TNetnsTraffic::WireBytes * 8;

    // The last ten samples: ten seconds at 1 s.
    std::vector<double> out;
    std::vector<double> in;
    for (size_t c = 3; c < cycles.size(); ++c) {
        for (const auto& row : cycles[c].at("interfaces")) {
            if (row.at("ifIndex") == sender)
                out.push_back(row.at("outBps").get<double>());
            if (row.at("ifIndex") == receiver)
                in.push_back(row.at("inBps").get<double>());
        }
    }
    ASSERT_EQ(out.size(), 10u);
    ASSERT_EQ(in.size(), 10u);
    const double outAverage = std::accumulate(out.begin(), out.end(), 0.0) / 10;
    const double inAverage = std::accumulate(in.begin(), in.end(), 0.0) / 10;
    EXPECT_NEAR(outAverage, expectedBps, expectedBps * 0.05) << "out on tA: " << ::testing::PrintToString(out);
    EXPECT_NEAR(inAverage, expectedBps, expectedBps * 0.05) << "in on tB: " << ::testing::PrintToString(in);

    // Net-SNMP keeps the rows of a removed interface, now down; the measurement goes on
    // without an error and every interface keeps being read.
    for (const auto& cycle : cycles) {
        EXPECT_EQ(cycle.at("error"), "");
        for (const auto& row : cycle.at("interfaces"))
            EXPECT_TRUE(row.at("valid").get<bool>()) << row.at("ifIndex");
    }
    const auto gone = [&](const nlohmann::json& ARow) { return ARow.at("ifIndex") == goneA || ARow.at("ifIndex") == goneB; };
    for (const auto& row : cycles.front().at("interfaces")) {
        if (gone(row)) {
            EXPECT_EQ(row.at("operStatus"), 1);
        }
    }
    // Once down, a removed interface is idle: a zero at every cycle, except one that found the
    // agent's cache still fresh (nothing of the device moved), which is held.
    std::map<int32_t, int64_t> downSamples;
    std::map<int32_t, int> held;
    for (const auto& cycle : cycles) {
        for (const auto& row : cycle.at("interfaces")) {
            const auto ifIndex = row.at("ifIndex").get<int32_t>();
            if (!gone(row) || row.at("operStatus") != 2)
                continue;
            if (downSamples.contains(ifIndex)) {
                const int64_t added = row.at("samples").get<int64_t>() - downSamples[ifIndex];
                EXPECT_TRUE(added == 0 || added == 1) << ifIndex << ": " << added;
                held[ifIndex] += added == 0 ? 1 : 0;
            }
            downSamples[ifIndex] = row.at("samples").get<int64_t>();
        }
    }
    for (const auto& [ifIndex, heldCycles] : held)
        EXPECT_LE(heldCycles, 2) << ifIndex;
    for (const auto& row : cycles.back().at("interfaces")) {
        if (gone(row)) {
            EXPECT_EQ(row.at("operStatus"), 2);
            EXPECT_GE(downSamples[row.at("ifIndex").get<int32_t>()], 6) << "down from the seventh second on";
        }
    }
}

TEST(NetnsFleet, AgentAnswersFromEachAddressAskedAndSilenceEarnsNothing)
{
    if (const std::string reason = TNetnsDevice::Unavailable(); !reason.empty())
        GTEST_SKIP() << reason;
    const TNetnsDevice device(1, 0, TNetnsDevice::TAgentAddresses::All);
    device.RouteIntoSilence("10.99.0.0/16");
    // A thread of its own, so that only its sockets live in the device's namespace.
    std::thread inside([&] {
        TNetnsDevice::EnterNamespace(device.Name());
        // The client's socket is connected: it takes an answer only from the address it asked.
        for (const char* host : {"127.1.0.1", "127.1.3.250"}) {
            Snmp::TSnmpSettings settings;
            settings.Host = host;
            try {
                const auto binds = Snmp::CreateClient(settings)->Get({"1.3.6.1.2.1.1.5.0"});
                EXPECT_EQ(binds.at(0).StrValue, "tarnwell-netns") << host;
            } catch (const std::exception& e) {
                ADD_FAILURE() << host << ": " << e.what();
            }
        }
        // A connected socket learns of an ICMP error at its next call; a blackhole route
        // would fail the send itself.
        sockaddr_in silent{};
        silent.sin_family = AF_INET;
        silent.sin_port = htons(161);
        inet_pton(AF_INET, "10.99.3.7", &silent.sin_addr);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&silent), sizeof(silent)), 0);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(::send(fd, "?", 1, 0), 1) << std::strerror(errno);
            pollfd entry{fd, POLLIN, 0};
            EXPECT_EQ(::poll(&entry, 1, 1000), 0) << "revents " << entry.revents;
        }
        ::close(fd);
    });
    inside.join();
}
