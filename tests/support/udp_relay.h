#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace TestSupport {

// How a TUdpRelay treats the datagrams it passes on.
struct TRelayConfig {
    std::chrono::milliseconds Delay{0};       // added to every datagram, each way
    double LossRate = 0;                      // share of datagrams dropped, each way, independently
    double HoldBackRate = 0;                  // share of the agent's answers held back additionally
    std::chrono::milliseconds HoldBack{0};    // by how long
    uint32_t Seed = 1;                        // the random choices are reproducible
};

// A UDP relay on 127.0.0.1 between a client and an agent at 127.0.0.1:AAgentPort, for tests
// and benchmarks of a slow, lossy or stalling network. Clients send to Port(); the relay
// passes each datagram on to the agent from a socket of its own, and each datagram from the
// agent back to the client address that sent the most recent request. Each datagram is
// delivered at its arrival time plus Delay (plus HoldBack for a held-back answer), so a
// held-back answer is overtaken by the answers that come after it. Loss and hold-back are
// drawn from a std::mt19937 seeded by Seed: the same traffic in the same order gets the same
// choices. Answers that come before any request, and datagrams still waiting when the relay
// is destroyed, are discarded without being counted.
class TUdpRelay {
public:
    TUdpRelay(uint16_t AAgentPort, const TRelayConfig& AConfig);
    ~TUdpRelay();
    TUdpRelay(const TUdpRelay&) = delete;
    TUdpRelay& operator=(const TUdpRelay&) = delete;

    // The port clients send to.
    uint16_t Port() const { return FPort; }
    // Applies to the datagrams that arrive from now on; those already waiting keep their
    // delivery time. A different Seed restarts the random choices from that seed.
    void SetConfig(const TRelayConfig& AConfig);

    // Datagrams passed on, both ways.
    uint64_t Forwarded() const { return FForwarded; }
    // Datagrams dropped by LossRate, both ways.
    uint64_t Dropped() const { return FDropped; }
    // Answers held back by HoldBackRate.
    uint64_t HeldBack() const { return FHeldBack; }

private:
    // One datagram waiting for its delivery time.
    struct TPending {
        int Socket = -1;
        sockaddr_in Target{};
        std::vector<uint8_t> Bytes;
    };

    void Run();
    // Reads what is waiting on ASocket and queues it, up to a bounded number of datagrams.
    void Receive(int ASocket, bool AFromClient, std::vector<uint8_t>& ABuffer);
    // Sends every queued datagram whose time has come, in order of delivery time.
    void DeliverDue();
    // Time from arrival to delivery, or nothing when the datagram is dropped.
    std::optional<std::chrono::steady_clock::duration> Decide(bool AAnswer);
    void Wake();

    int FClientSocket = -1;
    int FAgentSocket = -1;
    int FWakeFd = -1;
    uint16_t FPort = 0;
    sockaddr_in FAgent{};

    std::mutex FMutex;
    TRelayConfig FConfig;
    std::mt19937 FRandom;

    // The relay thread's own state.
    sockaddr_in FClient{};
    bool FHaveClient = false;
    // By delivery time; datagrams due at the same time keep their order of arrival.
    std::multimap<std::chrono::steady_clock::time_point, TPending> FPending;

    std::atomic<uint64_t> FForwarded{0};
    std::atomic<uint64_t> FDropped{0};
    std::atomic<uint64_t> FHeldBack{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

} // namespace TestSupport
