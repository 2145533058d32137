/*
 * Resolves host names to SNMP endpoints on a single c-ares thread. Resolve only queues a request
 * under FLock and writes the eventfd. The thread's loop polls that eventfd beside c-ares' sockets,
 * lets c-ares read, write and retry, and then passes queued requests to ares_getaddrinfo. From
 * that call, c-ares owns the request until Answered takes it back, builds endpoints with the asked
 * port or a German reason, and calls the callback. Destruction stops the loop, ends lookups under
 * way and answers the requests still queued.
 */
#include "exporter/name_lookup.h"

#include <ares.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace Exporter {

namespace {

std::string LookupErrorText(int AStatus)
{
    switch (AStatus) {
    case ARES_ENOTFOUND: return "unbekannter Hostname";
    case ARES_ENODATA: return "keine Adresse zu diesem Namen";
    case ARES_ETIMEOUT:
    case ARES_ECONNREFUSED: return "Namensdienst antwortet nicht";
    case ARES_ESERVFAIL:
    case ARES_EREFUSED: return "Namensdienst meldet einen Fehler";
    case ARES_EDESTRUCTION: return "Der Exporter wird beendet";
    default: return ares_strerror(AStatus);
    }
}

} // namespace

class TNameLookup::TChannel {
    struct TRequest {
        std::string Name;
        uint16_t Port = 0;
        TFound Found;
    };

    static void Answered(void* AArgument, int AStatus, int, ares_addrinfo* AResult)
    {
        // Takes back ownership of the request released to ares_getaddrinfo, so it is freed after
        // Found returns on every path.
        const std::unique_ptr<TRequest> request(static_cast<TRequest*>(AArgument));
        std::vector<Snmp::TEndpoint> endpoints;
        if (AStatus == ARES_SUCCESS && AResult != nullptr) {
            for (const ares_addrinfo_node* node = AResult->nodes; node != nullptr; node = node->ai_next) {
                if (const auto endpoint = Snmp::EndpointOf(node->ai_addr, request->Port))
                    endpoints.push_back(*endpoint);
            }
        }
        if (AResult != nullptr)
            ares_freeaddrinfo(AResult);
        // Success where no node gave an endpoint is reported like a name without addresses, so
        // AError is never empty when AEndpoints is.
        if (endpoints.empty() && AStatus == ARES_SUCCESS)
            AStatus = ARES_ENODATA;
        const std::string error =
            endpoints.empty() ? "Host \"" + request->Name + "\" kann nicht aufgelöst werden: " + LookupErrorText(AStatus) : "";
        request->Found(std::move(endpoints), error);
    }

public:
    explicit TChannel(const std::string& AServers)
    {
        // This is a function-local static, so the library is set up once per process and every
        // later channel reuses the result.
        static const int initialised = ares_library_init(ARES_LIB_INIT_ALL);
        FWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (initialised != ARES_SUCCESS || FWake < 0 || ares_init(&FChannel) != ARES_SUCCESS ||
            (!AServers.empty() && ares_set_servers_ports_csv(FChannel, AServers.c_str()) != ARES_SUCCESS))
            throw std::runtime_error("Namensauflösung kann nicht starten");
        FThread = std::thread([this] { Run(); });
    }

    ~TChannel()
    {
        // It is set before Wake so the loop, woken out of poll, sees it at its next check and
        // ends.
        FStopping = true;
        Wake();
        FThread.join();
        // Lookups under way are answered with ARES_EDESTRUCTION, those not yet begun here.
        ares_destroy(FChannel);
        // Requests queued but never given to c-ares are answered here, after the join, so Answered
        // never runs on two threads at once.
        for (std::unique_ptr<TRequest>& request : FQueued)
            Answered(request.release(), ARES_EDESTRUCTION, 0, nullptr);
        ::close(FWake);
    }

    void Resolve(const std::string& AName, uint16_t APort, TFound AFound)
    {
        {
            const std::lock_guard guard(FLock);
            FQueued.push_back(std::make_unique<TRequest>(TRequest{AName, APort, std::move(AFound)}));
        }
        Wake();
    }

private:
    void Wake() const
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof(one));
    }

    void Start()
    {
        std::vector<std::unique_ptr<TRequest>> queued;
        {
            const std::lock_guard guard(FLock);
            // The swap empties the shared queue under the lock, and the lookups start outside the
            // lock, so Resolve never waits on c-ares.
            queued.swap(FQueued);
        }
        ares_addrinfo_hints hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_protocol = IPPROTO_UDP;
        hints.ai_flags = ARES_AI_ENVHOSTS;
        for (std::unique_ptr<TRequest>& request : queued) {
            // The name is copied because Answered may run inside ares_getaddrinfo and free the
            // request, which would free request->Name's text while the call still uses it.
            const std::string name = request->Name;
            // Found in the hosts file, it is answered within this call.
            ares_getaddrinfo(FChannel, name.c_str(), nullptr, &hints, Answered, request.release());
        }
    }

    void Run()
    {
        while (!FStopping) {
            std::array<ares_socket_t, ARES_GETSOCK_MAXNUM> sockets{};
            // The eventfd is always watched at index 0, and c-ares' bitmask adds each socket it
            // wants read or written.
            const int bits = ares_getsock(FChannel, sockets.data(), ARES_GETSOCK_MAXNUM);
            std::vector<pollfd> watched{{FWake, POLLIN, 0}};
            for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
                const short events = static_cast<short>((ARES_GETSOCK_READABLE(bits, i) ? POLLIN : 0) |
                                                        (ARES_GETSOCK_WRITABLE(bits, i) ? POLLOUT : 0));
                if (events != 0)
                    watched.push_back({sockets[static_cast<size_t>(i)], events, 0});
            }
            // Without lookups under way there is nothing to wait for but the next one.
            timeval wait{};
            const timeval* until = ares_timeout(FChannel, nullptr, &wait);
            // The timeout is rounded up to whole milliseconds so poll does not return just before
            // c-ares' deadline: 1 s and 1500 µs gives 1000 + (1500 + 999) / 1000 = 1002 ms.
            const int timeout = until == nullptr ? -1 : static_cast<int>(until->tv_sec * 1000 + (until->tv_usec + 999) / 1000);
            if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
                break;
            if ((watched[0].revents & POLLIN) != 0) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(FWake, &count, sizeof(count));
            }
            for (size_t i = 1; i < watched.size(); ++i) {
                // An error or hang-up counts as readable, so c-ares reads the socket and learns of
                // the failure.
                const auto readable = (watched[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0 ? watched[i].fd : ARES_SOCKET_BAD;
                const auto writable = (watched[i].revents & POLLOUT) != 0 ? watched[i].fd : ARES_SOCKET_BAD;
                if (readable != ARES_SOCKET_BAD || writable != ARES_SOCKET_BAD)
                    ares_process_fd(FChannel, readable, writable);
            }
            // Tries whose time has come are sent again or given up.
            ares_process_fd(FChannel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
            // New lookups start at the end of each turn, so the next turn's ares_getsock and
            // ares_timeout already include their sockets and deadlines.
            Start();
        }
    }

    ares_channel FChannel = nullptr;
    int FWake = -1;
    std::atomic<bool> FStopping{false};
    std::mutex FLock;
    std::vector<std::unique_ptr<TRequest>> FQueued;   // guarded by FLock
    std::thread FThread;
};

TNameLookup::TNameLookup(const std::string& AServers) : FChannel(std::make_unique<TChannel>(AServers)) {}

TNameLookup::~TNameLookup() = default;

void TNameLookup::Resolve(const std::string& AName, uint16_t APort, TFound AFound)
{
    FChannel->Resolve(AName, APort, std::move(AFound));
}

} // namespace Exporter
