/*
 * Builds the exporter's self-monitoring figures in a private Prometheus registry and keeps raw
 * pointers to each series, so the service can update them per scrape, per device reading and per
 * reload without looking anything up. Collect first refreshes the cached-device gauge, then
 * gathers the registry and appends the fleet poller's counts and the process figures. The fleet
 * figures are never registered: they are rebuilt as single-sample families from the counts passed
 * to each Collect.
 */
#include "exporter/exporter_metrics.h"

#include "exporter/metric_sample.h"
#include "exporter/process_metrics.h"

namespace Exporter {

namespace {
// The order must match TScrapeResult, because CountScrape uses the enum's numeric value as the
// index: Busy (4) lands on "busy". A new result needs a name here and both arrays of 6 resized
// together.
constexpr std::array<const char*, 6> kResultNames = {"ok", "device_down", "forbidden", "bad_request", "busy",
                                                    "abandoned"};
} // namespace

TExporterMetrics::TExporterMetrics()
{
    // Each label value is added up front, so all six result series exist and show 0 before the
    // first scrape.
    auto& scrapes = prometheus::BuildCounter()
                        .Name("tarnwell_exporter_scrapes_total")
                        .Help("Anfragen an /snmp nach Ergebnis (ok, device_down, forbidden, bad_request, busy, abandoned: der Client "
                              "ging vor der Antwort)")
                        .Register(FRegistry);
    for (size_t i = 0; i < kResultNames.size(); ++i)
        FScrapes[i] = &scrapes.Add({{"result", kResultNames[i]}});
    // Bounds are in seconds, from 10 ms to 30 s; a longer scrape is counted only in the +Inf
    // bucket.
    FDuration = &prometheus::BuildHistogram()
                     .Name("tarnwell_exporter_scrape_duration_seconds")
                     .Help("Dauer der Anfragen an /snmp in Sekunden")
                     .Register(FRegistry)
                     .Add({}, prometheus::Histogram::BucketBoundaries{0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30});
    FRequests = &prometheus::BuildCounter()
                     .Name("tarnwell_exporter_snmp_requests_total")
                     .Help("Gesendete SNMP-Anfragen (PDUs), Wiederholungen eingeschlossen")
                     .Register(FRegistry)
                     .Add({});
    FRefreshes = &prometheus::BuildCounter()
                      .Name("tarnwell_exporter_cache_refreshes_total")
                      .Help("Neu gelesene beschreibende Spalten (Namen, Aliase, Geschwindigkeiten) eines Geräts")
                      .Register(FRegistry)
                      .Add({});
    FCachedDevices = &prometheus::BuildGauge()
                          .Name("tarnwell_exporter_cached_devices")
                          .Help("Geräte (Ziel und Zugang), deren Zustand zwischengespeichert ist")
                          .Register(FRegistry)
                          .Add({});
    FInProgress = &prometheus::BuildGauge()
                       .Name("tarnwell_exporter_scrapes_in_progress")
                       .Help("Abfragen, die gerade mit ihrem Gerät sprechen (höchstens max_concurrent_scrapes)")
                       .Register(FRegistry)
                       .Add({});
    // CountReload sets this to 1 or 0 on every load.
    FReloadSuccessful = &prometheus::BuildGauge()
                             .Name("tarnwell_exporter_config_last_reload_successful")
                             .Help("1, wenn die Konfiguration zuletzt fehlerfrei (neu) geladen wurde, sonst 0")
                             .Register(FRegistry)
                             .Add({});
    // Set only on success, so after a failed reload it still shows when the last good load
    // happened.
    FReloadSuccessTime = &prometheus::BuildGauge()
                              .Name("tarnwell_exporter_config_last_reload_success_timestamp_seconds")
                              .Help("Zeitpunkt des letzten erfolgreichen Ladens der Konfiguration (Unix-Zeit)")
                              .Register(FRegistry)
                              .Add({});
    // A constant gauge of 1 that carries the version as a label; no pointer is kept because it
    // never changes.
    prometheus::BuildGauge()
        .Name("tarnwell_exporter_build_info")
        .Help("Version des Exporters")
        .Register(FRegistry)
        .Add({{"version", TARNWELL_VERSION}})
        .Set(1);
}

void TExporterMetrics::CountScrape(TScrapeResult AResult, double ASeconds)
{
    // AResult must be one of the six enumerators; any other value would index past FScrapes.
    FScrapes[static_cast<size_t>(AResult)]->Increment();
    FDuration->Observe(ASeconds);
}

void TExporterMetrics::CountDevice(uint64_t ARequests, bool ARefreshed)
{
    // Prometheus counters hold doubles; Increment with an argument adds that amount, e.g. 37 PDUs
    // at once.
    FRequests->Increment(static_cast<double>(ARequests));
    if (ARefreshed)
        FRefreshes->Increment();
}

void TExporterMetrics::CountReload(bool ASucceeded)
{
    FReloadSuccessful->Set(ASucceeded ? 1 : 0);
    if (ASucceeded)
        FReloadSuccessTime->SetToCurrentTime();
}

// The cached-device gauge is set before the registry is gathered, so this snapshot already carries
// the current value.
std::vector<prometheus::MetricFamily> TExporterMetrics::Collect(const TFleetPoller::TCounts& AFleet)
{
    using prometheus::MetricType;
    FCachedDevices->Set(static_cast<double>(AFleet.CachedDevices));
    std::vector<prometheus::MetricFamily> families = FRegistry.Collect();
    families.push_back(SingleSampleFamily("tarnwell_exporter_snmp_conversations",
                                          "Abfragen, die gerade mit ihrem Gerät sprechen (Gespräche der Abfrage-Schleife)",
                                          MetricType::Gauge, static_cast<double>(AFleet.ActiveScrapes)));
    families.push_back(SingleSampleFamily("tarnwell_exporter_snmp_retries_total",
                                          "Nach einer Zeitüberschreitung erneut gesendete SNMP-Anfragen",
                                          MetricType::Counter, static_cast<double>(AFleet.Retries)));
    families.push_back(SingleSampleFamily("tarnwell_exporter_snmp_timeouts_total",
                                          "SNMP-Anfragen, die in keinem Versuch eine Antwort bekamen",
                                          MetricType::Counter, static_cast<double>(AFleet.Timeouts)));
    families.push_back(SingleSampleFamily("tarnwell_exporter_snmp_rejected_datagrams_total",
                                          "Datagramme von abgefragten Geräten, die keine Anfrage beantworteten "
                                          "(beschädigt, gefälscht oder verspätet)",
                                          MetricType::Counter, static_cast<double>(AFleet.Rejected)));
    for (prometheus::MetricFamily& family : ProcessMetricFamilies())
        families.push_back(std::move(family));
    return families;
}

} // namespace Exporter
