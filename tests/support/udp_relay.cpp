#include "tests/support/udp_relay.h"

#include "tests/support/loopback_socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace TestSupport {

namespace {

// Large enough for any UDP datagram.
constexpr size_t MaxDatagram = 65536;
// Datagrams read from one socket before the relay looks at its queue again.
constexpr int ReadBurst = 64;
// The longest single wait in poll(); the loop simply waits again.
constexpr int64_t MaxPollMs = 60'000;

int CheckedFd(int AFd, const char* AWhat)
{
    if (AFd < 0)
        throw std::system_error(errno, std::generic_category(), AWhat);
    return AFd;
}

} // namespace

TUdpRelay::TUdpRelay(uint16_t AAgentPort, const TRelayConfig& AConfig) : FConfig(AConfig), FRandom(AConfig.Seed)
{
    FClientSocket = CheckedFd(BindLoopbackUdp(FPort), "relay client socket");
    uint16_t agentSidePort = 0;
    FAgentSocket = CheckedFd(BindLoopbackUdp(agentSidePort), "relay agent socket");
    FWakeFd = CheckedFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "relay eventfd");
    FAgent.sin_family = AF_INET;
    FAgent.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FAgent.sin_port = htons(AAgentPort);
    FThread = std::thread([this] { Run(); });
}

TUdpRelay::~TUdpRelay()
{
    FStop = true;
    Wake();
    FThread.join();
    ::close(FClientSocket);
    ::close(FAgentSocket);
    ::close(FWakeFd);
}

void TUdpRelay::SetConfig(const TRelayConfig& AConfig)
{
    // The relay thread reads the configuration under the lock for each datagram it receives,
    // so the change holds for the next datagram without waking the thread.
    const std::lock_guard lock(FMutex);
    if (AConfig.Seed != FConfig.Seed)
        FRandom.seed(AConfig.Seed);
    FConfig = AConfig;
}

void TUdpRelay::Wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWakeFd, &one, sizeof(one));
}

void TUdpRelay::Run()
{
    std::vector<uint8_t> buffer(MaxDatagram);
    pollfd entries[3] = {{FClientSocket, POLLIN, 0}, {FAgentSocket, POLLIN, 0}, {FWakeFd, POLLIN, 0}};
    while (!FStop) {
        DeliverDue();
        int timeout = -1;
        if (!FPending.empty()) {
            // Rounded up, so the loop wakes at or just after the next delivery time.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(FPending.begin()->first -
                                                                          std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::clamp<int64_t>(left.count(), 0, MaxPollMs));
        }
        for (pollfd& entry : entries)
            entry.revents = 0;
        if (::poll(entries, 3, timeout) <= 0)
            continue;
        if (entries[2].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(FWakeFd, &count, sizeof(count));
        }
        if (FStop)
            break;
        if (entries[0].revents & POLLIN)
            Receive(FClientSocket, true, buffer);
        if (entries[1].revents & POLLIN)
            Receive(FAgentSocket, false, buffer);
    }
}

void TUdpRelay::Receive(int ASocket, bool AFromClient, std::vector<uint8_t>& ABuffer)
{
    for (int i = 0; i < ReadBurst; ++i) {
        sockaddr_in peer{};
        socklen_t peerSize = sizeof(peer);
        const ssize_t got = ::recvfrom(ASocket, ABuffer.data(), ABuffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&peer), &peerSize);
        if (got < 0)
            return;
        const auto arrival = std::chrono::steady_clock::now();
        TPending pending;
        if (AFromClient) {
            FClient = peer;
            FHaveClient = true;
            pending.Socket = FAgentSocket;
            pending.Target = FAgent;
        } else {
            // An answer before any request has nowhere to go.
            if (!FHaveClient)
                continue;
            pending.Socket = FClientSocket;
            pending.Target = FClient;
        }
        const auto wait = Decide(!AFromClient);
        if (!wait) {
            ++FDropped;
            continue;
        }
        pending.Bytes.assign(ABuffer.begin(), ABuffer.begin() + got);
        FPending.emplace(arrival + *wait, std::move(pending));
    }
}

void TUdpRelay::DeliverDue()
{
    const auto now = std::chrono::steady_clock::now();
    while (!FPending.empty() && FPending.begin()->first <= now) {
        auto node = FPending.extract(FPending.begin());
        const TPending& pending = node.mapped();
        // Counted before sending, so that whoever receives the datagram already sees it counted.
        ++FForwarded;
        ::sendto(pending.Socket, pending.Bytes.data(), pending.Bytes.size(), 0,
                 reinterpret_cast<const sockaddr*>(&pending.Target), sizeof(pending.Target));
    }
}

std::optional<std::chrono::steady_clock::duration> TUdpRelay::Decide(bool AAnswer)
{
    const std::lock_guard lock(FMutex);
    // A draw in [0, 1) from the generator's 32-bit output, the same with every standard library.
    const auto draw = [this] { return static_cast<double>(FRandom()) / 4294967296.0; };
    if (draw() < FConfig.LossRate)
        return std::nullopt;
    std::chrono::steady_clock::duration wait = FConfig.Delay;
    if (AAnswer && draw() < FConfig.HoldBackRate) {
        ++FHeldBack;
        wait += FConfig.HoldBack;
    }
    return wait;
}

} // namespace TestSupport
