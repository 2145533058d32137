/*
 * Serves the HTTP endpoints: one device's metrics on /snmp, the exporter's own on /metrics, a
 * reload on /-/reload and an index page on /. The configuration in force is a shared snapshot
 * swapped under FConfigLock; each scrape holds its snapshot for its whole life, so the auth and
 * profile iterators it keeps stay valid across a reload. A scrape passes from Handle to
 * DeviceMetrics, which checks the parameters, then to Dispatch, which checks allowed_targets and
 * may start a name lookup guarded by a deadline timer, then to Submit for the fleet poller.
 * Answer, run on the answer threads, replies once through TAnswerOnce and counts the result. Auths
 * carry a generation number that changes with their settings, so device state cached under old
 * settings is not reused.
 */
#include "exporter/exporter_service.h"

#include "exporter/device_metrics.h"
#include "snmp/address.h"
#include "snmp/protocols.h"

#include <prometheus/text_serializer.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace Exporter {

namespace {

constexpr const char* kPlainText = "text/plain; charset=utf-8";
// The content type of the Prometheus text exposition format.
constexpr const char* kMetricsText = "text/plain; version=0.0.4; charset=utf-8";
// A device's state outlives its cache time by this much, so that the client and its SNMPv3
// keys survive between scrapes even with a short cache time.
constexpr std::chrono::minutes kKeepBeyondCache{10};
// Caps for a client's announced timeout and for the reply margin kept out of it.
constexpr double kMaxTimeoutSeconds = 300;
constexpr double kMaxMarginSeconds = 0.5;
// Threads that write the answers of scrapes and their log lines.
constexpr int32_t kAnswerThreads = 2;

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so wall-clock jumps cannot distort durations.
double SecondsSince(Clock::time_point AStart)
{
    return std::chrono::duration<double>(Clock::now() - AStart).count();
}

THttpResponse Text(int AStatus, const std::string& ALine)
{
    return {AStatus, kPlainText, ALine + "\n"};
}

} // namespace

// Header "10" gives 10 s, a margin of min(0.5, 1) = 0.5 s and 9500 ms. Header "2" gives a margin
// of 0.2 s and 1800 ms. "600" is clipped to 300 s, giving 299500 ms. An empty, non-numeric, zero
// or negative header, or one with trailing characters, falls back to DefaultScrapeTimeout.
std::chrono::milliseconds ScrapeBudget(const std::string& ATimeoutHeader)
{
    double seconds = std::chrono::duration<double>(TExporterService::DefaultScrapeTimeout).count();
    double announced = 0;
    const auto [end, ec] = std::from_chars(ATimeoutHeader.data(), ATimeoutHeader.data() + ATimeoutHeader.size(), announced);
    if (!ATimeoutHeader.empty() && ec == std::errc() && end == ATimeoutHeader.data() + ATimeoutHeader.size() &&
        announced > 0)
        seconds = std::min(announced, kMaxTimeoutSeconds);
    // The margin leaves time to send the answer before the client stops waiting.
    const double margin = std::min(kMaxMarginSeconds, seconds / 10);
    return std::chrono::milliseconds(static_cast<int64_t>((seconds - margin) * 1000));
}

// The first configuration goes through Apply like a reload and is counted as a successful one.
TExporterService::TExporterService(TExporterConfig AConfig, TLogger& ALog, TConfigLoader ALoader)
    : FLog(ALog), FLoader(std::move(ALoader)), FAnswers(kAnswerThreads), FFleet(AConfig.MaxConcurrentScrapes)
{
    Apply(std::move(AConfig));
    FMetrics.CountReload(true);
}

// Hands out a copy of the pointer; the caller keeps that snapshot alive even if a reload replaces
// it.
std::shared_ptr<const TExporterService::TInForce> TExporterService::InForce() const
{
    const std::lock_guard guard(FConfigLock);
    return FInForce;
}

// An auth keeps its generation only when a same-named auth with equal settings was in force. With
// a at 1 and b at 2, a reload that changes b gives b 3 and a keeps 1. An auth that is removed and
// later added again gets a new number. The swap into FInForce is the last step, so until then
// scrapes see the old snapshot.
void TExporterService::Apply(TExporterConfig AConfig)
{
    auto inForce = std::make_shared<TInForce>();
    const std::lock_guard guard(FConfigLock);
    for (const auto& [name, auth] : AConfig.Auths) {
        const bool unchanged = FInForce && FInForce->Config.Auths.count(name) != 0 &&
                               FInForce->Config.Auths.at(name) == auth;
        inForce->Generations[name] = unchanged ? FInForce->Generations.at(name) : ++FLastGeneration;
        inForce->Settings[name] = std::make_shared<const Snmp::TSnmpSettings>(auth.Settings);
    }
    FFleet.SetMaxConcurrent(AConfig.MaxConcurrentScrapes);
    inForce->Config = std::move(AConfig);
    FInForce = std::move(inForce);
}

// FReloadLock lets only one reload run at a time. If the loader throws, Apply is never reached and
// the previous snapshot stays in force.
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

// FStopping is set first so new /snmp requests get 503. The fleet then finishes or stops within
// the grace period, and the answer threads are drained last, so answers already queued are still
// written.
void TExporterService::Shutdown(std::chrono::milliseconds AGrace)
{
    FStopping = true;
    FFleet.Stop(AGrace);
    FAnswers.Drain();
}

THttpResponse TExporterService::ReloadAnswer()
{
    // Without a loader, a reload cannot happen at all.
    if (!FLoader)
        return Text(500, "Diese Instanz kann ihre Konfiguration nicht neu laden.");
    return Reload() ? Text(200, "Konfiguration neu geladen.")
                    : Text(500, "Konfiguration nicht neu geladen, die bisherige gilt weiter (Grund im Log).");
}

// /-/reload is checked before the method, so any method other than POST gets its own 405 text.
// Every other path accepts only GET. A query error is refused only on /snmp, where it counts as a
// bad_request scrape.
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

// Every refused scrape is still counted, with its time since arrival.
THttpResponse TExporterService::Refuse(TScrapeResult AResult, int AStatus, const std::string& AText,
                                       Clock::time_point AStarted)
{
    FMetrics.CountScrape(AResult, SecondsSince(AStarted));
    return Text(AStatus, AText);
}

// A missing profile parameter means "default", but "profile=" with an empty value looks up the
// empty name and is refused unless such a profile exists.
void TExporterService::DeviceMetrics(const THttpRequest& ARequest, const THttpReply& AReply)
{
    const auto started = ARequest.Arrived;
    const auto parameter = [&](const char* AName) {
        const auto found = ARequest.Query.find(AName);
        return found == ARequest.Query.end() ? std::string() : found->second;
    };
    const auto refuse = [&](TScrapeResult AResult, int AStatus, const std::string& AText) {
        AReply(Refuse(AResult, AStatus, AText, started));
    };
    if (FStopping.load())
        return refuse(TScrapeResult::Busy, 503, "Der Exporter wird beendet.");
    TScrapeRequest request;
    // Taken once: the Auth and Profile iterators below point into this snapshot, which the request
    // keeps alive.
    request.InForce = InForce();
    const TExporterConfig& config = request.InForce->Config;
    const std::string targetText = parameter("target");
    request.AuthName = parameter("auth");
    const std::string profileName = ARequest.Query.count("profile") != 0 ? parameter("profile") : "default";
    if (targetText.empty())
        return refuse(TScrapeResult::BadRequest, 400, "Parameter target fehlt.");
    if (request.AuthName.empty())
        return refuse(TScrapeResult::BadRequest, 400, "Parameter auth fehlt.");
    const auto target = Snmp::ParseHostPort(targetText, Snmp::DefaultPort);
    if (!target)
        return refuse(TScrapeResult::BadRequest, 400,
                      "Ungültiges Ziel: erwartet HOST, HOST:PORT oder [IPv6-Adresse]:PORT.");
    request.Auth = config.Auths.find(request.AuthName);
    if (request.Auth == config.Auths.end())
        return refuse(TScrapeResult::BadRequest, 400,
                      "Unbekannter Zugang: auth muss ein Name aus auths der Konfiguration sein.");
    request.Profile = config.Profiles.find(profileName);
    if (request.Profile == config.Profiles.end())
        return refuse(TScrapeResult::BadRequest, 400,
                      "Unbekanntes Profil: profile muss ein Name aus profiles der Konfiguration sein.");
    request.Target = *target;
    request.Started = started;
    // The budget counts from arrival, so time spent before this point is included.
    request.Deadline = started + ScrapeBudget(ARequest.ScrapeTimeout);
    request.Cancelled = ARequest.ClientGone;
    // Shared, because the lookup timer, the lookup callback and the fleet callback may each try to
    // answer; only the first reply goes out.
    request.Answer = std::make_shared<TAnswerOnce>(AReply);
    Dispatch(std::move(request));
}

void TExporterService::Dispatch(TScrapeRequest ARequest)
{
    // Neither an admitted host nor a possible lookup means the target can never be allowed.
    const TAllowedTargets::TAsWritten written = ARequest.InForce->Config.AllowedTargets.AdmitAsWritten(ARequest.Target.Host);
    if (!written.Host && !written.NeedsLookup)
        return Forbidden(ARequest);
    // An address literal is resolved at once, without the lookup service; if that fails, it takes
    // the lookup path below.
    if (written.Host && Snmp::IsAddressLiteral(*written.Host)) {
        std::string unresolved;
        if (const auto endpoint = Snmp::ResolveEndpoint(*written.Host, ARequest.Target.Port, unresolved))
            return Submit(std::move(ARequest), *written.Host, *endpoint);
    }
    // Should the lookup outlast the budget, the client hears at the budget's end that the
    // device is down; once it is back, the scrape's own budget holds.
    const uint64_t late = FFleet.At(ARequest.Deadline, [this, ARequest] {
        // The timer answers as if the device were down, with the reason as its error.
        TScrapeOutcome outcome;
        outcome.Reading.Error = "Name " + ARequest.Target.Host + " nicht rechtzeitig aufgelöst (Namensdienst antwortet nicht)";
        AnswerLater(ARequest, Snmp::HostPortText(ARequest.Target), std::move(outcome));
    });
    FLookups.Resolve(ARequest.Target.Host, ARequest.Target.Port,
                     [this, ARequest, late, listed = written.Host](std::vector<Snmp::TEndpoint> AEndpoints,
                                                                   const std::string& AError) {
                         // Cancels the timer; if it already fired, the request is answered and the
                         // lookup result is ignored.
                         FFleet.Drop(late);
                         if (!ARequest.Answer->Answered())
                             DispatchFound(ARequest, listed, AEndpoints, AError);
                     });
}

void TExporterService::DispatchFound(const TScrapeRequest& ARequest, const std::optional<std::string>& AListed,
                                     const std::vector<Snmp::TEndpoint>& AEndpoints, const std::string& AUnresolved)
{
    // A listed name goes where the engine goes, to its first address; any other name to the
    // first address that a range admits, which is then what the device is called.
    std::optional<Snmp::TEndpoint> endpoint;
    if (!AListed)
        endpoint = ARequest.InForce->Config.AllowedTargets.AdmitAddresses(AEndpoints);
    else if (!AEndpoints.empty())
        endpoint = AEndpoints.front();
    if (endpoint)
        return Submit(ARequest, AListed ? *AListed : Snmp::AddressText(*endpoint), *endpoint);
    // An unlisted name that resolved but has no admitted address is forbidden. One that failed to
    // resolve is reported as down instead.
    if (!AListed && AUnresolved.empty())
        return Forbidden(ARequest);
    // A name that does not resolve is a device that cannot be reached.
    TScrapeOutcome down;
    down.Reading.Error = AUnresolved;
    // The device is named by its listed name, or else by the host as requested.
    Answer(ARequest, Snmp::HostPortText({AListed.value_or(ARequest.Target.Host), ARequest.Target.Port}), std::move(down));
}

// Logs the refusal, then answers 403 and counts it as forbidden.
void TExporterService::Forbidden(const TScrapeRequest& ARequest)
{
    FLog.LogLimited(TLogLevel::Warn, "Abgewiesen: Ziel ist nicht in allowed_targets freigegeben",
                    {{"target", Snmp::HostPortText(ARequest.Target)}, {"auth", ARequest.AuthName}}, {"target"});
    (*ARequest.Answer)(
        Refuse(TScrapeResult::Forbidden, 403, "Ziel ist nicht in allowed_targets freigegeben.", ARequest.Started));
}

void TExporterService::Submit(TScrapeRequest ARequest, const std::string& AHost, const Snmp::TEndpoint& AEndpoint)
{
    // The device text keeps the name, not the address, so the state key and log lines follow the
    // name.
    const std::string device = Snmp::HostPortText({AHost, ARequest.Target.Port});
    const TAuth& auth = ARequest.Auth->second;
    TScrapeOrder order;
    order.Endpoint = AEndpoint;
    order.Scrape.Settings = ARequest.InForce->Settings.at(ARequest.AuthName);
    order.Scrape.Device = {AHost, ARequest.Target.Port};
    order.Scrape.CacheTime = auth.CacheTime;
    order.Scrape.Columns = CycleColumnsOf(ARequest.Profile->second.Columns);
    if (const TInterfaceFilter& filter = ARequest.Profile->second.Interfaces; !filter.Empty())
        order.Scrape.Admits = [inForce = ARequest.InForce, &filter](const TInterfaceInfo& AInterface) {
            return filter.Admits(AInterface);
        };
    order.Scrape.AllowNonIncreasingOids = auth.AllowNonIncreasingOids;
    order.Scrape.Deadline = ARequest.Deadline;
    // The generation in the key gives an auth with changed settings a fresh device state instead
    // of the old client and keys.
    order.Key = device + " " + ARequest.AuthName + " " + std::to_string(ARequest.InForce->Generations.at(ARequest.AuthName));
    // A cache time of 300 s keeps the state for 600 s; one of 3600 s keeps it for 3600 s.
    order.KeepFor = std::max<std::chrono::seconds>(auth.CacheTime, kKeepBeyondCache);
    order.Cancelled = ARequest.Cancelled;
    // Counts the scrape as in progress from now until the last copy of this pointer goes, which
    // happens in AnswerLater.
    const auto inProgress = std::make_shared<TExporterMetrics::TInProgress>(FMetrics);
    FFleet.Submit(std::move(order), [this, request = std::move(ARequest), device, inProgress](TScrapeOutcome AOutcome) {
        AnswerLater(request, device, std::move(AOutcome), inProgress);
    });
}

// Moves the answer off the poller's thread onto the answer threads.
void TExporterService::AnswerLater(TScrapeRequest ARequest, std::string ADevice, TScrapeOutcome AOutcome,
                                   std::shared_ptr<const void> AHeld)
{
    FAnswers.Post([this, request = std::move(ARequest), device = std::move(ADevice), outcome = std::move(AOutcome),
                   held = std::move(AHeld)]() mutable {
        // Let go before the answer: a client that has it and asks /metrics at once must not find
        // its scrape still in progress.
        held.reset();
        Answer(request, device, std::move(outcome));
    });
}

void TExporterService::Answer(const TScrapeRequest& ARequest, const std::string& ADevice, TScrapeOutcome AOutcome)
{
    // A late outcome after the timer has already answered is dropped here.
    if (ARequest.Answer->Answered())
        return;
    const TDeviceReading& reading = AOutcome.Reading;
    // A client that has left is counted as abandoned, even if the reading finished.
    if (ARequest.Cancelled != nullptr && ARequest.Cancelled->Cancelled()) {
        // Nobody waits for the answer: no fault of the device, whatever came of it.
        FLog.LogLimited(TLogLevel::Debug, "Abfrage abgebrochen: der Client hat die Verbindung beendet",
                        {{"target", ADevice}, {"auth", ARequest.AuthName}}, {"target", "auth"});
        return (*ARequest.Answer)(Refuse(TScrapeResult::Abandoned, 503, "Abfrage abgebrochen.", ARequest.Started));
    }
    // Busy is answered with 503, using the reading's error text as the body.
    if (AOutcome.Busy)
        return (*ARequest.Answer)(Refuse(TScrapeResult::Busy, 503, reading.Error, ARequest.Started));
    // A device that is down is only logged here; it still gets a 200 answer with its metrics and
    // is counted as device_down.
    if (!reading.Up)
        FLog.LogLimited(TLogLevel::Warn, "Gerät antwortet nicht",
                        {{"target", ADevice}, {"auth", ARequest.AuthName}, {"reason", reading.Error}},
                        {"target", "auth"});
    for (const auto& column : reading.MissingColumns) {
        FLog.LogLimited(TLogLevel::Debug,
                        column.Replaced ? "64-Bit-Spalte fehlt, die 32-Bit-Spalte ersetzt sie" : "Spalte fehlt, Interfaces ohne diese Reihe",
                        {{"target", ADevice}, {"auth", ARequest.AuthName}, {"column", column.Oid},
                         {"interfaces", std::to_string(column.Targets)}},
                        {"target", "auth", "column"});
    }
    // The same duration is counted and written into the answer text.
    const double seconds = SecondsSince(ARequest.Started);
    FMetrics.CountDevice(reading.Requests, reading.Refreshed);
    FMetrics.CountScrape(reading.Up ? TScrapeResult::Ok : TScrapeResult::DeviceDown, seconds);
    (*ARequest.Answer)({200, kMetricsText, DeviceMetricsText(reading, seconds)});
}

THttpResponse TExporterService::OwnMetrics()
{
    // The figures are gathered fresh on every request.
    return {200, kMetricsText, prometheus::TextSerializer().Serialize(FMetrics.Collect(FFleet.Counts()))};
}

THttpResponse TExporterService::IndexPage()
{
    // A fixed page; the version is compiled in.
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
