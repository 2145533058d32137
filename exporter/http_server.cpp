#include "exporter/http_server.h"

#include "exporter/basic_auth.h"
#include "exporter/http_gzip.h"
#include "exporter/query_string.h"
#include "exporter/work_queue.h"
#include "util/text_util.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <map>
#include <microhttpd.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace Exporter {

namespace {

constexpr unsigned kMinConnections = 64;
// How often connections are looked at for requests that take too long to arrive.
constexpr int kSlowRequestCheckMs = 1000;
// What a connection may hold of its request (line, headers) and the answer's headers: a scrape
// needs well under 2 KiB, and thousands of scrapes waiting for silent devices at once should
// not cost 32 KiB each, libmicrohttpd's default.
constexpr size_t kConnectionMemory = 4 * 1024;
constexpr const char* kPlainText = "text/plain; charset=utf-8";
constexpr size_t kGzipFrom = 1024;
constexpr const char* kChallenge = "Basic realm=\"tarnwell-exporter\"";

// One request, from its request line to its answer.
struct TExchange {
    MHD_Connection* Connection = nullptr;
    int Socket = -1;
    THttpRequest Request;
    std::shared_ptr<TCancelSignal> Gone = std::make_shared<TCancelSignal>();
    std::optional<THttpResponse> Response;
    bool Challenge = false;     // the answer asks for a password
    bool Gzip = false;          // the client takes a gzipped answer
    bool HeadersRead = false;   // the access handler has seen the headers
    bool Started = false;       // handed to the password check or the handler
    bool Suspended = false;     // set aside by MHD until the answer comes
    bool Finished = false;      // MHD is done with it: an answer that comes now is dropped
};

using TExchangePtr = std::shared_ptr<TExchange>;

std::string TlsPriorities(const TTlsConfig& ATls)
{
    static constexpr const char* kNames[] = {"+VERS-TLS1.0", "+VERS-TLS1.1", "+VERS-TLS1.2", "+VERS-TLS1.3"};
    std::string priorities = "NORMAL:-VERS-ALL";
    const auto last = static_cast<size_t>(ATls.MaxVersion);
    for (auto version = static_cast<size_t>(ATls.MinVersion); version <= last; ++version)
        priorities += std::string(":") + kNames[version];
    return priorities;
}

} // namespace

struct THttpServerState : std::enable_shared_from_this<THttpServerState> {
    THttpHandler Handler;
    THttpLimits Limits;
    // Connections by client address; only the server's thread touches these.
    std::map<std::string, unsigned> ByAddress;
    unsigned Connections = 0;
    std::optional<TTlsConfig> Tls;        // kept: MHD reads the PEM texts by pointer
    std::unique_ptr<TBasicAuth> Auth;     // null when no password is needed
    TWorkQueue* PasswordChecks = nullptr;
    std::mutex Lock;
    std::condition_variable Wake;
    bool Stopping = false;
    std::set<TExchangePtr> Waiting;       // suspended until their answer comes
    // MHD does not watch a suspended connection: their sockets are watched here for a client
    // that leaves (EPOLLRDHUP), by socket, until their answer comes.
    int GoneWatch = -1;                   // epoll
    int GoneWake = -1;                    // eventfd: the server ends
    std::map<int, TExchangePtr> Watched;
    // Open connections: their socket, and since when one waits for a request's headers.
    struct TOpen {
        int Socket = -1;
        std::optional<std::chrono::steady_clock::time_point> ReadingSince;
    };
    std::unordered_map<MHD_Connection*, TOpen> Open;
    size_t Unsent = 0;                    // answers given but not yet sent
    std::string LastError;                // MHD's last message, for a start that failed
};

namespace {

// Under the state's lock.
void Watch(THttpServerState& AState, const TExchangePtr& AExchange)
{
    if (AExchange->Socket < 0 || AExchange->Gone->Cancelled())
        return;
    epoll_event event{};
    event.events = EPOLLRDHUP;
    event.data.fd = AExchange->Socket;
    if (::epoll_ctl(AState.GoneWatch, EPOLL_CTL_ADD, AExchange->Socket, &event) == 0)
        AState.Watched[AExchange->Socket] = AExchange;
}

void Unwatch(THttpServerState& AState, const TExchange& AExchange)
{
    const auto found = AState.Watched.find(AExchange.Socket);
    if (found == AState.Watched.end() || found->second.get() != &AExchange)
        return;
    ::epoll_ctl(AState.GoneWatch, EPOLL_CTL_DEL, AExchange.Socket, nullptr);
    AState.Watched.erase(found);
}

void Deliver(THttpServerState& AState, const TExchangePtr& AExchange, THttpResponse AResponse, bool AChallenge = false)
{
    const std::lock_guard guard(AState.Lock);
    if (AState.Stopping || AExchange->Finished || AExchange->Response)
        return;
    AExchange->Response = std::move(AResponse);
    AExchange->Challenge = AChallenge;
    ++AState.Unsent;
    if (AExchange->Suspended) {
        AExchange->Suspended = false;
        AState.Waiting.erase(AExchange);
        Unwatch(AState, *AExchange);
        MHD_resume_connection(AExchange->Connection);
    }
}

void Handle(const std::shared_ptr<THttpServerState>& AState, const TExchangePtr& AExchange)
{
    try {
        AState->Handler(AExchange->Request, [AState, AExchange](THttpResponse AResponse) {
            Deliver(*AState, AExchange, std::move(AResponse));
        });
        // The handler has taken what it needs; a scrape may wait long for its answer.
        AExchange->Request.Query.clear();
    } catch (const std::exception&) {
        Deliver(*AState, AExchange, {500, kPlainText, "Interner Fehler des Exporters.\n"});
    }
}

// The password first when one is needed. A bcrypt takes tens of milliseconds: a pair not
// seen before is checked on a thread of its own, so that guessing does not stall the server.
void Admit(THttpServerState& AState, const TExchangePtr& AExchange)
{
    const std::shared_ptr<THttpServerState> state = AState.shared_from_this();
    if (!AState.Auth) {
        Handle(state, AExchange);
        return;
    }
    const THttpResponse refused{401, kPlainText, "Anmeldung erforderlich.\n"};
    char* givenPassword = nullptr;
    char* givenUser = MHD_basic_auth_get_username_password(AExchange->Connection, &givenPassword);
    if (givenUser == nullptr) {
        Deliver(AState, AExchange, refused, true);
        return;
    }
    std::string user = givenUser;
    std::string password = givenPassword != nullptr ? givenPassword : "";
    MHD_free(givenUser);
    if (givenPassword != nullptr)
        MHD_free(givenPassword);
    if (AState.Auth->Remembered(user, password)) {
        Handle(state, AExchange);
        return;
    }
    AState.PasswordChecks->Post([state, AExchange, refused, user = std::move(user), password = std::move(password)] {
        // Nobody waits for this answer: the bcrypt would only hold up the checks of others.
        if (AExchange->Gone->Cancelled()) {
            Deliver(*state, AExchange, refused, true);
            return;
        }
        if (state->Auth->Check(user, password))
            Handle(state, AExchange);
        else
            Deliver(*state, AExchange, refused, true);
    });
}

MHD_Result Queue(MHD_Connection* AConnection, const TExchange& AExchange)
{
    const THttpResponse& answer = *AExchange.Response;
    // Short texts gain nothing from gzip.
    const std::optional<std::string> gzipped =
        AExchange.Gzip && answer.Body.size() >= kGzipFrom ? Gzip(answer.Body) : std::nullopt;
    const std::string& body = gzipped ? *gzipped : answer.Body;
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.ContentType.c_str());
    MHD_add_response_header(response, MHD_HTTP_HEADER_VARY, MHD_HTTP_HEADER_ACCEPT_ENCODING);
    if (gzipped)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_ENCODING, "gzip");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    if (AExchange.Challenge)
        MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE, kChallenge);
    const MHD_Result queued = MHD_queue_response(AConnection, static_cast<unsigned>(answer.Status), response);
    MHD_destroy_response(response);
    return queued;
}

// Headers that two servers in a chain could read differently: the body's length given twice,
// control characters (a tab aside) in a name or a value. What is wrong, or empty.
std::string HeaderFault(MHD_Connection* AConnection)
{
    struct TCheck {
        int Lengths = 0;
        bool Control = false;
    } check;
    const auto iterate = [](void* ACheck, MHD_ValueKind, const char* AKey, size_t AKeySize, const char* AValue,
                            size_t AValueSize) {
        auto& found = *static_cast<TCheck*>(ACheck);
        const auto control = [](std::string_view AText) {
            return std::any_of(AText.begin(), AText.end(), [](char C) {
                const auto c = static_cast<unsigned char>(C);
                return (c < 0x20 && c != '\t') || c == 0x7F;
            });
        };
        const std::string_view key(AKey, AKeySize);
        found.Lengths += Util::SameTextAscii(key, MHD_HTTP_HEADER_CONTENT_LENGTH) ? 1 : 0;
        found.Control = found.Control || control(key) || (AValue != nullptr && control({AValue, AValueSize}));
        return MHD_YES;
    };
    MHD_get_connection_values_n(AConnection, MHD_HEADER_KIND, iterate, &check);
    if (check.Lengths > 1)
        return "Ungültige Anfrage: Content-Length mehrfach angegeben.\n";
    if (check.Control)
        return "Ungültige Anfrage: Steuerzeichen in einer Kopfzeile.\n";
    return {};
}

// The first call of the request: the raw URI, so that the query is read by our own rules, and
// the moment the request arrived.
void* StartExchange(void*, const char* AUri, MHD_Connection* AConnection)
{
    auto exchange = std::make_shared<TExchange>();
    exchange->Connection = AConnection;
    if (const MHD_ConnectionInfo* info = MHD_get_connection_info(AConnection, MHD_CONNECTION_INFO_CONNECTION_FD))
        exchange->Socket = info->connect_fd;
    exchange->Request.ClientGone = exchange->Gone;
    const std::string_view uri(AUri);
    if (const size_t question = uri.find('?'); question != std::string_view::npos) {
        TQueryString query = ParseQueryString(uri.substr(question + 1));
        exchange->Request.Query = std::move(query.Values);
        exchange->Request.QueryError = std::move(query.Error);
    }
    return new TExchangePtr(std::move(exchange));
}

MHD_Result Access(void* AState, MHD_Connection* AConnection, const char* AUrl, const char* AMethod, const char*,
                  const char*, size_t* AUploadSize, void** AContext)
{
    auto& state = *static_cast<THttpServerState*>(AState);
    const auto* holder = static_cast<const TExchangePtr*>(*AContext);
    if (holder == nullptr)
        return MHD_NO;
    const TExchangePtr exchange = *holder;
    // The first call comes with the headers, before any body: an answer queued this early would
    // make MHD close the connection afterwards, so the request is taken up at the last call.
    if (!exchange->HeadersRead) {
        exchange->HeadersRead = true;
        {
            const std::lock_guard guard(state.Lock);
            if (const auto open = state.Open.find(AConnection); open != state.Open.end())
                open->second.ReadingSince.reset();
        }
        // Refused at once; MHD closes the connection after this answer.
        if (std::string fault = HeaderFault(AConnection); !fault.empty()) {
            exchange->Response = THttpResponse{400, kPlainText, std::move(fault)};
            return Queue(AConnection, *exchange);
        }
        return MHD_YES;
    }
    if (*AUploadSize != 0) {
        *AUploadSize = 0;   // no endpoint reads a body
        return MHD_YES;
    }
    std::unique_lock lock(state.Lock);
    if (state.Stopping)
        return MHD_NO;
    if (!exchange->Started) {
        exchange->Started = true;
        lock.unlock();
        exchange->Request.Method = AMethod;
        exchange->Request.Path = AUrl;
        if (const char* accepted = MHD_lookup_connection_value(AConnection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT_ENCODING))
            exchange->Gzip = AcceptsGzip(accepted);
        if (const char* timeout =
                MHD_lookup_connection_value(AConnection, MHD_HEADER_KIND, "X-Prometheus-Scrape-Timeout-Seconds"))
            exchange->Request.ScrapeTimeout = timeout;
        Admit(state, exchange);
        lock.lock();
        if (state.Stopping)
            return MHD_NO;
    }
    if (exchange->Response)
        return Queue(AConnection, *exchange);
    MHD_suspend_connection(AConnection);
    exchange->Suspended = true;
    state.Waiting.insert(exchange);
    Watch(state, exchange);
    return MHD_YES;
}

void FinishExchange(void* AState, MHD_Connection* AConnection, void** AContext, MHD_RequestTerminationCode ACode)
{
    auto& state = *static_cast<THttpServerState*>(AState);
    const auto* holder = static_cast<const TExchangePtr*>(*AContext);
    if (holder == nullptr)
        return;
    {
        const std::lock_guard guard(state.Lock);
        // A kept-open connection waits for its next request from now.
        if (const auto open = state.Open.find(AConnection); open != state.Open.end())
            open->second.ReadingSince = std::chrono::steady_clock::now();
        (*holder)->Finished = true;
        if (ACode != MHD_REQUEST_TERMINATED_COMPLETED_OK)
            (*holder)->Gone->Cancel();
        if ((*holder)->Response) {
            --state.Unsent;
            state.Wake.notify_all();
        }
    }
    delete holder;
    *AContext = nullptr;
}

// Checks a client certificate against the authorities of client_ca_file, and that it (and the
// chain) may serve a TLS client: one whose extended key usage names only other purposes, such
// as a server's certificate, is refused; one without that extension serves any purpose. A
// client that sent none passes here (whether one is needed is the session's certificate
// request).
int VerifyClientCertificate(gnutls_session_t ASession)
{
    unsigned count = 0;
    if (gnutls_certificate_get_peers(ASession, &count) == nullptr || count == 0)
        return 0;
    gnutls_typed_vdata_st purpose{};
    purpose.type = GNUTLS_DT_KEY_PURPOSE_OID;
    purpose.data = reinterpret_cast<unsigned char*>(const_cast<char*>(GNUTLS_KP_TLS_WWW_CLIENT));
    unsigned status = 0;
    return gnutls_certificate_verify_peers(ASession, &purpose, 1, &status) == GNUTLS_E_SUCCESS && status == 0 ? 0 : -1;
}

std::string AddressKey(const sockaddr* AAddress)
{
    if (AAddress == nullptr)
        return {};
    if (AAddress->sa_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6*>(AAddress)->sin6_addr;
        // IPv4 clients of a dual-stack socket come as ::ffff:a.b.c.d.
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            return std::string(reinterpret_cast<const char*>(v6.s6_addr + 12), 4);
        return std::string(reinterpret_cast<const char*>(v6.s6_addr), 16);
    }
    if (AAddress->sa_family == AF_INET)
        return std::string(reinterpret_cast<const char*>(&reinterpret_cast<const sockaddr_in*>(AAddress)->sin_addr), 4);
    return {};
}

// Whether a new connection from this address is taken (the server's thread, before MHD takes
// it up).
MHD_Result Admits(void* AState, const sockaddr* AAddress, socklen_t)
{
    const auto& state = *static_cast<const THttpServerState*>(AState);
    const auto found = state.ByAddress.find(AddressKey(AAddress));
    const unsigned held = found != state.ByAddress.end() ? found->second : 0;
    const THttpLimits& limits = state.Limits;
    const bool admitted = state.Connections < limits.Connections &&
                          (state.Connections < limits.Connections - limits.Reserve || held < THttpLimits::Few);
    return admitted ? MHD_YES : MHD_NO;
}

const sockaddr* ClientAddress(MHD_Connection* AConnection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(AConnection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info != nullptr ? info->client_addr : nullptr;
}

// MHD asks for client certificates only when it has authorities for them, and never checks
// them: both are set on each session before its handshake.
void StartTls(const THttpServerState& AState, MHD_Connection* AConnection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(AConnection, MHD_CONNECTION_INFO_GNUTLS_SESSION);
    if (info == nullptr || info->tls_session == nullptr)
        return;
    auto* session = static_cast<gnutls_session_t>(info->tls_session);
    const TClientAuth mode = AState.Tls->ClientAuth;
    const bool required = mode == TClientAuth::RequireAnyClientCert || mode == TClientAuth::RequireAndVerifyClientCert;
    gnutls_certificate_server_set_request(session, mode == TClientAuth::NoClientCert ? GNUTLS_CERT_IGNORE
                                                   : required                        ? GNUTLS_CERT_REQUIRE
                                                                                     : GNUTLS_CERT_REQUEST);
    if (mode == TClientAuth::VerifyClientCertIfGiven || mode == TClientAuth::RequireAndVerifyClientCert)
        gnutls_session_set_verify_function(session, VerifyClientCertificate);
}

// Counts the connections of each address; a TLS session gets its client certificate request.
void NotifyConnection(void* AState, MHD_Connection* AConnection, void**, MHD_ConnectionNotificationCode ACode)
{
    auto& state = *static_cast<THttpServerState*>(AState);
    const std::string address = AddressKey(ClientAddress(AConnection));
    if (ACode == MHD_CONNECTION_NOTIFY_STARTED) {
        ++state.Connections;
        ++state.ByAddress[address];
        if (state.Tls)
            StartTls(state, AConnection);
        if (const MHD_ConnectionInfo* info = MHD_get_connection_info(AConnection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
            const std::lock_guard guard(state.Lock);
            state.Open[AConnection] = {info->connect_fd, std::chrono::steady_clock::now()};
        }
        return;
    }
    {
        // MHD closes the socket after this: until then, the watcher may still cut it.
        const std::lock_guard guard(state.Lock);
        state.Open.erase(AConnection);
    }
    --state.Connections;
    if (const auto found = state.ByAddress.find(address); found != state.ByAddress.end() && --found->second == 0)
        state.ByAddress.erase(found);
}

void KeepMessage(void* AState, const char* AFormat, va_list AArguments)
{
    auto& state = *static_cast<THttpServerState*>(AState);
    char text[512];
    std::vsnprintf(text, sizeof(text), AFormat, AArguments);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '.'))
        message.pop_back();
    const std::lock_guard guard(state.Lock);
    state.LastError = std::move(message);
}

// Connections whose request has not come whole within the request time are cut: the socket
// is shut down, and MHD closes the connection as one the client ended. Under the state's lock.
void CutSlowRequests(THttpServerState& AState)
{
    const auto cutBefore = std::chrono::steady_clock::now() - AState.Limits.RequestTime;
    for (auto& [connection, open] : AState.Open) {
        if (open.ReadingSince && *open.ReadingSince < cutBefore) {
            ::shutdown(open.Socket, SHUT_RDWR);
            open.ReadingSince.reset();
        }
    }
}

// A client that leaves before its answer is found here as it leaves, so that the work for it
// may stop; once a second, requests that take too long to arrive are cut.
void WatchWaiting(THttpServerState& AState)
{
    std::array<epoll_event, 64> events{};
    auto nextCheck = std::chrono::steady_clock::now();
    for (;;) {
        const int count =
            ::epoll_wait(AState.GoneWatch, events.data(), static_cast<int>(events.size()), kSlowRequestCheckMs);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return;
        const std::lock_guard guard(AState.Lock);
        if (AState.Stopping)
            return;
        for (int i = 0; i < count; ++i) {
            const auto found = AState.Watched.find(events[static_cast<size_t>(i)].data.fd);
            if (found == AState.Watched.end())
                continue;
            // The event may be of a socket that was closed since and whose number a newer
            // connection has now: it is asked again.
            pollfd socket{found->first, POLLRDHUP, 0};
            if (::poll(&socket, 1, 0) > 0 && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
                found->second->Gone->Cancel();
                Unwatch(AState, *found->second);
            }
        }
        if (const auto now = std::chrono::steady_clock::now(); now >= nextCheck) {
            CutSlowRequests(AState);
            nextCheck = now + std::chrono::milliseconds(kSlowRequestCheckMs);
        }
    }
}

template <typename TFunction>
intptr_t Callback(TFunction* AFunction)
{
    return reinterpret_cast<intptr_t>(AFunction);
}

} // namespace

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
    FState->Handler = std::move(AHandler);
    FState->Limits = ALimits;
    FState->Tls = AWebConfig.Tls;
    if (!AWebConfig.Users.empty()) {
        FState->Auth = std::make_unique<TBasicAuth>(AWebConfig.Users);
        FPasswordChecks = std::make_unique<TWorkQueue>(1);
        FState->PasswordChecks = FPasswordChecks.get();
    }

    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* address = nullptr;
    if (Snmp::IsIpv6Literal(AListen.Host)) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(AListen.Port);
        ::inet_pton(AF_INET6, AListen.Host.c_str(), &v6.sin6_addr);
        // "::" takes IPv4 as well; any other IPv6 address only itself.
        flags |= IN6_IS_ADDR_UNSPECIFIED(&v6.sin6_addr) ? MHD_USE_DUAL_STACK : MHD_USE_IPv6;
        address = reinterpret_cast<const sockaddr*>(&v6);
    } else {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(AListen.Port);
        if (::inet_pton(AF_INET, AListen.Host.c_str(), &v4.sin_addr) != 1)
            throw std::runtime_error("Kann nicht auf " + Snmp::HostPortText(AListen) + " lauschen: keine IP-Adresse");
        address = reinterpret_cast<const sockaddr*>(&v4);
    }

    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr*>(address)},
        {MHD_OPTION_CONNECTION_LIMIT, ALimits.Connections, nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, Callback(NotifyConnection), FState.get()},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(ALimits.RequestTime.count()), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, Callback(StartExchange), FState.get()},
        {MHD_OPTION_NOTIFY_COMPLETED, Callback(FinishExchange), FState.get()},
        {MHD_OPTION_EXTERNAL_LOGGER, Callback(KeepMessage), FState.get()},
    };
    std::string priorities;
    if (FState->Tls) {
        const TTlsConfig& tls = *FState->Tls;
        flags |= MHD_USE_TLS;
        priorities = TlsPriorities(tls);
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(tls.CertPem.c_str())});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(tls.KeyPem.c_str())});
        options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, priorities.data()});
        if (!tls.ClientCaPem.empty())
            options.push_back({MHD_OPTION_HTTPS_MEM_TRUST, 0, const_cast<char*>(tls.ClientCaPem.c_str())});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});

    FDaemon = MHD_start_daemon(flags, AListen.Port, Admits, FState.get(), Access, FState.get(), MHD_OPTION_ARRAY,
                               options.data(), MHD_OPTION_END);
    if (FDaemon == nullptr)
        throw std::runtime_error("Kann nicht auf " + Snmp::HostPortText(AListen) + " lauschen: " + FState->LastError);
    FState->GoneWatch = ::epoll_create1(EPOLL_CLOEXEC);
    FState->GoneWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = FState->GoneWake;
    if (FState->GoneWatch < 0 || FState->GoneWake < 0 ||
        ::epoll_ctl(FState->GoneWatch, EPOLL_CTL_ADD, FState->GoneWake, &wake) != 0) {
        MHD_stop_daemon(FDaemon);
        throw std::runtime_error("Kann nicht lauschen: epoll/eventfd nicht verfügbar");
    }
    FWatcher = std::thread([state = FState] { WatchWaiting(*state); });
}

void THttpServer::Drain(std::chrono::milliseconds ATimeout) const
{
    // Requests still without an answer (a password check waiting its turn) are told that the
    // exporter ends, rather than cut off.
    std::vector<TExchangePtr> unanswered;
    {
        const std::lock_guard guard(FState->Lock);
        for (const TExchangePtr& exchange : FState->Waiting) {
            if (!exchange->Response)
                unanswered.push_back(exchange);
        }
    }
    for (const TExchangePtr& exchange : unanswered)
        Deliver(*FState, exchange, {503, kPlainText, "Der Exporter wird beendet.\n"});
    std::unique_lock lock(FState->Lock);
    FState->Wake.wait_for(lock, ATimeout, [this] { return FState->Unsent == 0; });
}

THttpServer::~THttpServer()
{
    {
        const std::lock_guard guard(FState->Lock);
        FState->Stopping = true;
        // MHD must not be stopped while it holds connections set aside.
        for (const TExchangePtr& exchange : FState->Waiting) {
            exchange->Suspended = false;
            MHD_resume_connection(exchange->Connection);
        }
        FState->Waiting.clear();
        FState->Watched.clear();
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FState->GoneWake, &one, sizeof(one));
    FWatcher.join();
    MHD_stop_daemon(FDaemon);
    ::close(FState->GoneWatch);
    ::close(FState->GoneWake);
    FPasswordChecks.reset();
}

} // namespace Exporter
