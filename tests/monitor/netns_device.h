#pragma once

#include "tests/support/process.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace MonitorTest {

// A namespace name unique to this process ("tarnwell-PID-N-ROLE"), and the removal of those
// that processes which died before cleaning up left behind.
std::string NamespaceName(const char* ARole);
void RemoveStaleNamespaces();
// Runs `ip` with the arguments; raises when it fails.
void Ip(const std::vector<std::string>& AArgs);

// A realistic device for tests and benchmarks: a network namespace with many veth pairs and
// bridges, IPv4 and IPv6 addresses on some of them, and its own snmpd on port 161
// (communities public and private). A second namespace holds the far end of the traffic
// link: device port tA is a veth whose peer tB sits on bridge brT, which reaches the peer
// namespace, so traffic from tA to PeerAddress leaves tA and enters tB.
// Needs root and `ip netns`; the namespaces go when the object goes.
class TNetnsDevice {
public:
    static constexpr const char* SenderAddress = "10.200.0.1";
    static constexpr const char* PeerAddress = "10.200.0.2";

    // Where the agent answers: on 127.0.0.1 only, or on every address of the namespace. In a
    // namespace all of 127.0.0.0/8 is local, so the latter is a fleet of devices on
    // 127.1.0.1, 127.1.0.2, …, answered from the address that was asked.
    enum class TAgentAddresses : uint8_t { Loopback, All };

    // Empty when a device can be built here, otherwise the reason.
    static std::string Unavailable();

    // 2 × AVethPairs + ABridges interfaces plus lo and the traffic link.
    TNetnsDevice(int32_t AVethPairs, int32_t ABridges, TAgentAddresses AAgentAddresses = TAgentAddresses::Loopback);
    ~TNetnsDevice();
    TNetnsDevice(const TNetnsDevice&) = delete;
    TNetnsDevice& operator=(const TNetnsDevice&) = delete;

    const std::string& Name() const { return FName; }
    const std::string& PeerName() const { return FPeerName; }
    static std::string Target() { return "127.0.0.1:161"; }
    // The agent's process (in the namespace, but a child of this process).
    pid_t AgentPid() const { return FAgentPid; }
    // AArgv prefixed so that it runs inside the device's namespace.
    std::vector<std::string> Inside(const std::vector<std::string>& AArgv) const;
    TestSupport::TProcessResult Run(const std::vector<std::string>& AArgv) const;
    // Moves the calling thread into the namespace (its sockets and children live there).
    static void EnterNamespace(const std::string& AName);
    // Sets the agent's interface counter cache (ifTable, which also serves the ifXTable's
    // counters) to ASeconds; Net-SNMP's default is 3 s.
    void SetCounterCacheSeconds(int32_t ASeconds) const;
    // Sends APrefix (such as "10.99.0.0/16") out of tA to a neighbour that does not exist:
    // the datagrams leave and nothing comes back, not even an ICMP error. (A blackhole route
    // fails the send at once; an address without a listener earns a port-unreachable.)
    void RouteIntoSilence(const std::string& APrefix) const;

private:
    void Build(int32_t AVethPairs, int32_t ABridges);
    void StartAgent(TAgentAddresses AAgentAddresses);
    void Remove();

    TestSupport::TTempDir FDir;
    std::string FName;
    std::string FPeerName;
    pid_t FAgentPid = -1;
};

// UDP datagrams of a fixed size at a fixed pace from the device's port tA to the peer
// namespace, with a receiver there so that nothing comes back but what the kernel sends.
class TNetnsTraffic {
public:
    static constexpr size_t Payload = 1200;
    // On the wire of a veth: payload, UDP 8, IPv4 20 and Ethernet 14 bytes.
    static constexpr size_t WireBytes = Payload + 8 + 20 + 14;
    static constexpr int32_t PerSecond = 1000;

    explicit TNetnsTraffic(const TNetnsDevice& ADevice);
    ~TNetnsTraffic() { Stop(); }
    TNetnsTraffic(const TNetnsTraffic&) = delete;
    TNetnsTraffic& operator=(const TNetnsTraffic&) = delete;

    void Stop();
    uint64_t Sent() const { return FSent; }
    double Seconds() const { return FSeconds; }
    // Bits per second on the wire of tA, as sent so far.
    double WireBps() const { return static_cast<double>(FSent) / FSeconds * WireBytes * 8; }

private:
    void Receive(const std::string& ANamespace, std::promise<void>& ABound);
    void Send(const std::string& ANamespace);

    std::atomic<bool> FStop{false};
    std::atomic<uint64_t> FSent{0};
    std::atomic<double> FSeconds{0};
    std::thread FReceiver;
    std::thread FSender;
};

} // namespace MonitorTest
