#pragma once

#include "exporter/fleet_poller.h"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/metric_family.h>
#include <prometheus/registry.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Exporter {

// How a request to /snmp ended.
// Abandoned: the client left before its answer.
enum class TScrapeResult : uint8_t { Ok, DeviceDown, Forbidden, BadRequest, Busy, Abandoned };

// The exporter's own figures for /metrics. Safe to use from every scrape thread.
class TExporterMetrics {
public:
    TExporterMetrics();

    void CountScrape(TScrapeResult AResult, double ASeconds);
    // Counts a scrape as talking to its device for a scope.
    class TInProgress {
    public:
        explicit TInProgress(TExporterMetrics& AMetrics) : FGauge(*AMetrics.FInProgress) { FGauge.Increment(); }
        ~TInProgress() { FGauge.Decrement(); }
        TInProgress(const TInProgress&) = delete;
        TInProgress& operator=(const TInProgress&) = delete;

    private:
        prometheus::Gauge& FGauge;
    };
    void CountDevice(uint64_t ARequests, bool ARefreshed);
    // A reload of the configuration (the first load counts as one).
    void CountReload(bool ASucceeded);
    // The exporter's families, the fleet poller's figures, then the process's.
    std::vector<prometheus::MetricFamily> Collect(const TFleetPoller::TCounts& AFleet);

private:
    prometheus::Registry FRegistry;
    std::array<prometheus::Counter*, 6> FScrapes{};   // by TScrapeResult
    prometheus::Histogram* FDuration = nullptr;
    prometheus::Counter* FRequests = nullptr;
    prometheus::Counter* FRefreshes = nullptr;
    prometheus::Gauge* FCachedDevices = nullptr;
    prometheus::Gauge* FInProgress = nullptr;
    prometheus::Gauge* FReloadSuccessful = nullptr;
    prometheus::Gauge* FReloadSuccessTime = nullptr;
};

} // namespace Exporter
