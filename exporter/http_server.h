#pragma once

#include "exporter/host_port.h"
#include "exporter/http_types.h"

#include <cstdint>

struct mg_context;

namespace Exporter {

// The embedded web server (civetweb): every request goes to one handler on one of the
// server's threads. Listens from construction until destruction.
class THttpServer {
public:
    // Throws std::runtime_error (German) when the address cannot be listened on.
    THttpServer(const THostPort& AListen, int32_t AThreads, THttpHandler AHandler);
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

private:
    THttpHandler FHandler;
    mg_context* FContext = nullptr;
};

} // namespace Exporter
