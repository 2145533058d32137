#pragma once

#include "snmp/address.h"
#include "exporter/http_types.h"
#include "exporter/web_config.h"

#include <chrono>
#include <memory>
#include <thread>

struct MHD_Daemon;

namespace Exporter {

class TWorkQueue;
struct THttpServerState;

// The embedded web server (GNU libmicrohttpd). One thread waits on every connection (epoll)
// and hands each request to the handler, which answers at once or later from any thread; a
// connection waiting for its answer is set aside meanwhile, and a client that leaves before
// the answer is noticed (ClientGone). TLS and basic authentication as the web configuration
// says. Listens from construction until destruction.
class THttpServer {
public:
    // Throws std::runtime_error (German) when the address cannot be listened on.
    THttpServer(const Snmp::THostPort& AListen, const TWebConfig& AWebConfig, THttpHandler AHandler);
    ~THttpServer();
    // Answers the requests still waiting for one with 503, then waits until every answer has
    // gone out, at most ATimeout.
    void Drain(std::chrono::milliseconds ATimeout) const;
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

private:
    std::shared_ptr<THttpServerState> FState;    // shared with answers still under way
    std::unique_ptr<TWorkQueue> FPasswordChecks;
    MHD_Daemon* FDaemon = nullptr;
    std::thread FWatcher;
};

} // namespace Exporter
