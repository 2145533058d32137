#pragma once

#include "exporter/cancel_signal.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Exporter {

struct THttpRequest {
    std::string Method;
    std::string Path;                             // decoded, without the query
    std::map<std::string, std::string> Query;     // decoded
    // Set (German, one line) when the query cannot be trusted: a name given twice, a NUL byte
    // or a broken percent escape. Query then holds what was read before.
    std::string QueryError;
    std::string ScrapeTimeout;                    // X-Prometheus-Scrape-Timeout-Seconds, or empty
    // When the request arrived: budgets count from here, not from when it was taken up.
    std::chrono::steady_clock::time_point Arrived = std::chrono::steady_clock::now();
    // Set by the server once the client has gone; work for the answer may stop then.
    std::shared_ptr<TCancelSignal> ClientGone = std::make_shared<TCancelSignal>();
};

struct THttpResponse {
    int Status = 200;
    std::string ContentType;
    std::string Body;
};

// Sends the answer to a request. Called exactly once, at once or later, from any thread.
using THttpReply = std::function<void(THttpResponse AResponse)>;
// Takes a request, which lives for the call only; the answer goes through AReply, so that
// waiting for a device holds no thread of the server.
using THttpHandler = std::function<void(const THttpRequest& ARequest, THttpReply AReply)>;

} // namespace Exporter
