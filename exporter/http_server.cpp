#include "exporter/http_server.h"

#include "exporter/basic_auth.h"
#include "exporter/http_gzip.h"
#include "exporter/http_request_head.h"
#include "exporter/query_string.h"
#include "exporter/tls_server.h"
#include "exporter/work_queue.h"
#include "util/percent_encoding.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Exporter {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kMinConnections = 64;
// How often connections are looked at for requests and answers that take too long.
constexpr int kCheckMs = 1000;
// A scrape's request needs well under 2 KiB; Prometheus sends no body.
constexpr size_t kMaxHead = 8 * 1024;
constexpr size_t kMaxBody = 4 * 1024;
constexpr size_t kReadStep = 16 * 1024;
// How long a connection being closed after its answer waits for the client's end.
constexpr std::chrono::seconds kLinger{2};
constexpr const char* kPlainText = "text/plain; charset=utf-8";
constexpr size_t kGzipFrom = 1024;
constexpr const char* kChallenge = "Basic realm=\"tarnwell-exporter\"";
// epoll's tags of the listening socket and the wake-up; a connection's is its address.
constexpr uint64_t kListenTag = 0;
constexpr uint64_t kWakeTag = 1;

struct TConnection;

// One request, from its head to its answer. The request itself goes to the handler (after the
// password check, with it) and is not kept: a scrape may wait long for its answer.
struct TExchange {
    TCancelSignal Gone;                   // the request's ClientGone
    TConnection* Connection = nullptr;   // the loop's thread only; null once the connection is gone
    std::atomic<bool> Answered{false};
    bool Gzip = false;                    // the client takes a gzipped answer
    bool HeadOnly = false;                // HEAD: the answer goes without its body
    bool KeepAlive = true;
};
using TExchangePtr = std::shared_ptr<TExchange>;

// One client connection; the loop's thread only.
struct TConnection {
    int Socket = -1;
    std::string Address;                  // the client's address as bytes (IPv4 4, IPv6 16)
    gnutls_session_t Tls = nullptr;
    bool Handshaken = false;
    std::string In;                       // received, not yet taken up
    std::string Out;                      // the answer going out
    size_t Sent = 0;
    bool Counted = false;                 // Out is an answer the server counts as unsent
    TExchangePtr Exchange;                // taken up, its answer not yet under way
    // Since when it waits for a request (Exchange and Out empty), or since the answer last
    // went on.
    Clock::time_point Since = Clock::now();
    bool CloseAfter = false;              // closed once Out has gone
    bool Lingering = false;               // Out has gone, waiting for the client's end
    bool PeerGone = false;                // the client's end was read
    bool HungUp = false;                  // epoll told of the client's end (read or not)
    bool Closed = false;
};

enum class TIo { Done, Again, Ended, Failed };

const char* Reason(int AStatus)
{
    switch (AStatus) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

// The answer as it goes on the wire. Made by whoever answers, so that gzip does not hold up
// the server's thread.
std::string Wire(const THttpResponse& AAnswer, bool AGzip, bool AHeadOnly, bool AKeepAlive, bool AChallenge)
{
    // Short texts gain nothing from gzip.
    const std::optional<std::string> gzipped =
        AGzip && AAnswer.Body.size() >= kGzipFrom ? Gzip(AAnswer.Body) : std::nullopt;
    const std::string& body = gzipped ? *gzipped : AAnswer.Body;
    std::string wire = "HTTP/1.1 " + std::to_string(AAnswer.Status) + " " + Reason(AAnswer.Status) +
                       "\r\nContent-Type: " + AAnswer.ContentType + "\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nVary: Accept-Encoding\r\nX-Content-Type-Options: nosniff\r\n";
    if (gzipped)
        wire += "Content-Encoding: gzip\r\n";
    if (AChallenge)
        wire += std::string("WWW-Authenticate: ") + kChallenge + "\r\n";
    // Said either way: an HTTP/1.0 client keeps the connection only when told.
    wire += AKeepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    wire += "\r\n";
    if (!AHeadOnly)
        wire += body;
    return wire;
}

std::string AddressKey(const sockaddr_storage& AAddress)
{
    if (AAddress.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(AAddress).sin6_addr;
        // IPv4 clients of a dual-stack socket come as ::ffff:a.b.c.d.
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            return std::string(reinterpret_cast<const char*>(v6.s6_addr + 12), 4);
        return std::string(reinterpret_cast<const char*>(v6.s6_addr), 16);
    }
    if (AAddress.ss_family == AF_INET)
        return std::string(reinterpret_cast<const char*>(&reinterpret_cast<const sockaddr_in&>(AAddress).sin_addr), 4);
    return {};
}

TIo Receive(TConnection& AConnection, char* ABuffer, size_t ASize, size_t& AGot)
{
    if (AConnection.Tls != nullptr) {
        const ssize_t got = gnutls_record_recv(AConnection.Tls, ABuffer, ASize);
        AGot = got > 0 ? static_cast<size_t>(got) : 0;
        if (got > 0)
            return TIo::Done;
        if (got == 0 || got == GNUTLS_E_PREMATURE_TERMINATION)
            return TIo::Ended;
        return got == GNUTLS_E_AGAIN || got == GNUTLS_E_INTERRUPTED ? TIo::Again : TIo::Failed;
    }
    for (;;) {
        const ssize_t got = ::recv(AConnection.Socket, ABuffer, ASize, 0);
        AGot = got > 0 ? static_cast<size_t>(got) : 0;
        if (got > 0)
            return TIo::Done;
        if (got == 0)
            return TIo::Ended;
        if (errno != EINTR)
            return errno == EAGAIN || errno == EWOULDBLOCK ? TIo::Again : TIo::Failed;
    }
}

TIo Send(TConnection& AConnection, const char* AData, size_t ASize, size_t& ASent)
{
    if (AConnection.Tls != nullptr) {
        const ssize_t sent = gnutls_record_send(AConnection.Tls, AData, ASize);
        ASent = sent > 0 ? static_cast<size_t>(sent) : 0;
        if (sent >= 0)
            return TIo::Done;
        return sent == GNUTLS_E_AGAIN || sent == GNUTLS_E_INTERRUPTED ? TIo::Again : TIo::Failed;
    }
    for (;;) {
        const ssize_t sent = ::send(AConnection.Socket, AData, ASize, MSG_NOSIGNAL);
        ASent = sent > 0 ? static_cast<size_t>(sent) : 0;
        if (sent >= 0)
            return TIo::Done;
        if (errno != EINTR)
            return errno == EAGAIN || errno == EWOULDBLOCK ? TIo::Again : TIo::Failed;
    }
}

int ListenOn(const Snmp::THostPort& AListen)
{
    const auto refused = [&AListen](const std::string& AWhy) {
        return std::runtime_error("Kann nicht auf " + Snmp::HostPortText(AListen) + " lauschen: " + AWhy);
    };
    sockaddr_storage address{};
    socklen_t size = 0;
    bool dualStack = false;
    if (Snmp::IsIpv6Literal(AListen.Host)) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(AListen.Port);
        ::inet_pton(AF_INET6, AListen.Host.c_str(), &v6.sin6_addr);
        // "::" takes IPv4 as well; any other IPv6 address only itself.
        dualStack = IN6_IS_ADDR_UNSPECIFIED(&v6.sin6_addr);
        size = sizeof(v6);
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(AListen.Port);
        if (::inet_pton(AF_INET, AListen.Host.c_str(), &v4.sin_addr) != 1)
            throw refused("keine IP-Adresse");
        size = sizeof(v4);
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw refused(std::strerror(errno));
    const int on = 1;
    const int v6Only = dualStack ? 0 : 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (address.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof(v6Only));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        throw refused(std::strerror(error));
    }
    return fd;
}

} // namespace

struct THttpServerState : std::enable_shared_from_this<THttpServerState> {
    THttpHandler Handler;
    THttpLimits Limits;
    std::unique_ptr<TTlsServer> Tls;      // null for plain HTTP
    std::unique_ptr<TBasicAuth> Auth;     // null when no password is needed
    TWorkQueue* PasswordChecks = nullptr;
    int Epoll = -1;
    int Listen = -1;
    int WakeUp = -1;                      // eventfd
    int Spare = -1;                       // given up to turn a connection away when descriptors run out

    // Shared with the threads that answer.
    std::mutex Lock;
    std::condition_variable Changed;
    bool Stopping = false;
    bool DrainAsked = false;
    bool Drained = false;                 // every request taken up by then has its answer
    std::vector<std::pair<TExchangePtr, std::string>> Ready;   // answers for the loop to send
    size_t Unsent = 0;                    // answers given but not yet sent

    // The loop's thread only.
    std::unordered_map<TConnection*, std::unique_ptr<TConnection>> Connections;
    std::unordered_map<std::string, unsigned> ByAddress;
    std::vector<std::unique_ptr<TConnection>> Closing;   // freed once the events at hand are handled

    // Closes every connection and socket, once the loop has ended.
    void Shut();
    void Wake() const;
    void Deliver(const TExchangePtr& AExchange, const THttpResponse& AResponse, bool AChallenge = false);
    void Handle(const TExchangePtr& AExchange, const THttpRequest& ARequest);
    void Admit(const TExchangePtr& AExchange, THttpRequest ARequest, std::string_view AAuthorization);

    void Run();
    void Accept();
    bool Admits(const std::string& AAddress) const;
    void Event(TConnection& AConnection, uint32_t AEvents);
    bool Handshake(TConnection& AConnection);
    void Serve(TConnection& AConnection);
    void Linger(TConnection& AConnection);
    void Start(TConnection& AConnection, const THttpRequestHead& AHead);
    void Refuse(TConnection& AConnection, int AStatus, const std::string& AText);
    void Flush(TConnection& AConnection);
    void TakeReady();
    void Sent(bool ACounted);
    void AnswerWaiting();
    void CutSlow();
    void Close(TConnection& AConnection);
};

void THttpServerState::Shut()
{
    while (!Connections.empty())
        Close(*Connections.begin()->first);
    Closing.clear();
    for (int* fd : {&Epoll, &Listen, &WakeUp, &Spare}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void THttpServerState::Wake() const
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(WakeUp, &one, sizeof(one));
}

// Any thread, once per exchange (later answers are dropped).
void THttpServerState::Deliver(const TExchangePtr& AExchange, const THttpResponse& AResponse, bool AChallenge)
{
    if (AExchange->Answered.exchange(true))
        return;
    std::string wire = Wire(AResponse, AExchange->Gzip, AExchange->HeadOnly, AExchange->KeepAlive, AChallenge);
    {
        const std::lock_guard guard(Lock);
        if (Stopping)
            return;
        Ready.emplace_back(AExchange, std::move(wire));
        ++Unsent;
    }
    Wake();
}

void THttpServerState::Handle(const TExchangePtr& AExchange, const THttpRequest& ARequest)
{
    try {
        Handler(ARequest, [state = shared_from_this(), AExchange](THttpResponse AResponse) {
            state->Deliver(AExchange, AResponse);
        });
    } catch (const std::exception&) {
        Deliver(AExchange, {500, kPlainText, "Interner Fehler des Exporters.\n"});
    }
}

// The password first when one is needed. A bcrypt takes tens of milliseconds: a pair not
// seen before is checked on a thread of its own, so that guessing does not stall the server.
void THttpServerState::Admit(const TExchangePtr& AExchange, THttpRequest ARequest, std::string_view AAuthorization)
{
    if (!Auth)
        return Handle(AExchange, ARequest);
    const THttpResponse refused{401, kPlainText, "Anmeldung erforderlich.\n"};
    std::optional<std::pair<std::string, std::string>> given = ReadBasicAuthorization(AAuthorization);
    if (!given)
        return Deliver(AExchange, refused, true);
    if (Auth->Remembered(given->first, given->second))
        return Handle(AExchange, ARequest);
    PasswordChecks->Post([state = shared_from_this(), AExchange, request = std::move(ARequest), refused,
                          given = std::move(*given)] {
        // Nobody waits for this answer: the bcrypt would only hold up the checks of others.
        if (AExchange->Gone.Cancelled() || AExchange->Answered.load())
            return state->Deliver(AExchange, refused, true);
        if (state->Auth->Check(given.first, given.second))
            state->Handle(AExchange, request);
        else
            state->Deliver(AExchange, refused, true);
    });
}

void THttpServerState::Run()
{
    pthread_setname_np(pthread_self(), "tw-http");
    std::array<epoll_event, 256> events{};
    auto nextCheck = Clock::now() + std::chrono::milliseconds(kCheckMs);
    for (;;) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextCheck - Clock::now()).count();
        const int count = ::epoll_wait(Epoll, events.data(), static_cast<int>(events.size()),
                                       static_cast<int>(std::clamp<int64_t>(wait, 0, kCheckMs)));
        if (count < 0 && errno != EINTR)
            return;
        for (int i = 0; i < count; ++i) {
            const epoll_event& event = events[static_cast<size_t>(i)];
            if (event.data.u64 == kListenTag) {
                Accept();
            } else if (event.data.u64 == kWakeTag) {
                uint64_t value = 0;
                [[maybe_unused]] const ssize_t got = ::read(WakeUp, &value, sizeof(value));
            } else {
                auto& connection = *static_cast<TConnection*>(event.data.ptr);
                if (!connection.Closed)
                    Event(connection, event.events);
            }
        }
        bool answerWaiting = false;
        {
            const std::lock_guard guard(Lock);
            if (Stopping)
                return;
            answerWaiting = DrainAsked && !Drained;
        }
        if (answerWaiting)
            AnswerWaiting();
        TakeReady();
        if (Clock::now() >= nextCheck) {
            CutSlow();
            nextCheck = Clock::now() + std::chrono::milliseconds(kCheckMs);
        }
        Closing.clear();
    }
}

bool THttpServerState::Admits(const std::string& AAddress) const
{
    const auto found = ByAddress.find(AAddress);
    const unsigned held = found != ByAddress.end() ? found->second : 0;
    const auto open = static_cast<unsigned>(Connections.size());
    return open < Limits.Connections && (open < Limits.Connections - Limits.Reserve || held < THttpLimits::Few);
}

void THttpServerState::Accept()
{
    for (;;) {
        sockaddr_storage address{};
        socklen_t size = sizeof(address);
        const int fd =
            ::accept4(Listen, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0 && errno == EINTR)
            continue;
        if (fd < 0 && (errno == EMFILE || errno == ENFILE) && Spare >= 0) {
            // Out of descriptors: the spare one makes room to take the connection and close it,
            // rather than leave it waiting in the queue, where it would wake the loop again
            // and again.
            ::close(Spare);
            const int turnedAway = ::accept4(Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (turnedAway >= 0)
                ::close(turnedAway);
            Spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            continue;
        }
        if (fd < 0)
            return;
        std::string key = AddressKey(address);
        if (!Admits(key)) {
            // Told so where the connection is plain HTTP; the request that may have come is
            // read first, so that closing does not reset the connection before the answer.
            if (!Tls) {
                std::array<char, 4096> discard{};
                [[maybe_unused]] const ssize_t got = ::recv(fd, discard.data(), discard.size(), MSG_DONTWAIT);
                static const std::string full = Wire({503, kPlainText, "Zu viele Verbindungen, bitte später erneut.\n"},
                                                     false, false, false, false);
                [[maybe_unused]] const ssize_t sent = ::send(fd, full.data(), full.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                ::shutdown(fd, SHUT_WR);
            }
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<TConnection>();
        connection->Socket = fd;
        connection->Address = std::move(key);
        if (Tls && (connection->Tls = Tls->NewSession(fd)) == nullptr) {
            ::close(fd);
            continue;
        }
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        event.data.ptr = connection.get();
        if (::epoll_ctl(Epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            if (connection->Tls != nullptr)
                gnutls_deinit(connection->Tls);
            ::close(fd);
            continue;
        }
        ++ByAddress[connection->Address];
        TConnection* const raw = connection.get();
        Connections.emplace(raw, std::move(connection));
    }
}

void THttpServerState::Event(TConnection& AConnection, uint32_t AEvents)
{
    AConnection.HungUp = AConnection.HungUp || (AEvents & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0;
    if (AConnection.Tls != nullptr && !AConnection.Handshaken && !Handshake(AConnection))
        return;
    if (!AConnection.Out.empty()) {
        Flush(AConnection);
        return;
    }
    if (AConnection.Exchange) {
        // Waiting for its answer: only a client that leaves is looked for; what else it sends
        // is read once the answer has gone.
        if (AConnection.HungUp)
            Close(AConnection);
        return;
    }
    Serve(AConnection);
}

bool THttpServerState::Handshake(TConnection& AConnection)
{
    for (;;) {
        const int result = gnutls_handshake(AConnection.Tls);
        if (result == GNUTLS_E_SUCCESS) {
            AConnection.Handshaken = true;
            return true;
        }
        if (result == GNUTLS_E_AGAIN || result == GNUTLS_E_INTERRUPTED)
            return false;
        if (gnutls_error_is_fatal(result) != 0) {
            Close(AConnection);
            return false;
        }
    }
}

// Takes up the requests received, one at a time, and reads on while none is under way.
void THttpServerState::Serve(TConnection& AConnection)
{
    if (AConnection.Lingering)
        return Linger(AConnection);
    std::array<char, kReadStep> buffer;
    while (!AConnection.Closed && !AConnection.Exchange && AConnection.Out.empty()) {
        if (!AConnection.In.empty()) {
            const THttpHeadParse parse = ParseHttpHead(AConnection.In, kMaxHead, kMaxBody);
            if (parse.State == THttpHeadParse::TState::Refused)
                return Refuse(AConnection, parse.Status, parse.Error);
            if (parse.State == THttpHeadParse::TState::Complete &&
                AConnection.In.size() >= parse.Size + parse.Head.BodyLength) {
                AConnection.In.erase(0, parse.Size + parse.Head.BodyLength);
                if (AConnection.In.empty())
                    std::string().swap(AConnection.In);
                Start(AConnection, parse.Head);
                // A client that sent its request and left at once: the work for it stops.
                if (AConnection.HungUp && AConnection.Exchange)
                    return Close(AConnection);
                continue;
            }
        }
        if (AConnection.PeerGone)
            return Close(AConnection);
        size_t got = 0;
        switch (Receive(AConnection, buffer.data(), buffer.size(), got)) {
        case TIo::Done:
            AConnection.In.append(buffer.data(), got);
            break;
        case TIo::Ended:
            AConnection.PeerGone = true;
            break;
        case TIo::Again:
            return;
        case TIo::Failed:
            return Close(AConnection);
        }
    }
}

// After the last answer: what the client still sends is read and dropped until it closes, so
// that the answer is not lost to a reset.
void THttpServerState::Linger(TConnection& AConnection)
{
    std::array<char, kReadStep> buffer;
    for (;;) {
        size_t got = 0;
        const TIo io = Receive(AConnection, buffer.data(), buffer.size(), got);
        if (io == TIo::Again)
            return;
        if (io != TIo::Done)
            return Close(AConnection);
    }
}

void THttpServerState::Start(TConnection& AConnection, const THttpRequestHead& AHead)
{
    auto exchange = std::make_shared<TExchange>();
    exchange->Connection = &AConnection;
    exchange->Gzip = AcceptsGzip(AHead.AcceptEncoding);
    exchange->HeadOnly = AHead.Method == "HEAD";
    exchange->KeepAlive = AHead.KeepAlive;
    AConnection.Exchange = exchange;
    THttpRequest request;
    request.ClientGone = std::shared_ptr<TCancelSignal>(exchange, &exchange->Gone);
    request.Method = AHead.Method;
    request.ScrapeTimeout = AHead.ScrapeTimeout;
    const std::string_view target = AHead.Target;
    const size_t question = target.find('?');
    std::optional<std::string> path = Util::PercentDecode(target.substr(0, question), false);
    if (!path || path->find('\0') != std::string::npos)
        return Deliver(exchange, {400, kPlainText, "Ungültige Anfrage: fehlerhafte %-Folge im Pfad.\n"});
    request.Path = std::move(*path);
    if (question != std::string_view::npos) {
        TQueryString query = ParseQueryString(target.substr(question + 1));
        request.Query = std::move(query.Values);
        request.QueryError = std::move(query.Error);
    }
    bool draining = false;
    {
        const std::lock_guard guard(Lock);
        draining = DrainAsked;
    }
    if (draining)
        return Deliver(exchange, {503, kPlainText, "Der Exporter wird beendet.\n"});
    Admit(exchange, std::move(request), AHead.Authorization);
}

// A request refused before it is taken up; the connection closes after the answer.
void THttpServerState::Refuse(TConnection& AConnection, int AStatus, const std::string& AText)
{
    AConnection.Out = Wire({AStatus, kPlainText, AText}, false, false, false, false);
    AConnection.Sent = 0;
    AConnection.Counted = false;
    AConnection.CloseAfter = true;
    AConnection.Since = Clock::now();
    std::string().swap(AConnection.In);
    Flush(AConnection);
}

void THttpServerState::Flush(TConnection& AConnection)
{
    while (AConnection.Sent < AConnection.Out.size()) {
        size_t sent = 0;
        switch (Send(AConnection, AConnection.Out.data() + AConnection.Sent, AConnection.Out.size() - AConnection.Sent, sent)) {
        case TIo::Done:
            AConnection.Sent += sent;
            AConnection.Since = Clock::now();
            break;
        case TIo::Again:
            return;
        case TIo::Ended:
        case TIo::Failed:
            return Close(AConnection);
        }
    }
    std::string().swap(AConnection.Out);
    AConnection.Sent = 0;
    Sent(std::exchange(AConnection.Counted, false));
    AConnection.Since = Clock::now();
    if (AConnection.CloseAfter || AConnection.PeerGone) {
        if (AConnection.Tls != nullptr)
            gnutls_bye(AConnection.Tls, GNUTLS_SHUT_WR);
        ::shutdown(AConnection.Socket, SHUT_WR);
        AConnection.Lingering = true;
    }
    // The next request may have come already.
    Serve(AConnection);
}

void THttpServerState::Sent(bool ACounted)
{
    if (!ACounted)
        return;
    const std::lock_guard guard(Lock);
    --Unsent;
    Changed.notify_all();
}

void THttpServerState::TakeReady()
{
    std::vector<std::pair<TExchangePtr, std::string>> ready;
    {
        const std::lock_guard guard(Lock);
        ready.swap(Ready);
    }
    for (auto& [exchange, wire] : ready) {
        TConnection* const connection = exchange->Connection;
        if (connection == nullptr) {
            Sent(true);
            continue;
        }
        exchange->Connection = nullptr;
        connection->Exchange.reset();
        connection->Out = std::move(wire);
        connection->Sent = 0;
        connection->Counted = true;
        connection->CloseAfter = !exchange->KeepAlive;
        Flush(*connection);
    }
}

// Requests taken up and not yet answered (a password check waiting its turn, a scrape) are
// told that the exporter ends.
void THttpServerState::AnswerWaiting()
{
    for (const auto& [key, connection] : Connections) {
        if (connection->Exchange)
            Deliver(connection->Exchange, {503, kPlainText, "Der Exporter wird beendet.\n"});
    }
    const std::lock_guard guard(Lock);
    Drained = true;
    Changed.notify_all();
}

// Connections whose request has not come whole within the request time are cut, as are those
// whose client takes no part of its answer for as long, or lingers too long.
void THttpServerState::CutSlow()
{
    const auto now = Clock::now();
    std::vector<TConnection*> slow;
    for (const auto& [key, connection] : Connections) {
        const bool waiting = connection->Exchange && connection->Out.empty();
        const auto limit = connection->Lingering ? kLinger : Limits.RequestTime;
        if (!waiting && connection->Since + limit < now)
            slow.push_back(key);
    }
    for (TConnection* connection : slow)
        Close(*connection);
}

void THttpServerState::Close(TConnection& AConnection)
{
    if (AConnection.Closed)
        return;
    AConnection.Closed = true;
    if (AConnection.Exchange) {
        AConnection.Exchange->Connection = nullptr;
        AConnection.Exchange->Gone.Cancel();
        AConnection.Exchange.reset();
    }
    if (!AConnection.Out.empty())
        Sent(AConnection.Counted);
    if (AConnection.Tls != nullptr)
        gnutls_deinit(AConnection.Tls);
    ::epoll_ctl(Epoll, EPOLL_CTL_DEL, AConnection.Socket, nullptr);
    ::close(AConnection.Socket);
    if (const auto found = ByAddress.find(AConnection.Address); found != ByAddress.end() && --found->second == 0)
        ByAddress.erase(found);
    // Freed after the events at hand: one of them may still name it.
    const auto found = Connections.find(&AConnection);
    Closing.push_back(std::move(found->second));
    Connections.erase(found);
}

THttpLimits HttpLimits(int32_t AMaxConcurrentScrapes, uint64_t ADescriptors)
{
    const uint64_t scrapes = static_cast<uint64_t>(std::max(AMaxConcurrentScrapes, 1));
    const uint64_t available = ADescriptors - ADescriptors / 4;
    THttpLimits limits;
    limits.Connections = static_cast<unsigned>(std::max<uint64_t>(std::min(2 * scrapes + 64, available), kMinConnections));
    limits.Reserve = std::max(limits.Connections / 8, THttpLimits::Few);
    return limits;
}

THttpServer::THttpServer(const Snmp::THostPort& AListen, const TWebConfig& AWebConfig, const THttpLimits& ALimits,
                         THttpHandler AHandler)
    : FState(std::make_shared<THttpServerState>())
{
    THttpServerState& state = *FState;
    state.Handler = std::move(AHandler);
    state.Limits = ALimits;
    if (AWebConfig.Tls)
        state.Tls = std::make_unique<TTlsServer>(*AWebConfig.Tls);
    if (!AWebConfig.Users.empty()) {
        state.Auth = std::make_unique<TBasicAuth>(AWebConfig.Users);
        FPasswordChecks = std::make_unique<TWorkQueue>(1);
        state.PasswordChecks = FPasswordChecks.get();
    }
    state.Listen = ListenOn(AListen);
    state.Epoll = ::epoll_create1(EPOLL_CLOEXEC);
    state.WakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    state.Spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    epoll_event listen{};
    listen.events = EPOLLIN;
    listen.data.u64 = kListenTag;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeTag;
    if (state.Epoll < 0 || state.WakeUp < 0 || ::epoll_ctl(state.Epoll, EPOLL_CTL_ADD, state.Listen, &listen) != 0 ||
        ::epoll_ctl(state.Epoll, EPOLL_CTL_ADD, state.WakeUp, &wake) != 0) {
        state.Shut();
        throw std::runtime_error("Kann nicht auf " + Snmp::HostPortText(AListen) +
                                 " lauschen: epoll/eventfd nicht verfügbar");
    }
    FThread = std::thread([state = FState] { state->Run(); });
}

void THttpServer::Drain(std::chrono::milliseconds ATimeout) const
{
    {
        const std::lock_guard guard(FState->Lock);
        FState->DrainAsked = true;
    }
    FState->Wake();
    std::unique_lock lock(FState->Lock);
    FState->Changed.wait_for(lock, ATimeout, [this] { return FState->Drained && FState->Unsent == 0; });
}

THttpServer::~THttpServer()
{
    {
        const std::lock_guard guard(FState->Lock);
        FState->Stopping = true;
    }
    FState->Wake();
    FThread.join();
    FState->Shut();
    // Password checks under way end first; their answers are dropped.
    FPasswordChecks.reset();
    FState->PasswordChecks = nullptr;
}

} // namespace Exporter
