#pragma once

#include <functional>
#include <map>
#include <string>

namespace Exporter {

struct THttpRequest {
    std::string Method;
    std::string Path;                             // decoded, without the query
    std::map<std::string, std::string> Query;     // decoded; the first value of each name
    std::string ScrapeTimeout;                    // X-Prometheus-Scrape-Timeout-Seconds, or empty
};

struct THttpResponse {
    int Status = 200;
    std::string ContentType;
    std::string Body;
};

using THttpHandler = std::function<THttpResponse(const THttpRequest& ARequest)>;

} // namespace Exporter
