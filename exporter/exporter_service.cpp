#include "exporter/exporter_service.h"

#include "exporter/device_metrics.h"
#include "exporter/device_scrape.h"
#include "exporter/host_port.h"
#include "snmp/protocols.h"

#include <prometheus/text_serializer.h>

#include <algorithm>
#include <charconv>
#include <mutex>

namespace Exporter {

namespace {

constexpr const char* kPlainText = "text/plain; charset=utf-8";
constexpr const char* kMetricsText = "text/plain; version=0.0.4; charset=utf-8";
// A device's state outlives its cache time by this much, so that the client and its SNMPv3
// keys survive between scrapes even with a short cache time.
constexpr std::chrono::minutes kKeepBeyondCache{10};
constexpr double kMaxTimeoutSeconds = 300;
constexpr double kMaxMarginSeconds = 0.5;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point AStart)
{
    return std::chrono::duration<double>(Clock::now() - AStart).count();
}

THttpResponse Text(int AStatus, const std::string& ALine)
{
    return {AStatus, kPlainText, ALine + "\n"};
}

} // namespace

std::chrono::milliseconds ScrapeBudget(const std::string& ATimeoutHeader)
{
    double seconds = std::chrono::duration<double>(TExporterService::DefaultScrapeTimeout).count();
    double announced = 0;
    const auto [end, ec] = std::from_chars(ATimeoutHeader.data(), ATimeoutHeader.data() + ATimeoutHeader.size(), announced);
    if (!ATimeoutHeader.empty() && ec == std::errc() && end == ATimeoutHeader.data() + ATimeoutHeader.size() &&
        announced > 0)
        seconds = std::min(announced, kMaxTimeoutSeconds);
    const double margin = std::min(kMaxMarginSeconds, seconds / 10);
    return std::chrono::milliseconds(static_cast<int64_t>((seconds - margin) * 1000));
}

TExporterService::TExporterService(TExporterConfig AConfig, TLogger& ALog)
    : FConfig(std::move(AConfig)), FLog(ALog), FSlots(FConfig.MaxConcurrentScrapes)
{
}

void TExporterService::Handle(const THttpRequest& ARequest, const THttpReply& AReply)
{
    if (ARequest.Method != "GET")
        AReply(Text(405, "Nur GET wird unterstützt."));
    else if (ARequest.Path == "/snmp")
        AReply(DeviceMetrics(ARequest));
    else if (ARequest.Path == "/metrics")
        AReply(OwnMetrics());
    else if (ARequest.Path == "/")
        AReply(IndexPage());
    else
        AReply(Text(404, "Nicht gefunden: es gibt /, /snmp und /metrics."));
}

THttpResponse TExporterService::Refuse(TScrapeResult AResult, int AStatus, const std::string& AText,
                                       Clock::time_point AStarted)
{
    FMetrics.CountScrape(AResult, SecondsSince(AStarted));
    return Text(AStatus, AText);
}

THttpResponse TExporterService::DeviceMetrics(const THttpRequest& ARequest)
{
    const auto started = ARequest.Arrived;
    const auto deadline = started + ScrapeBudget(ARequest.ScrapeTimeout);
    const auto parameter = [&](const char* AName) {
        const auto found = ARequest.Query.find(AName);
        return found == ARequest.Query.end() ? std::string() : found->second;
    };
    const std::string targetText = parameter("target");
    const std::string authName = parameter("auth");
    if (targetText.empty())
        return Refuse(TScrapeResult::BadRequest, 400, "Parameter target fehlt.", started);
    if (authName.empty())
        return Refuse(TScrapeResult::BadRequest, 400, "Parameter auth fehlt.", started);
    const auto target = ParseHostPort(targetText, Snmp::DefaultPort);
    if (!target)
        return Refuse(TScrapeResult::BadRequest, 400,
                      "Ungültiges Ziel: erwartet HOST, HOST:PORT oder [IPv6-Adresse]:PORT.", started);
    const auto auth = FConfig.Auths.find(authName);
    if (auth == FConfig.Auths.end())
        return Refuse(TScrapeResult::BadRequest, 400,
                      "Unbekannter Zugang: auth muss ein Name aus auths der Konfiguration sein.", started);
    const auto address = FConfig.AllowedTargets.Admit(target->Host);
    if (!address) {
        FLog.LogLimited(TLogLevel::Warn, "Abgewiesen: Ziel ist nicht in allowed_targets freigegeben",
                        {{"target", HostPortText(*target)}, {"auth", authName}}, {"target"});
        return Refuse(TScrapeResult::Forbidden, 403, "Ziel ist nicht in allowed_targets freigegeben.", started);
    }

    Snmp::TSnmpSettings settings = auth->second.Settings;
    settings.Host = *address;
    settings.Port = target->Port;
    const std::string device = HostPortText({settings.Host, settings.Port});
    const auto entry = FCache.Entry(device + " " + authName,
                                    std::max<std::chrono::seconds>(auth->second.CacheTime, kKeepBeyondCache));
    std::unique_lock deviceLock(entry->Lock, std::defer_lock);
    if (!deviceLock.try_lock_until(deadline))
        return Refuse(TScrapeResult::Busy, 503, "Die vorige Abfrage dieses Geräts läuft noch.", started);
    if (!FSlots.Acquire(deadline))
        return Refuse(TScrapeResult::Busy, 503, "Zu viele gleichzeitige Abfragen (max_concurrent_scrapes).", started);
    TDeviceReading reading;
    {
        const TScrapeSlots::TGuard slot(FSlots);
        const TExporterMetrics::TInProgress counted(FMetrics);
        reading = ScrapeDevice(entry->State, settings, auth->second.CacheTime, deadline);
    }
    deviceLock.unlock();

    if (!reading.Up)
        FLog.LogLimited(TLogLevel::Warn, "Gerät antwortet nicht",
                        {{"target", device}, {"auth", authName}, {"reason", reading.Error}}, {"target", "auth"});
    const double seconds = SecondsSince(started);
    FMetrics.CountDevice(reading.Requests, reading.Refreshed);
    FMetrics.CountScrape(reading.Up ? TScrapeResult::Ok : TScrapeResult::DeviceDown, seconds);
    return {200, kMetricsText, prometheus::TextSerializer().Serialize(DeviceMetricFamilies(reading, seconds))};
}

THttpResponse TExporterService::OwnMetrics()
{
    return {200, kMetricsText, prometheus::TextSerializer().Serialize(FMetrics.Collect(FCache.Size()))};
}

THttpResponse TExporterService::IndexPage()
{
    return {200, "text/html; charset=utf-8",
            "<!DOCTYPE html>\n<html lang=\"de\">\n<head><meta charset=\"utf-8\"><title>Tarnwell-Exporter</title></head>\n"
            "<body>\n<h1>Tarnwell-Exporter</h1>\n<p>Version " TARNWELL_VERSION "</p>\n<ul>\n"
            "<li><a href=\"/metrics\">/metrics</a>: Metriken des Exporters selbst</li>\n"
            "<li>/snmp?target=HOST[:PORT]&amp;auth=NAME: Metriken eines Geräts</li>\n</ul>\n"
            "<form action=\"/snmp\" method=\"get\">\n"
            "<label>target <input name=\"target\" placeholder=\"10.20.0.1\"></label>\n"
            "<label>auth <input name=\"auth\"></label>\n<button>Abfragen</button>\n</form>\n"
            "</body>\n</html>\n"};
}

} // namespace Exporter
