// The UDP relay fixture between a client socket and a UDP echo on loopback.
#include "tests/support/loopback_socket.h"
#include "tests/support/scripted_responder.h"
#include "tests/support/udp_relay.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using TestSupport::BindLoopbackUdp;
using TestSupport::TRelayConfig;
using TestSupport::TUdpRelay;

namespace {

using TClock = std::chrono::steady_clock;

// One byte more than the largest UDP payload, so recv never truncates a datagram.
constexpr size_t kMaxDatagram = 65536;
// The largest payload of a UDP datagram over IPv4.
constexpr size_t kLargestPayload = 65507;

// A UDP echo on 127.0.0.1: sends every datagram back to where it came from.
std::vector<TestSupport::TReply> Echo(const Snmp::TBytes& ARequest, size_t)
{
    // One reply carrying the request's bytes unchanged; the second parameter is ignored.
    return {{ARequest}};
}

// A client socket on 127.0.0.1 that talks to the relay.
class TClientSocket {
public:
    TClientSocket()
    {
        uint16_t port = 0;
        // BindLoopbackUdp reports the bound port, which is not needed because the client only
        // sends and receives.
        FSocket = BindLoopbackUdp(port);
    }
    ~TClientSocket() { ::close(FSocket); }
    TClientSocket(const TClientSocket&) = delete;
    TClientSocket& operator=(const TClientSocket&) = delete;

    void Send(uint16_t APort, const std::string& AText) const
    {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target.sin_port = htons(APort);
        // ASSERT_EQ ends Send, not the test, because it returns from this void function; the test
        // continues with the failure recorded.
        ASSERT_EQ(::sendto(FSocket, AText.data(), AText.size(), 0, reinterpret_cast<sockaddr*>(&target),
                           sizeof(target)),
                  static_cast<ssize_t>(AText.size()));
    }

    // The next datagram, or nothing when none arrives within ATimeout.
    std::optional<std::string> Receive(std::chrono::milliseconds ATimeout) const
    {
        const auto deadline = TClock::now() + ATimeout;
        for (;;) {
            // Rounding up keeps a remaining 0.4 ms from becoming a 0 ms poll, which would end the
            // wait early; the max with 0 turns a passed deadline into a single non-blocking check
            // instead of poll's infinite wait on a negative timeout.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
            pollfd entry{FSocket, POLLIN, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
            // A signal interrupts poll without ending the wait; the next pass recomputes the time
            // left.
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return std::nullopt;
            // Filled to kMaxDatagram for recv, then cut to the bytes actually received.
            std::string buffer(kMaxDatagram, '\0');
            const ssize_t got = ::recv(FSocket, buffer.data(), buffer.size(), 0);
            if (got < 0)
                return std::nullopt;
            buffer.resize(static_cast<size_t>(got));
            return buffer;
        }
    }

private:
    int FSocket = -1;
};

// Waits until ACondition holds, at most ATimeout; whether it held.
bool Eventually(const std::function<bool()>& ACondition, std::chrono::milliseconds ATimeout = 2000ms)
{
    const auto deadline = TClock::now() + ATimeout;
    // The condition is checked at least once, even when ATimeout has already passed.
    while (!ACondition()) {
        if (TClock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Sends ACount requests one after another through a relay with AConfig and tells for each
// whether its echo came back (true) or the relay dropped the request or its answer (false).
std::vector<bool> LossPattern(const TRelayConfig& AConfig, int ACount)
{
    TestSupport::TScriptedResponder echo(Echo);
    TUdpRelay relay(echo.Port(), AConfig);
    TClientSocket client;
    std::vector<bool> pattern;
    for (int i = 0; i < ACount; ++i) {
        // Taken before sending, so that only a drop of this request or its echo counts as settling
        // it.
        const uint64_t droppedBefore = relay.Dropped();
        const std::string request = "request " + std::to_string(i);
        client.Send(relay.Port(), request);
        std::optional<std::string> answer;
        const bool settled = Eventually([&] {
            // Each check waits up to 1 ms for the echo, and Eventually repeats it for up to 2 s.
            answer = client.Receive(1ms);
            return answer.has_value() || relay.Dropped() > droppedBefore;
        });
        // An unsettled request is still recorded as lost, so the pattern always has ACount
        // entries.
        EXPECT_TRUE(settled) << "request " << i << " neither came back nor was dropped";
        if (answer) {
            EXPECT_EQ(*answer, request);
        }
        pattern.push_back(answer.has_value());
    }
    return pattern;
}

} // namespace

TEST(UdpRelay, DelayAppliesToEachWay)
{
    TestSupport::TScriptedResponder echo(Echo);
    // With 30 ms added each way, the round trip through the relay takes at least 60 ms.
    TUdpRelay relay(echo.Port(), TRelayConfig{.Delay = 30ms});
    TClientSocket client;

    const auto start = TClock::now();
    client.Send(relay.Port(), "ping");
    const auto answer = client.Receive(2000ms);
    const auto elapsed = TClock::now() - start;

    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, "ping");
    EXPECT_GE(elapsed, 60ms);
    // Two forwards: the request to the echo and the echo back to the client.
    EXPECT_EQ(relay.Forwarded(), 2u);
    EXPECT_EQ(relay.Dropped(), 0u);
    EXPECT_EQ(relay.HeldBack(), 0u);
    EXPECT_EQ(echo.Requests().size(), 1u);
}

TEST(UdpRelay, LossRateOneDropsEverything)
{
    TestSupport::TScriptedResponder echo(Echo);
    TUdpRelay relay(echo.Port(), TRelayConfig{.LossRate = 1.0});
    TClientSocket client;

    for (const char* request : {"one", "two", "three"})
        client.Send(relay.Port(), request);

    // Drops are counted on the relay thread, so the test waits for the count; the 300 ms receive
    // then checks that nothing slipped through.
    EXPECT_TRUE(Eventually([&] { return relay.Dropped() == 3; })) << "dropped " << relay.Dropped();
    EXPECT_FALSE(client.Receive(300ms).has_value());
    EXPECT_EQ(relay.Dropped(), 3u);
    EXPECT_EQ(relay.Forwarded(), 0u);
    EXPECT_EQ(echo.Requests().size(), 0u);
}

TEST(UdpRelay, HeldBackAnswerIsOvertakenByALaterOne)
{
    TestSupport::TScriptedResponder echo(Echo);
    // Every answer is held back by 500 ms; requests are never held back, only delayed by Delay,
    // which is zero here.
    TUdpRelay relay(echo.Port(), TRelayConfig{.HoldBackRate = 1.0, .HoldBack = 500ms});
    TClientSocket client;

    const auto start = TClock::now();
    client.Send(relay.Port(), "A");
    // A's answer has come back to the relay and waits there.
    ASSERT_TRUE(Eventually([&] { return relay.HeldBack() == 1; }));
    // The new configuration applies only to datagrams arriving from now on, so A's answer keeps
    // its later delivery time while B's answer is not held.
    relay.SetConfig(TRelayConfig{});
    client.Send(relay.Port(), "B");

    const auto first = client.Receive(2000ms);
    const auto second = client.Receive(2000ms);
    const auto elapsed = TClock::now() - start;

    // B was sent after A but arrives first, because A's answer still waits out its 500 ms.
    EXPECT_EQ(first, std::optional<std::string>("B"));
    EXPECT_EQ(second, std::optional<std::string>("A"));
    EXPECT_GE(elapsed, 500ms);
    EXPECT_EQ(relay.HeldBack(), 1u);
    // Two requests and two answers, each forwarded once.
    EXPECT_EQ(relay.Forwarded(), 4u);
    EXPECT_EQ(relay.Dropped(), 0u);
}

TEST(UdpRelay, AnswersGoToTheLatestClient)
{
    TestSupport::TScriptedResponder echo(Echo);
    TUdpRelay relay(echo.Port(), TRelayConfig{});
    TClientSocket first;
    TClientSocket second;

    first.Send(relay.Port(), "from first");
    EXPECT_EQ(first.Receive(2000ms), std::optional<std::string>("from first"));
    second.Send(relay.Port(), "from second");
    EXPECT_EQ(second.Receive(2000ms), std::optional<std::string>("from second"));
    // The second client gets its own echo because answers go to the address of the most recent
    // request.
    EXPECT_EQ(relay.Forwarded(), 4u);
}

TEST(UdpRelay, SameSeedMakesTheSameLosses)
{
    const TRelayConfig config{.LossRate = 0.5, .Seed = 7};
    // LossPattern waits until each request settles before sending the next, so both relays seeded
    // with 7 make the same draws in the same order.
    const std::vector<bool> pattern = LossPattern(config, 24);
    const std::vector<bool> again = LossPattern(config, 24);

    EXPECT_EQ(pattern, again);
    // Both outcomes occur, so the comparison says something.
    EXPECT_NE(std::count(pattern.begin(), pattern.end(), true), 0);
    // With 24 requests at a rate of 0.5, all-true or all-false patterns would make the equality
    // meaningless.
    EXPECT_NE(std::count(pattern.begin(), pattern.end(), false), 0);
}

TEST(UdpRelay, LargestDatagramPassesIntact)
{
    TestSupport::TScriptedResponder echo(Echo);
    TUdpRelay relay(echo.Port(), TRelayConfig{});
    TClientSocket client;

    std::string payload(kLargestPayload, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 + i / 251);
    client.Send(relay.Port(), payload);
    const auto answer = client.Receive(2000ms);

    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->size(), payload.size());
    // EXPECT_TRUE on the comparison avoids printing both 65507-byte strings, as EXPECT_EQ would on
    // failure.
    EXPECT_TRUE(*answer == payload);
}
