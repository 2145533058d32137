#pragma once

#include "snmp/address.h"
#include "exporter/http_types.h"
#include "exporter/web_config.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace Exporter {

class TWorkQueue;
struct THttpServerState;

// How many connections the server holds. Every scrape waiting for its device holds one, so
// twice max_concurrent_scrapes and some, as far as the descriptors reach (a quarter of them
// stays for the rest of the program); one address may take them all but the last eighth
// (Reserve), which is kept for addresses that hold few connections, so that clients holding
// many, from however many addresses, cannot lock out Prometheus or /metrics. A scrape beyond
// max_concurrent_scrapes thus reaches the exporter and is answered 503, not refused.
struct THttpLimits {
    unsigned Connections = 0;
    unsigned Reserve = 0;
    // A connection waits at most this long for a request's line and headers, however slowly
    // they come: from its opening, or from the end of its previous request. An answer that
    // the client does not take for as long is given up.
    std::chrono::seconds RequestTime{30};
    // An address holding fewer than this may take the reserve.
    static constexpr unsigned Few = 16;
};
THttpLimits HttpLimits(int32_t AMaxConcurrentScrapes, uint64_t ADescriptors);

// The embedded web server: HTTP/1.1 with kept-open connections, TLS (GnuTLS) and basic
// authentication as the web configuration says. One thread waits on every connection (epoll,
// edge-triggered) and hands each request to the handler, which answers at once or later from
// any thread. A connection waiting for its answer holds its socket and its request, nothing
// more; a client that leaves meanwhile is noticed from its connection's events (ClientGone).
// Listens from construction until destruction.
class THttpServer {
public:
    // Throws std::runtime_error (German) when the address cannot be listened on.
    THttpServer(const Snmp::THostPort& AListen, const TWebConfig& AWebConfig, const THttpLimits& ALimits,
                THttpHandler AHandler);
    ~THttpServer();
    // Answers the requests still waiting for one with 503, then waits until every answer has
    // gone out, at most ATimeout.
    void Drain(std::chrono::milliseconds ATimeout) const;
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

private:
    std::shared_ptr<THttpServerState> FState;    // shared with answers still under way
    std::unique_ptr<TWorkQueue> FPasswordChecks;
    std::thread FThread;
};

} // namespace Exporter
