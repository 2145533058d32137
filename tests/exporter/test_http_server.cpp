// The web server in the test's own process: an answer that comes later from another thread,
// a client that leaves before its answer, and requests whose headers break the rules.
#include "exporter/http_server.h"
#include "tests/exporter/http_get.h"
#include "tests/support/loopback_socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Exporter;
using ExporterTest::THttpConnection;
using ExporterTest::THttpResult;

namespace {

// A server whose handler keeps every request and its reply for the test to answer.
class HttpServer : public ::testing::Test {
protected:
    struct TPending {
        THttpRequest Request;
        THttpReply Reply;
    };

    HttpServer()
        : FPort(TestSupport::FreeTcpPort()),
          FServer({"127.0.0.1", FPort}, TWebConfig(), Limits(), [this](const THttpRequest& ARequest, THttpReply AReply) {
              const std::lock_guard guard(FLock);
              FPending.push_back({ARequest, std::move(AReply)});
              FArrived.notify_all();
          })
    {
    }

    static constexpr std::chrono::seconds kRequestTime{2};
    static THttpLimits Limits()
    {
        THttpLimits limits = HttpLimits(1024, 4096);
        limits.RequestTime = kRequestTime;
        return limits;
    }

    // The next request the handler took, waiting for it up to five seconds.
    TPending Next()
    {
        std::unique_lock lock(FLock);
        if (!FArrived.wait_for(lock, std::chrono::seconds(5), [this] { return !FPending.empty(); }))
            throw std::runtime_error("no request arrived");
        TPending pending = std::move(FPending.front());
        FPending.pop_front();
        return pending;
    }

    const uint16_t FPort;
    std::mutex FLock;
    std::condition_variable FArrived;
    std::deque<TPending> FPending;
    const THttpServer FServer;
};

TEST_F(HttpServer, AnswerFromAnotherThreadAfterTheHandlerReturned)
{
    THttpResult answer;
    std::thread client([&] { answer = ExporterTest::HttpGet(FPort, "/snmp?target=10.0.0.1&auth=lab%5Fv2"); });
    const TPending pending = Next();
    EXPECT_EQ(pending.Request.Method, "GET");
    EXPECT_EQ(pending.Request.Path, "/snmp");
    EXPECT_EQ(pending.Request.Query, (std::map<std::string, std::string>{{"target", "10.0.0.1"}, {"auth", "lab_v2"}}));
    EXPECT_EQ(pending.Request.QueryError, "");
    // Later than the handler's return, when the connection has been set aside.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pending.Reply({200, "text/plain; charset=utf-8", "später\n"});
    client.join();
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.ContentType, "text/plain; charset=utf-8");
    EXPECT_EQ(answer.Body, "später\n");
}

TEST_F(HttpServer, ClientThatLeavesIsNoticedAndItsLateAnswerDropped)
{
    std::optional<TPending> pending;
    {
        THttpConnection client("127.0.0.1", FPort);
        client.SendGet("/snmp?target=10.0.0.1&auth=lab");
        pending = Next();
        EXPECT_FALSE(pending->Request.ClientGone->Cancelled());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pending->Request.ClientGone->Cancelled() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(pending->Request.ClientGone->Cancelled());
    pending->Reply({200, "text/plain; charset=utf-8", "zu spät\n"});

    THttpResult next;
    std::thread client([&] { next = ExporterTest::HttpGet(FPort, "/metrics"); });
    Next().Reply({200, "text/plain; charset=utf-8", "da\n"});
    client.join();
    EXPECT_EQ(next.Body, "da\n");
}

// Headers that two servers in a chain could read differently (which one says the length?) or
// that smuggle control characters: refused with 400 before the handler sees the request.
TEST_F(HttpServer, HeadersThatBreakTheRulesAreRefused)
{
    struct TCase {
        const char* Why;
        std::string Headers;
        int Status;
    };
    const std::vector<TCase> cases = {
        {"two lengths", "Content-Length: 0\r\nContent-Length: 5\r\n", 400},
        {"two lengths, letter case aside", "Content-Length: 0\r\ncontent-length: 0\r\n", 400},
        {"an escape in a value", "X-Note: a\x1b[2Jb\r\n", 400},
        {"a DEL in a name", "X-No\x7fte: ab\r\n", 400},
        {"a body in chunks", "Transfer-Encoding: chunked\r\n", 501},
        {"a head over 8 KiB", "X-Note: " + std::string(9000, 'a') + "\r\n", 431},
        {"a folded header", "X-Note: a\r\n b\r\n", 400},
        {"a length that is no number", "Content-Length: 1e3\r\n", 400},
        {"a body over 4 KiB", "Content-Length: 5000\r\n", 413},
        {"one length", "Content-Length: 0\r\n", 200},
        {"a tab in a value", "X-Note: a\tb\r\n", 200},
        {"UTF-8 in a value", "X-Note: Gr\xc3\xbc\xc3\x9f\x65\r\n", 200},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        THttpConnection client("127.0.0.1", FPort, std::chrono::seconds(5));
        std::future<void> answered;
        if (c.Status == 200) {
            answered = std::async(std::launch::async, [this] { Next().Reply({200, "text/plain", "ok\n"}); });
        }
        const THttpResult answer = client.Raw("GET /metrics HTTP/1.1\r\nHost: test\r\n" + c.Headers + "\r\n");
        EXPECT_EQ(answer.Status, c.Status) << answer.Body;
        if (answered.valid())
            answered.get();
    }
    const std::lock_guard guard(FLock);
    EXPECT_TRUE(FPending.empty()) << "no refused request reached the handler";
}

// Request lines that are not HTTP/1.x: refused before the handler sees them.
TEST_F(HttpServer, RequestLinesThatAreNotHttp1AreRefused)
{
    for (const auto& [line, status] : std::vector<std::pair<std::string, int>>{
             {"GET /metrics HTTP/2.0", 505}, {"GET /metrics", 400}, {"GET  /metrics HTTP/1.1", 400},
             {"GET metrics HTTP/1.1", 400}, {"GET /metrics HTTP/1.1 x", 400}, {"G(T /metrics HTTP/1.1", 400}}) {
        SCOPED_TRACE(line);
        THttpConnection client("127.0.0.1", FPort, std::chrono::seconds(5));
        EXPECT_EQ(client.Raw(line + "\r\nHost: test\r\n\r\n").Status, status);
    }
    const std::lock_guard guard(FLock);
    EXPECT_TRUE(FPending.empty());
}

// Two requests sent at once on one connection, the first with a body that no endpoint reads:
// both are answered, in order, the path decoded and the body skipped.
TEST_F(HttpServer, RequestsSentAtOnceAreAnsweredInOrder)
{
    THttpConnection client("127.0.0.1", FPort, std::chrono::seconds(5));
    auto answers = std::async(std::launch::async, [this] {
        TPending first = Next();
        EXPECT_EQ(first.Request.Method, "POST");
        EXPECT_EQ(first.Request.Path, "/-/reload");
        first.Reply({200, "text/plain", "eins\n"});
        TPending second = Next();
        EXPECT_EQ(second.Request.Path, "/metrics");
        second.Reply({200, "text/plain", "zwei\n"});
    });
    EXPECT_EQ(client.Raw("POST /-/%72eload HTTP/1.1\r\nHost: test\r\nContent-Length: 5\r\n\r\nhallo"
                         "GET /metrics HTTP/1.1\r\nHost: test\r\n\r\n").Body,
              "eins\n");
    EXPECT_EQ(client.ReadAnswer().Body, "zwei\n");
    answers.get();
}

// A connection stays open after its answer as the request's version and Connection header say.
TEST_F(HttpServer, ConnectionIsKeptAsTheVersionAndItsHeaderSay)
{
    struct TCase {
        const char* Version;
        const char* Header;
        bool Kept;
    };
    for (const TCase& c : {TCase{"HTTP/1.1", "", true}, TCase{"HTTP/1.1", "Connection: close\r\n", false},
                           TCase{"HTTP/1.0", "", false}, TCase{"HTTP/1.0", "Connection: Keep-Alive\r\n", true}}) {
        SCOPED_TRACE(std::string(c.Version) + " " + c.Header);
        THttpConnection client("127.0.0.1", FPort, std::chrono::seconds(5));
        const std::string request = std::string("GET /metrics ") + c.Version + "\r\nHost: test\r\n" + c.Header + "\r\n";
        auto answered = std::async(std::launch::async, [this] { Next().Reply({200, "text/plain", "ok\n"}); });
        EXPECT_EQ(client.Raw(request).Status, 200);
        answered.get();
        if (c.Kept)
            answered = std::async(std::launch::async, [this] { Next().Reply({200, "text/plain", "ok\n"}); });
        EXPECT_EQ(client.Raw(request).Status, c.Kept ? 200 : 0);
        if (answered.valid())
            answered.get();
    }
    const std::lock_guard guard(FLock);
    EXPECT_TRUE(FPending.empty());
}

// The connections follow max_concurrent_scrapes (two each and some), within three quarters of
// the descriptors; an eighth of them, and never fewer than sixteen, stay for the few.
// A client that sends its request a byte at a time, each in time for an idle limit, is cut once
// the request time has passed; the handler never sees it.
TEST_F(HttpServer, TricklingClientIsCutAfterTheRequestTime)
{
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(FPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    const timeval wait{0, 300'000};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'a');
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    for (size_t i = 0; i < request.size() && !closed && std::chrono::steady_clock::now() - start < 4 * kRequestTime; ++i) {
        ::send(client, &request[i], 1, MSG_NOSIGNAL);
        char byte = 0;
        const ssize_t got = ::recv(client, &byte, 1, 0);
        closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    const auto lasted = std::chrono::steady_clock::now() - start;
    ::close(client);
    EXPECT_TRUE(closed);
    EXPECT_GE(lasted, kRequestTime);
    EXPECT_LT(lasted, 3 * kRequestTime);
    const std::lock_guard guard(FLock);
    EXPECT_TRUE(FPending.empty());
}

TEST(HttpLimits, FollowTheScrapesAndTheDescriptors)
{
    struct TCase {
        int32_t Scrapes;
        uint64_t Descriptors;
        unsigned Connections;
        unsigned Reserve;
    };
    for (const TCase& c : {TCase{1024, 65536, 2112, 264}, TCase{1024, 1024, 768, 96}, TCase{50000, 65536, 49152, 6144},
                           TCase{50000, 1048576, 100064, 12508}, TCase{1, 1024, 66, 16}, TCase{10, 40, 64, 16}}) {
        const THttpLimits limits = HttpLimits(c.Scrapes, c.Descriptors);
        EXPECT_EQ(limits.Connections, c.Connections) << c.Scrapes << " scrapes, " << c.Descriptors << " descriptors";
        EXPECT_EQ(limits.Reserve, c.Reserve) << c.Scrapes << " scrapes, " << c.Descriptors << " descriptors";
    }
}

} // namespace
