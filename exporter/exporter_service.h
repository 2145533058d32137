#pragma once

#include "exporter/device_cache.h"
#include "exporter/exporter_config.h"
#include "exporter/exporter_metrics.h"
#include "exporter/http_types.h"
#include "exporter/log.h"
#include "exporter/scrape_slots.h"

#include <chrono>
#include <string>

namespace Exporter {

// The exporter's endpoints, independent of the web server:
//   /snmp?target=HOST[:PORT]&auth=NAME   the device's metrics
//   /metrics                              the exporter's own metrics
//   /                                     a page with the version and links
class TExporterService {
public:
    // ALog must outlive the service.
    TExporterService(TExporterConfig AConfig, TLogger& ALog);

    void Handle(const THttpRequest& ARequest, const THttpReply& AReply);

    // Without the header Prometheus sends, a scrape may take this long.
    static constexpr std::chrono::seconds DefaultScrapeTimeout{10};

private:
    THttpResponse DeviceMetrics(const THttpRequest& ARequest);
    THttpResponse OwnMetrics();
    static THttpResponse IndexPage();
    THttpResponse Refuse(TScrapeResult AResult, int AStatus, const std::string& AText,
                         std::chrono::steady_clock::time_point AStarted);

    const TExporterConfig FConfig;
    TLogger& FLog;
    TDeviceCache FCache;
    TScrapeSlots FSlots;
    TExporterMetrics FMetrics;
};

// The time a scrape may take: the time-out Prometheus announced (seconds as text, or empty),
// less a margin for sending the answer.
std::chrono::milliseconds ScrapeBudget(const std::string& ATimeoutHeader);

} // namespace Exporter
