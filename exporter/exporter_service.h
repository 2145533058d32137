#pragma once

#include "exporter/exporter_config.h"
#include "exporter/exporter_metrics.h"
#include "exporter/fleet_poller.h"
#include "exporter/http_types.h"

#include <chrono>
#include <functional>
#include <string>

namespace Exporter {

// Writes one line to the log; called from the web server's threads and the fleet poller's.
using TLogSink = std::function<void(const std::string& ALine)>;

// The exporter's endpoints, independent of the web server:
//   /snmp?target=HOST[:PORT]&auth=NAME   the device's metrics
//   /metrics                              the exporter's own metrics
//   /                                     a page with the version and links
class TExporterService {
public:
    TExporterService(TExporterConfig AConfig, TLogSink ALog);

    void Handle(const THttpRequest& ARequest, const THttpReply& AReply);

    // Without the header Prometheus sends, a scrape may take this long.
    static constexpr std::chrono::seconds DefaultScrapeTimeout{10};

private:
    // Answers at once when the request cannot be taken; otherwise when the fleet poller has
    // read the device.
    void DeviceMetrics(const THttpRequest& ARequest, const THttpReply& AReply);
    THttpResponse OwnMetrics();
    static THttpResponse IndexPage();
    THttpResponse Refuse(TScrapeResult AResult, int AStatus, const std::string& AText,
                         std::chrono::steady_clock::time_point AStarted);

    const TExporterConfig FConfig;
    const TLogSink FLog;
    TExporterMetrics FMetrics;
    TFleetPoller FFleet;   // last: its thread ends before what its callbacks use
};

// The time a scrape may take: the time-out Prometheus announced (seconds as text, or empty),
// less a margin for sending the answer.
std::chrono::milliseconds ScrapeBudget(const std::string& ATimeoutHeader);

} // namespace Exporter
