#pragma once

#include "exporter/device_state.h"
#include "monitor/cycle_exchange.h"
#include "monitor/records.h"
#include "snmp/address.h"
#include "snmp/single_request.h"
#include "snmp/walk_exchange.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Exporter {

// What a scrape of a device is to read.
struct TScrapeSettings {
    // The auth's settings, shared by every scrape with it: a scrape waiting for a silent device
    // should cost little. Their host and port are not looked at; the device's are in Device.
    std::shared_ptr<const Snmp::TSnmpSettings> Settings;
    Snmp::THostPort Device;
    std::chrono::seconds CacheTime{300};          // how long descriptive columns are reused
    uint32_t Columns = Snmp::CycleOctets | Snmp::CycleErrors | Snmp::CycleOper | Snmp::CycleAdmin;
    // Which interfaces are read; all when empty.
    std::function<bool(const TInterfaceInfo& AInterface)> Admits;
    // The agent's tables may hold rows out of order: rows are then read by Get.
    bool AllowNonIncreasingOids = false;
    std::chrono::steady_clock::time_point Deadline;
};

struct TDeviceReading {
    bool Up = false;
    std::string Error;                                   // why not, for the log
    bool TimedOut = false;                               // the device did not answer
    std::optional<uint64_t> UptimeTicks;
    std::shared_ptr<const std::vector<TInterfaceInfo>> Interfaces;
    std::vector<size_t> Read;                            // positions in Interfaces, in the order of Counters
    std::vector<Snmp::TPollResult> Counters;
    // Columns some interfaces lacked: those go without that series (debug log).
    std::vector<Snmp::TCycleExchange::TMissingColumn> MissingColumns;
    uint64_t Requests = 0;                               // datagrams sent
    bool Refreshed = false;                              // the descriptive columns were read
};

// One scrape of a device as a chain of exchanges, run by whoever carries the datagrams: one
// Get of sysUpTime.0 and ifNumber.0; the descriptive columns when NeedsRefresh says so; then
// the columns asked for of the admitted interfaces by the measurement's cycle (table walk
// of about fifty bindings a request, halved on tooBig; Gets where the admitted rows are
// sparse or the agent's rows may come out of order). Before each exchange the time-out of
// its tries is cut so that all of them end by the deadline. A table with rows out of order,
// missing or ending early makes the device down, with the column and OID in Error; an
// interface that lacks only some other column goes without it.
class TDeviceScrape {
public:
    // AScrape and ACancelled must outlive the scrape.
    TDeviceScrape(TDeviceState& AState, const TScrapeSettings& AScrape, const std::atomic<bool>& ACancelled);

    // The client that the exchanges run over (the state's, made on first use).
    Snmp::TSnmpSession& Client() { return *FState.Client; }
    // Takes in the exchange handed out before, and hands out the next; null once the scrape
    // has ended.
    Snmp::TSnmpExchange* Next();
    // The exchange handed out last ended in AError instead (no request could go out, or the
    // SNMPv3 engine could not be found): the scrape ends.
    void Fail(const std::exception& AError);
    TDeviceReading Take();

private:
    enum class TPhase : uint8_t { Start, Check, Refresh, Counters, Done };

    Snmp::TSnmpExchange* End(const std::string& AError = {}, bool ATimedOut = false);
    // False (and the scrape ended) when the budget has no time for a try left.
    bool FitTimeout();
    Snmp::TSnmpExchange* AfterCheck();
    Snmp::TSnmpExchange* AfterRefresh();
    Snmp::TSnmpExchange* StartCounters();
    Snmp::TSnmpExchange* AfterCounters();

    TDeviceState& FState;
    const TScrapeSettings& FScrape;
    const std::atomic<bool>& FCancelled;
    TPhase FPhase = TPhase::Start;
    uint64_t FSentBefore = 0;
    TDeviceReading FReading;
    TDeviceCheck FCheck;
    std::unique_ptr<Snmp::TSingleRequest> FCheckRequest;
    std::unique_ptr<Snmp::TInterfaceDescriptionReader> FReader;
    std::unique_ptr<Snmp::TWalkExchange> FWalk;
    std::unique_ptr<Snmp::TPollPlan> FPlan;
    std::unique_ptr<Snmp::TCycleExchange> FCycle;
};

} // namespace Exporter
