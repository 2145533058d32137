#pragma once

#include "tests/support/process.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace MonitorTest {

// A namespace name unique to this process ("tarnwell-PID-N-ROLE"), and the removal of those
// that processes which died before cleaning up left behind.
std::string NamespaceName(const char* ARole);
void RemoveStaleNamespaces();
// Runs `ip` with the arguments; raises when it fails.
void Ip(const std::vector<std::string>& AArgs);

// A realistic device for tests and benchmarks: a network namespace with many veth pairs and
// bridges, IPv4 and IPv6 addresses on some of them, and its own snmpd on 127.0.0.1:161
// (communities public and private). A second namespace holds the far end of the traffic
// link: device port tA is a veth whose peer tB sits on bridge brT, which reaches the peer
// namespace, so traffic from tA to PeerAddress leaves tA and enters tB.
// Needs root and `ip netns`; the namespaces go when the object goes.
class TNetnsDevice {
public:
    static constexpr const char* SenderAddress = "10.200.0.1";
    static constexpr const char* PeerAddress = "10.200.0.2";

    // Empty when a device can be built here, otherwise the reason.
    static std::string Unavailable();

    // 2 × AVethPairs + ABridges interfaces plus lo and the traffic link.
    TNetnsDevice(int32_t AVethPairs, int32_t ABridges);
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
    // Shortens the agent's interface counter cache to 1 s (Net-SNMP's default is 3 s).
    void SetCounterCacheOneSecond() const;

private:
    void Build(int32_t AVethPairs, int32_t ABridges);
    void StartAgent();
    void Remove();

    TestSupport::TTempDir FDir;
    std::string FName;
    std::string FPeerName;
    pid_t FAgentPid = -1;
};

} // namespace MonitorTest
