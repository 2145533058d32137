/*
 * Test client for HTTP/1.1 over a blocking TCP socket with a receive time-out. Requests are built
 * as text, and answers are read from a buffer that keeps any bytes beyond one answer, so requests
 * can follow one another on the same connection. An answer's body ends by Content-Length, by
 * chunked encoding or by the peer closing. Free functions open one connection per request, run
 * GETs from several threads at once, and build basic-auth headers and encoded query values.
 */
#include "tests/exporter/http_get.h"

#include "util/percent_encoding.h"
#include "util/text_util.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <latch>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace ExporterTest {

namespace {

// Finds a header by matching the text before the first colon of each line, ignoring ASCII case,
// and returns the trimmed rest of the line; gives an empty string when no line matches.
std::string HeaderValue(std::string_view AHead, std::string_view AName)
{
    for (std::string_view line : Util::SplitText(AHead, "\n")) {
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && Util::SameTextAscii(line.substr(0, colon), AName))
            return std::string(Util::TrimBlanks(line.substr(colon + 1)));
    }
    return {};
}

} // namespace

// Base64 of "user:password", three bytes at a time into four digits of six bits each.
std::pair<std::string, std::string> BasicAuthorization(const std::string& AUser, const std::string& APassword)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string plain = AUser + ":" + APassword;
    std::string encoded;
    for (size_t i = 0; i < plain.size(); i += 3) {
        const size_t bytes = std::min<size_t>(3, plain.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < bytes ? static_cast<unsigned char>(plain[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            encoded += k <= bytes ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return {"Authorization", "Basic " + encoded};
}

THttpConnection::THttpConnection(const std::string& AHost, uint16_t APort, std::chrono::seconds ATimeout,
                                 const std::string& ASource)
{
    addrinfo hints{};
    // Only numeric hosts and ports are accepted, so no name lookup happens.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(AHost.c_str(), std::to_string(APort).c_str(), &hints, &found) != 0) {
        FError = "no address: " + AHost;
        return;
    }
    FSocket = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The time-out applies to each recv, so a stalled answer makes Fill fail and the result's
    // Status 0.
    const timeval timeout{static_cast<time_t>(ATimeout.count()), 0};
    ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    addrinfo* source = nullptr;
    // Binding before connect makes the connection leave from that local address, with a port the
    // system picks. A source that does not resolve is passed over.
    if (!ASource.empty() && ::getaddrinfo(ASource.c_str(), nullptr, &hints, &source) == 0) {
        ::bind(FSocket, source->ai_addr, source->ai_addrlen);
        ::freeaddrinfo(source);
    }
    // After a failure FSocket is -1. Every later Send then fails, and each answer carries this
    // error.
    if (::connect(FSocket, found->ai_addr, found->ai_addrlen) != 0) {
        FError = "connect: " + std::string(std::strerror(errno));
        ::close(FSocket);
        FSocket = -1;
    }
    ::freeaddrinfo(found);
}

THttpConnection::~THttpConnection()
{
    if (FSocket >= 0)
        ::close(FSocket);
}

bool THttpConnection::Send(const std::string& AText)
{
    // Short writes continue from where they stopped. MSG_NOSIGNAL turns a closed peer into an
    // error instead of SIGPIPE.
    for (size_t sent = 0; FSocket >= 0 && sent < AText.size();) {
        const ssize_t count = ::send(FSocket, AText.data() + sent, AText.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            FError = "send: " + std::string(std::strerror(errno));
            return false;
        }
        sent += static_cast<size_t>(count);
    }
    // Without a socket the loop never runs and false is returned, with FError left from the
    // constructor.
    return FSocket >= 0;
}

void THttpConnection::SendGet(const std::string& APathAndQuery, const std::map<std::string, std::string>& AHeaders)
{
    // No "Connection: close" is added, so the server keeps the connection open for a later
    // ReadAnswer. The result of Send is not looked at.
    std::string request = "GET " + APathAndQuery + " HTTP/1.1\r\nHost: test\r\n";
    for (const auto& [name, value] : AHeaders)
        request += name + ": " + value + "\r\n";
    Send(request + "\r\n");
}

THttpResult THttpConnection::Get(const std::string& APathAndQuery, const std::map<std::string, std::string>& AHeaders,
                                 bool AKeepOpen)
{
    return Request("GET", APathAndQuery, AHeaders, AKeepOpen);
}

THttpResult THttpConnection::Request(const std::string& AMethod, const std::string& APathAndQuery,
                                     const std::map<std::string, std::string>& AHeaders, bool AKeepOpen)
{
    std::string request = AMethod + " " + APathAndQuery + " HTTP/1.1\r\nHost: test\r\n";
    // Only methods other than GET announce an empty body, such as POST.
    if (AMethod != "GET")
        request += "Content-Length: 0\r\n";
    if (!AKeepOpen)
        request += "Connection: close\r\n";
    for (const auto& [name, value] : AHeaders)
        request += name + ": " + value + "\r\n";
    // The empty line ends the head; a failed send gives Status 0 with the reason.
    if (!Send(request + "\r\n"))
        return {0, {}, FError};
    return ReadAnswer();
}

THttpResult THttpConnection::Raw(const std::string& ARequest)
{
    if (!Send(ARequest))
        return {0, {}, FError};
    return ReadAnswer();
}

// Each recv may bring more than ASize. The surplus stays in FBuffer for the next answer on the
// connection.
bool THttpConnection::Fill(size_t ASize)
{
    char chunk[65536];
    while (FBuffer.size() < ASize) {
        const ssize_t count = ::recv(FSocket, chunk, sizeof(chunk), 0);
        // A signal to this process (a child stopped, say) ends a wait on a socket with a time-out
        // even under SA_RESTART; the answer may still come.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            FError = "recv: " + std::string(std::strerror(errno));
        if (count <= 0)
            return false;
        FBuffer.append(chunk, static_cast<size_t>(count));
    }
    return true;
}

THttpResult THttpConnection::ReadAnswer()
{
    size_t headEnd = std::string::npos;
    // The buffer grows until the blank line that ends the head arrives. A close or time-out before
    // then gives Status 0.
    while ((headEnd = FBuffer.find("\r\n\r\n")) == std::string::npos) {
        if (!Fill(FBuffer.size() + 1))
            return {0, {}, "no answer (" + (FError.empty() ? std::string("closed") : FError) + ")"};
    }
    const std::string head = FBuffer.substr(0, headEnd);
    FBuffer.erase(0, headEnd + 4);
    THttpResult result;
    // In "HTTP/1.1 200 OK" the code sits at offsets 9 to 11. A head that is shorter or not
    // HTTP/1.x gives 0.
    result.Status = head.starts_with("HTTP/1.") && head.size() >= 12 ? Util::IntOrZero(head.substr(9, 3)) : 0;
    result.ContentType = HeaderValue(head, "Content-Type");
    const std::string length = HeaderValue(head, "Content-Length");
    if (!length.empty()) {
        const auto size = static_cast<size_t>(std::stoull(length));
        // If the peer closes early, the body is only what arrived, and the status is kept.
        Fill(size);
        result.Body = FBuffer.substr(0, size);
        FBuffer.erase(0, result.Body.size());
    } else if (Util::SameTextAscii(HeaderValue(head, "Transfer-Encoding"), "chunked")) {
        for (;;) {
            size_t lineEnd = 0;
            while ((lineEnd = FBuffer.find("\r\n")) == std::string::npos && Fill(FBuffer.size() + 1)) {
            }
            if (lineEnd == std::string::npos)
                break;
            // The size is hex. stoul stops at the first character that is not a hex digit, so a
            // chunk extension after ';' is passed over.
            const size_t size = std::stoul(FBuffer.substr(0, lineEnd), nullptr, 16);
            // Every chunk ends with CRLF, the last (empty) one after its trailers, of which there are none here.
            if (!Fill(lineEnd + 2 + size + 2))
                break;
            result.Body += FBuffer.substr(lineEnd + 2, size);
            FBuffer.erase(0, lineEnd + 2 + size + 2);
            if (size == 0)
                break;
        }
    } else {
        // Without a length or chunking, the body runs until the peer closes or the time-out, and
        // takes everything buffered.
        while (Fill(FBuffer.size() + 1)) {
        }
        result.Body = std::move(FBuffer);
        FBuffer.clear();
    }
    return result;
}

THttpResult HttpGet(uint16_t APort, const std::string& APathAndQuery, const std::map<std::string, std::string>& AHeaders)
{
    // The temporary connection closes once the answer has been read, at the end of this statement.
    return THttpConnection("127.0.0.1", APort).Get(APathAndQuery, AHeaders, false);
}

THttpResult HttpPost(uint16_t APort, const std::string& APath)
{
    return THttpConnection("127.0.0.1", APort).Request("POST", APath, {}, false);
}

std::vector<THttpResult> ConcurrentGets(uint16_t APort, const std::vector<std::string>& APathsAndQueries,
                                        const std::map<std::string, std::string>& AHeaders, size_t AInFlight)
{
    // For 10 paths and AInFlight 3 there are 3 threads; there are never more threads than paths.
    // With no paths, no thread starts and the result is empty.
    const size_t workers = AInFlight == 0 ? APathsAndQueries.size() : std::min(AInFlight, APathsAndQueries.size());
    std::vector<THttpResult> answers(APathsAndQueries.size());
    // Each thread waits until all have started, so the first requests go out together.
    std::latch started(static_cast<std::ptrdiff_t>(workers));
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            started.arrive_and_wait();
            // The atomic counter hands each index to exactly one thread. Each thread writes only
            // its own slot, so the answers keep the order of the paths without a lock.
            for (size_t i; (i = next++) < APathsAndQueries.size();)
                answers[i] = HttpGet(APort, APathsAndQueries[i], AHeaders);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return answers;
}

std::string UrlEncode(const std::string& AText)
{
    // "-._~" are the marks RFC 3986 counts as unreserved besides letters and digits.
    return Util::PercentEncode(AText, "-._~");
}

} // namespace ExporterTest
