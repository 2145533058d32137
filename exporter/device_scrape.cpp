#include "exporter/device_scrape.h"

#include "exporter/column_walk.h"
#include "monitor/create_client.h"
#include "monitor/discovery.h"
#include "monitor/if_mib.h"
#include "snmp/oid.h"

#include <algorithm>
#include <array>

namespace Exporter {

namespace {

// A try shorter than this cannot get an answer from anything but loopback.
constexpr std::chrono::milliseconds kMinTry{10};

// Which interfaces a column serves.
enum class TWidth : uint8_t { Any, Only64, Only32 };

struct TCounterColumn {
    const char* Oid;
    TWidth Width;
    void (*Apply)(TCounterReading& AReading, const Snmp::TSnmpVarBind& ABind);
};

using TBind = Snmp::TSnmpVarBind;

constexpr std::array<TCounterColumn, 7> kCounterColumns = {{
    {Snmp::IfMib::IfHCInOctets, TWidth::Only64, [](TCounterReading& r, const TBind& b) { r.InOctets = b.UIntValue; }},
    {Snmp::IfMib::IfHCOutOctets, TWidth::Only64, [](TCounterReading& r, const TBind& b) { r.OutOctets = b.UIntValue; }},
    {Snmp::IfMib::IfInOctets, TWidth::Only32, [](TCounterReading& r, const TBind& b) { r.InOctets = b.UIntValue; }},
    {Snmp::IfMib::IfOutOctets, TWidth::Only32, [](TCounterReading& r, const TBind& b) { r.OutOctets = b.UIntValue; }},
    {Snmp::IfMib::IfInErrors, TWidth::Any, [](TCounterReading& r, const TBind& b) { r.InErrors = b.UIntValue; }},
    {Snmp::IfMib::IfOutErrors, TWidth::Any, [](TCounterReading& r, const TBind& b) { r.OutErrors = b.UIntValue; }},
    {Snmp::IfMib::IfOperStatus, TWidth::Any,
     [](TCounterReading& r, const TBind& b) { r.OperStatus = static_cast<int32_t>(b.IntValue); }},
}};

bool Serves(TWidth AWidth, bool AUse64)
{
    return AWidth == TWidth::Any || (AWidth == TWidth::Only64) == AUse64;
}

// Gives the next request a time-out per try that lets all its tries end by the deadline.
void FitTimeout(Snmp::TSnmpClient& AClient, const Snmp::TSnmpSettings& ASettings,
                std::chrono::steady_clock::time_point ADeadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - std::chrono::steady_clock::now());
    const auto perTry = left / (ASettings.Retries + 1);
    if (perTry < kMinTry)
        throw Snmp::ESnmpTimeout("Zeitbudget der Abfrage aufgebraucht (X-Prometheus-Scrape-Timeout-Seconds)");
    AClient.SetTimeout(static_cast<int32_t>(std::min<int64_t>(ASettings.TimeoutMs, perTry.count())));
}

TDeviceCheck ReadCheck(Snmp::TSnmpClient& AClient)
{
    std::vector<Snmp::TSnmpVarBind> binds;
    try {
        binds = AClient.Get({Snmp::IfMib::SysUpTime, Snmp::IfMib::IfNumber});
    } catch (const Snmp::ESnmpError& e) {
        // A v1 agent whose view lacks one of them refuses both: the cache time alone decides then.
        if (!Snmp::AffectsOnlyThisRequest(e))
            throw;
        return {};
    }
    TDeviceCheck check;
    if (binds.size() == 2 && !binds[0].IsException())
        check.UptimeTicks = binds[0].UIntValue;
    if (binds.size() == 2 && !binds[1].IsException())
        check.IfNumber = binds[1].IntValue;
    return check;
}

void Refresh(TDeviceState& AState, Snmp::TSnmpClient& AClient, const TDeviceCheck& ACheck)
{
    Snmp::TDeviceInfo device;
    const std::vector<Snmp::TPortInfo> ports = Snmp::DiscoverInterfaces(AClient, device);
    auto interfaces = std::make_shared<std::vector<TInterfaceInfo>>();
    interfaces->reserve(ports.size());
    AState.Positions.clear();
    for (const Snmp::TPortInfo& port : ports) {
        AState.Positions[port.IfIndex] = interfaces->size();
        interfaces->push_back({port.IfIndex, port.Use64, port.SpeedBps, port.Name, port.Descr, port.Alias});
    }
    AState.Interfaces = std::move(interfaces);
    AState.ReadAt = std::chrono::steady_clock::now();
    AState.IfNumber = ACheck.IfNumber;
}

std::vector<TCounterReading> ReadCounters(TDeviceState& AState, Snmp::TSnmpClient& AClient,
                                          const std::function<void()>& AFitTimeout)
{
    const std::vector<TInterfaceInfo>& interfaces = *AState.Interfaces;
    const bool any64 = std::any_of(interfaces.begin(), interfaces.end(), [](const auto& i) { return i.Use64; });
    const bool any32 = std::any_of(interfaces.begin(), interfaces.end(), [](const auto& i) { return !i.Use64; });
    std::vector<const TCounterColumn*> columns;
    std::vector<std::string> oids;
    for (const TCounterColumn& column : kCounterColumns) {
        if ((any64 && Serves(column.Width, true)) || (any32 && Serves(column.Width, false))) {
            columns.push_back(&column);
            oids.emplace_back(column.Oid);
        }
    }

    std::vector<TCounterReading> readings(interfaces.size());
    const auto walked = WalkColumns(AClient, oids, AFitTimeout);
    bool unknownRow = false;
    for (size_t c = 0; c < columns.size(); ++c) {
        for (const Snmp::TSnmpVarBind& bind : walked[c]) {
            const auto position = AState.Positions.find(Snmp::OidLastArc(bind.Oid));
            if (position == AState.Positions.end()) {
                unknownRow = true;
                continue;
            }
            if (!bind.IsException() && Serves(columns[c]->Width, interfaces[position->second].Use64))
                columns[c]->Apply(readings[position->second], bind);
        }
    }
    // An interface came that was not there when the columns were read (one went and another
    // came, so ifNumber stayed): the next scrape reads them again.
    if (unknownRow)
        AState.Interfaces.reset();
    return readings;
}

} // namespace

TDeviceReading ScrapeDevice(TDeviceState& AState, const Snmp::TSnmpSettings& ASettings,
                            std::chrono::seconds ACacheTime, std::chrono::steady_clock::time_point ADeadline)
{
    TDeviceReading reading;
    if (!AState.Client)
        AState.Client = Snmp::CreateClient(ASettings);
    Snmp::TSnmpClient& client = *AState.Client;
    const uint64_t sentBefore = client.RequestsSent();
    const auto fitTimeout = [&] { FitTimeout(client, ASettings, ADeadline); };
    bool timedOut = false;
    try {
        fitTimeout();
        const TDeviceCheck check = ReadCheck(client);
        if (NeedsRefresh(AState, check, std::chrono::steady_clock::now(), ACacheTime)) {
            fitTimeout();
            Refresh(AState, client, check);
            reading.Refreshed = true;
        }
        if (check.UptimeTicks)
            AState.UptimeTicks = *check.UptimeTicks;
        reading.UptimeTicks = check.UptimeTicks;
        reading.Interfaces = AState.Interfaces;
        reading.Counters = ReadCounters(AState, client, fitTimeout);
        reading.Up = true;
    } catch (const Snmp::ESnmpTimeout& e) {
        reading.Error = e.what();
        timedOut = true;
    } catch (const std::exception& e) {
        reading.Error = e.what();
    }
    reading.Requests = client.RequestsSent() - sentBefore;
    // A device that does not answer keeps no socket open until it answers again.
    if (timedOut)
        AState.Client.reset();
    return reading;
}

} // namespace Exporter
