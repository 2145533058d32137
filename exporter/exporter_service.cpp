#include "exporter/exporter_service.h"

#include "exporter/device_metrics.h"
#include "exporter/host_port.h"
#include "snmp/protocols.h"

#include <prometheus/text_serializer.h>

#include <algorithm>
#include <charconv>
#include <memory>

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

TExporterService::TExporterService(TExporterConfig AConfig, TLogger& ALog, TConfigLoader ALoader)
    : FLog(ALog), FLoader(std::move(ALoader)), FFleet(AConfig.MaxConcurrentScrapes)
{
    Apply(std::move(AConfig));
    FMetrics.CountReload(true);
}

std::shared_ptr<const TExporterService::TInForce> TExporterService::InForce() const
{
    const std::lock_guard guard(FConfigLock);
    return FInForce;
}

void TExporterService::Apply(TExporterConfig AConfig)
{
    auto inForce = std::make_shared<TInForce>();
    const std::lock_guard guard(FConfigLock);
    for (const auto& [name, auth] : AConfig.Auths) {
        const bool unchanged = FInForce && FInForce->Config.Auths.count(name) != 0 &&
                               FInForce->Config.Auths.at(name) == auth;
        inForce->Generations[name] = unchanged ? FInForce->Generations.at(name) : ++FLastGeneration;
    }
    FFleet.SetMaxConcurrent(AConfig.MaxConcurrentScrapes);
    inForce->Config = std::move(AConfig);
    FInForce = std::move(inForce);
}

bool TExporterService::Reload()
{
    const std::lock_guard guard(FReloadLock);
    try {
        TExporterConfig config = FLoader();
        for (const std::string& warning : config.Warnings)
            FLog.Log(TLogLevel::Warn, warning);
        Apply(std::move(config));
        FMetrics.CountReload(true);
        FLog.Log(TLogLevel::Info, "Konfiguration neu geladen");
        return true;
    } catch (const std::exception& e) {
        FMetrics.CountReload(false);
        FLog.Log(TLogLevel::Error, "Konfiguration nicht neu geladen, die bisherige gilt weiter", {{"reason", e.what()}});
        return false;
    }
}

void TExporterService::Shutdown(std::chrono::milliseconds AGrace)
{
    FStopping = true;
    FFleet.Stop(AGrace);
}

THttpResponse TExporterService::ReloadAnswer()
{
    if (!FLoader)
        return Text(500, "Diese Instanz kann ihre Konfiguration nicht neu laden.");
    return Reload() ? Text(200, "Konfiguration neu geladen.")
                    : Text(500, "Konfiguration nicht neu geladen, die bisherige gilt weiter (Grund im Log).");
}

void TExporterService::Handle(const THttpRequest& ARequest, const THttpReply& AReply)
{
    if (ARequest.Path == "/-/reload")
        AReply(ARequest.Method == "POST" ? ReloadAnswer() : Text(405, "Neu laden nur mit POST."));
    else if (ARequest.Method != "GET")
        AReply(Text(405, "Nur GET wird unterstützt."));
    else if (ARequest.Path == "/snmp")
        ARequest.QueryError.empty() ? DeviceMetrics(ARequest, AReply)
                                    : AReply(Refuse(TScrapeResult::BadRequest, 400, ARequest.QueryError, ARequest.Arrived));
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

void TExporterService::DeviceMetrics(const THttpRequest& ARequest, const THttpReply& AReply)
{
    const auto started = ARequest.Arrived;
    const auto deadline = started + ScrapeBudget(ARequest.ScrapeTimeout);
    const auto parameter = [&](const char* AName) {
        const auto found = ARequest.Query.find(AName);
        return found == ARequest.Query.end() ? std::string() : found->second;
    };
    const auto refuse = [&](TScrapeResult AResult, int AStatus, const std::string& AText) {
        AReply(Refuse(AResult, AStatus, AText, started));
    };
    if (FStopping.load())
        return refuse(TScrapeResult::Busy, 503, "Der Exporter wird beendet.");
    const std::shared_ptr<const TInForce> inForce = InForce();
    const TExporterConfig& config = inForce->Config;
    const std::string targetText = parameter("target");
    const std::string authName = parameter("auth");
    const std::string profileName = ARequest.Query.count("profile") != 0 ? parameter("profile") : "default";
    if (targetText.empty())
        return refuse(TScrapeResult::BadRequest, 400, "Parameter target fehlt.");
    if (authName.empty())
        return refuse(TScrapeResult::BadRequest, 400, "Parameter auth fehlt.");
    const auto target = ParseHostPort(targetText, Snmp::DefaultPort);
    if (!target)
        return refuse(TScrapeResult::BadRequest, 400,
                      "Ungültiges Ziel: erwartet HOST, HOST:PORT oder [IPv6-Adresse]:PORT.");
    const auto auth = config.Auths.find(authName);
    if (auth == config.Auths.end())
        return refuse(TScrapeResult::BadRequest, 400,
                      "Unbekannter Zugang: auth muss ein Name aus auths der Konfiguration sein.");
    const auto profile = config.Profiles.find(profileName);
    if (profile == config.Profiles.end())
        return refuse(TScrapeResult::BadRequest, 400,
                      "Unbekanntes Profil: profile muss ein Name aus profiles der Konfiguration sein.");
    const auto address = config.AllowedTargets.Admit(target->Host);
    if (!address) {
        FLog.LogLimited(TLogLevel::Warn, "Abgewiesen: Ziel ist nicht in allowed_targets freigegeben",
                        {{"target", HostPortText(*target)}, {"auth", authName}}, {"target"});
        return refuse(TScrapeResult::Forbidden, 403, "Ziel ist nicht in allowed_targets freigegeben.");
    }

    TScrapeOrder order;
    order.Spec.Settings = auth->second.Settings;
    order.Spec.Settings.Host = *address;
    order.Spec.Settings.Port = target->Port;
    order.Spec.CacheTime = auth->second.CacheTime;
    order.Spec.Columns = CycleColumnsOf(profile->second.Columns);
    if (const TInterfaceFilter& filter = profile->second.Interfaces; !filter.Empty())
        order.Spec.Admits = [inForce, &filter](const TInterfaceInfo& AInterface) { return filter.Admits(AInterface); };
    order.Spec.AllowNonIncreasingOids = auth->second.AllowNonIncreasingOids;
    order.Spec.Deadline = deadline;
    const std::string device = HostPortText({*address, target->Port});
    order.Key = device + " " + authName + " " + std::to_string(inForce->Generations.at(authName));
    order.KeepFor = std::max<std::chrono::seconds>(auth->second.CacheTime, kKeepBeyondCache);
    order.Cancelled = ARequest.ClientGone;
    std::string unresolved;
    const auto endpoint = ResolveEndpoint(*address, target->Port, unresolved);
    const auto inProgress = std::make_shared<TExporterMetrics::TInProgress>(FMetrics);
    const auto finish = [this, AReply, device, authName, started, inProgress](TScrapeOutcome AOutcome) {
        const TDeviceReading& reading = AOutcome.Reading;
        if (AOutcome.Busy)
            return AReply(Refuse(TScrapeResult::Busy, 503, reading.Error, started));
        if (!reading.Up)
            FLog.LogLimited(TLogLevel::Warn, "Gerät antwortet nicht",
                            {{"target", device}, {"auth", authName}, {"reason", reading.Error}}, {"target", "auth"});
        const double seconds = SecondsSince(started);
        FMetrics.CountDevice(reading.Requests, reading.Refreshed);
        FMetrics.CountScrape(reading.Up ? TScrapeResult::Ok : TScrapeResult::DeviceDown, seconds);
        AReply({200, kMetricsText, prometheus::TextSerializer().Serialize(DeviceMetricFamilies(reading, seconds))});
    };
    if (!endpoint) {
        TScrapeOutcome down;
        down.Reading.Error = unresolved;
        return finish(std::move(down));
    }
    order.Endpoint = *endpoint;
    FFleet.Submit(std::move(order), finish);
}

THttpResponse TExporterService::OwnMetrics()
{
    return {200, kMetricsText, prometheus::TextSerializer().Serialize(FMetrics.Collect(FFleet.Counts()))};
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
