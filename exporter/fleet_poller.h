#pragma once

#include "exporter/cancel_signal.h"
#include "exporter/device_scrape.h"
#include "snmp/address.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Exporter {

// A scrape handed to the fleet poller.
struct TScrapeOrder {
    std::string Key;                          // device and auth: whose kept state it uses
    Snmp::TEndpoint Endpoint;                 // where the device's agent listens
    TScrapeSettings Scrape;                       // Scrape.Deadline ends the wait for a slot too
    std::chrono::seconds KeepFor{600};        // how long the kept state outlives its last scrape
    // Set when nobody waits for the outcome any more: the scrape ends at once.
    std::shared_ptr<TCancelSignal> Cancelled = std::make_shared<TCancelSignal>();
};

// How a scrape ended. Busy: it never talked to the device (no slot, or the device's previous
// scrape still ran, until its deadline), with the reason in Reading.Error.
struct TScrapeOutcome {
    TDeviceReading Reading;
    bool Busy = false;
};

using TScrapeDone = std::function<void(TScrapeOutcome AOutcome)>;

// Scrapes every device from one thread: an event loop over one unconnected UDP socket per
// address family, answers matched to their device by the sender's address and port and to
// their request by id (SNMPv3: message id). A device that does not answer costs a timer, not
// a thread, a socket or a buffer. Between its scrapes a device keeps its state (descriptive
// columns, SNMPv3 engine and keys) and nothing else; one scrape of a device runs at a time,
// and at most AMaxConcurrent scrapes talk to devices at once; the others wait in order of
// arrival until their deadline. The loop does work only where there is some: every timer is
// an entry of one deadline heap, a datagram finds its scrape by the sender, a scrape that
// ends hands its slot to the next one waiting, and a cancelled order is pushed to the loop.
class TFleetPoller {
public:
    explicit TFleetPoller(int32_t AMaxConcurrent);
    ~TFleetPoller();
    TFleetPoller(const TFleetPoller&) = delete;
    TFleetPoller& operator=(const TFleetPoller&) = delete;

    // Takes a scrape from any thread; ADone gets its outcome on the poller's thread, exactly
    // once (at the latest when the poller stops; after that at once, on the caller's thread).
    void Submit(TScrapeOrder AOrder, TScrapeDone ADone);
    void SetMaxConcurrent(int32_t AMaxConcurrent);
    // Calls AJob on the poller's thread once ATime has come (at the latest when it stops);
    // returns a number for Drop.
    uint64_t At(std::chrono::steady_clock::time_point ATime, std::function<void()> AJob);
    // The job of that number does not run (unless it has begun) and is let go.
    void Drop(uint64_t AJob);
    // Takes no more scrapes and refuses those waiting; those talking to their devices get
    // until AGrace has passed, then they are refused too. Returns when all have their answer.
    void Stop(std::chrono::milliseconds AGrace);

    // What the fleet has done so far, for the exporter's own metrics.
    struct TCounts {
        size_t CachedDevices = 0;    // devices whose state is kept
        size_t ActiveScrapes = 0;    // scrapes talking to their devices now
        uint64_t Retries = 0;        // tries sent again after a time-out
        uint64_t Timeouts = 0;       // requests that got no answer in all their tries
        uint64_t Rejected = 0;       // datagrams from a device that answered no request (corrupt, forged or late)
    };
    TCounts Counts() const noexcept;

private:
    class TLoop;
    std::unique_ptr<TLoop> FLoop;
};

} // namespace Exporter
