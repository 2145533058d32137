#pragma once

#include "exporter/exporter_config.h"
#include "exporter/exporter_metrics.h"
#include "exporter/fleet_poller.h"
#include "exporter/http_types.h"
#include "snmp/address.h"
#include "exporter/log.h"
#include "exporter/name_lookup.h"
#include "exporter/work_queue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Exporter {

// Reads the configuration file again.
using TConfigLoader = std::function<TExporterConfig()>;

// The exporter's endpoints, independent of the web server:
//   /snmp?target=HOST[:PORT]&auth=NAME[&profile=NAME]   the device's metrics
//   /metrics                                             the exporter's own metrics
//   POST /-/reload                                       reads the configuration again
//   /                                                    a page with the version and links
class TExporterService {
public:
    // ALog must outlive the service; ALoader reads the configuration on a reload.
    TExporterService(TExporterConfig AConfig, TLogger& ALog, TConfigLoader ALoader = {});

    void Handle(const THttpRequest& ARequest, const THttpReply& AReply);
    // Reads the configuration again. A file that cannot be used leaves the one in force, and
    // the log says why. Devices keep their state under auths that did not change.
    bool Reload();
    // Takes no more scrapes; those in progress get AGrace to end, then they are answered 503.
    // Returns when every scrape has its answer.
    void Shutdown(std::chrono::milliseconds AGrace);

    // Without the header Prometheus sends, a scrape may take this long.
    static constexpr std::chrono::seconds DefaultScrapeTimeout{10};

private:
    // Answers at once when the request cannot be taken; otherwise when the fleet poller has
    // read the device.
    void DeviceMetrics(const THttpRequest& ARequest, const THttpReply& AReply);
    THttpResponse OwnMetrics();
    static THttpResponse IndexPage();
    // A scrape on its way: what the web server's thread checked, and how to answer it once.
    class TAnswerOnce {
    public:
        explicit TAnswerOnce(THttpReply AReply) : FReply(std::move(AReply)) {}
        void operator()(THttpResponse AResponse)
        {
            if (!FAnswered.exchange(true))
                FReply(std::move(AResponse));
        }
        bool Answered() const noexcept { return FAnswered.load(); }

    private:
        THttpReply FReply;
        std::atomic<bool> FAnswered{false};
    };
    struct TInForce;
    struct TScrapeRequest {
        std::shared_ptr<const TInForce> InForce;
        std::map<std::string, TAuth>::const_iterator Auth;
        std::map<std::string, TProfile>::const_iterator Profile;
        std::string AuthName;
        Snmp::THostPort Target;
        std::chrono::steady_clock::time_point Started;
        std::chrono::steady_clock::time_point Deadline;
        std::shared_ptr<TCancelSignal> Cancelled;
        std::shared_ptr<TAnswerOnce> Answer;
    };
    // Admits the target, finds its address and hands the scrape to the fleet poller.
    void Dispatch(TScrapeRequest ARequest);
    // The scrape of a target whose name was looked up: AEndpoints are its addresses.
    void DispatchFound(const TScrapeRequest& ARequest, const std::optional<std::string>& AListed,
                       const std::vector<Snmp::TEndpoint>& AEndpoints, const std::string& AUnresolved);
    void Forbidden(const TScrapeRequest& ARequest);
    void Submit(TScrapeRequest ARequest, const std::string& AHost, const Snmp::TEndpoint& AEndpoint);
    void Answer(const TScrapeRequest& ARequest, const std::string& ADevice, TScrapeOutcome AOutcome);
    // Answer on a thread of the answers' queue; AHeld lives until the answer is about to be given.
    void AnswerLater(TScrapeRequest ARequest, std::string ADevice, TScrapeOutcome AOutcome,
                     std::shared_ptr<const void> AHeld = {});
    THttpResponse ReloadAnswer();
    THttpResponse Refuse(TScrapeResult AResult, int AStatus, const std::string& AText,
                         std::chrono::steady_clock::time_point AStarted);

    // A configuration in force, and per auth the generation of its settings: a device's kept
    // state belongs to one generation, so that changed settings start afresh.
    struct TInForce {
        TExporterConfig Config;
        std::map<std::string, uint64_t> Generations;
        // Each auth's SNMP settings, which its scrapes share.
        std::map<std::string, std::shared_ptr<const Snmp::TSnmpSettings>> Settings;
    };
    std::shared_ptr<const TInForce> InForce() const;
    void Apply(TExporterConfig AConfig);

    TLogger& FLog;
    const TConfigLoader FLoader;
    mutable std::mutex FConfigLock;
    std::shared_ptr<const TInForce> FInForce;   // guarded by FConfigLock
    uint64_t FLastGeneration = 0;               // guarded by FConfigLock
    std::mutex FReloadLock;                     // one reload at a time
    std::atomic<bool> FStopping{false};
    TExporterMetrics FMetrics;
    // Answers are written and logged here, away from the fleet poller's thread.
    TWorkQueue FAnswers;
    TFleetPoller FFleet;      // its thread ends before what its callbacks use
    TNameLookup FLookups;     // last: its answers hand scrapes to the fleet poller
};

// The time a scrape may take: the time-out Prometheus announced (seconds as text, or empty),
// less a margin for sending the answer.
std::chrono::milliseconds ScrapeBudget(const std::string& ATimeoutHeader);

} // namespace Exporter
