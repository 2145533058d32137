#include "monitor/poll_thread.h"

#include "monitor/counter_refresh.h"
#include "monitor/create_client.h"
#include "monitor/cycle_exchange.h"
#include "monitor/if_mib.h"
#include "monitor/tick.h"

#include <algorithm>
#include <chrono>

namespace Snmp {

namespace {

constexpr int64_t kMinPauseMs = 50;

} // namespace

int64_t PollWaitMs(int32_t AIntervalMs, int64_t AElapsedMs) noexcept
{
    if (AElapsedMs < AIntervalMs)
        return std::max(AIntervalMs - AElapsedMs, kMinPauseMs);
    // Overrun: the next slot of the grid that lies at least the minimum pause ahead.
    const int64_t slots = (AElapsedMs + kMinPauseMs + AIntervalMs - 1) / AIntervalMs;
    return slots * AIntervalMs - AElapsedMs;
}

TPollThread::TPollThread(const TSnmpSettings& ASettings, std::span<const TPollTarget> ATargets, int32_t AIntervalMs,
                         TPollDataEvent AOnData, TDispatcher ADispatcher, TPollPattern APattern)
    : FSettings(ASettings), FTargets(ATargets.begin(), ATargets.end()),
      FIntervalMs(std::max(AIntervalMs, MinIntervalMs)), FPattern(APattern), FOnData(std::move(AOnData)),
      FDispatcher(std::move(ADispatcher)), FAlive(std::make_shared<std::atomic<bool>>(true)),
      FThread([this] { Execute(); })
{
}

TPollThread::~TPollThread()
{
    Terminate();
    FThread.join();
    FAlive->store(false);
}

void TPollThread::Terminate()
{
    {
        // Under the post lock: once this returns, no further cycle can be handed out.
        const std::lock_guard lock(FPostLock);
        FTerminated.store(true);
    }
    FWake.Set();
}

void TPollThread::Execute()
{
    // Nothing may end the program from here; the owner hears once why the measurement stopped.
    try {
        RunCycles();
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    } catch (...) {
        ReportFailure("Unbekannter Fehler");
    }
    FFinished.store(true);
}

void TPollThread::RunCycles()
{
    const std::unique_ptr<TSnmpClient> client = CreateClient(FSettings);
    const TPollPlan plan(FTargets);
    TCycleOptions options;
    options.TableWalk = FPattern == TPollPattern::Automatic && client->Version() != TSnmpVersion::snmpV1;
    std::optional<uint64_t> lastUptime;
    TCounterRefresh refresh(FIntervalMs);
    while (!FTerminated.load()) {
        const auto started = std::chrono::steady_clock::now();
        TCycleExchange cycle(plan, options, FTerminated);
        std::string error;
        try {
            client->Exchange(cycle);
        } catch (const std::exception& e) {
            // No request could go out (no transport, no SNMPv3 engine).
            error = e.what();
        }
        if (FTerminated.load())
            return;
        if (error.empty())
            error = cycle.Error();
        options.Uptime = options.Uptime && !cycle.UptimeRefused();
        if (!TableWalkPays(FTargets.size(), cycle.ForeignRows()))
            options.TableWalk = false;

        // Counters of a restarted device begin again; a 32-bit "wrap" would turn into a spike.
        const std::optional<uint64_t> uptime = cycle.Uptime();
        const bool restarted = uptime && lastUptime && *uptime < *lastUptime;
        if (uptime)
            lastUptime = uptime;
        std::vector<TPollResult> results = std::move(cycle.Results());
        for (TPollResult& result : results) {
            result.UptimeTicks = uptime.value_or(0);
            result.DeviceRestarted = restarted;
        }
        refresh.Apply(FTargets, results);
        PostResults(std::move(results), std::move(error));

        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(PollWaitMs(FIntervalMs, elapsed.count()));
        QuickReads(*client, refresh, next);
        if (FTerminated.load())
            return;
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
        if (rest.count() > 0)
            FWake.WaitFor(rest);
    }
}

void TPollThread::QuickReads(TSnmpClient& AClient, TCounterRefresh& ARefresh,
                             std::chrono::steady_clock::time_point ANext)
{
    std::vector<size_t> positions;
    std::vector<std::string> oids;
    while (!FTerminated.load()) {
        const std::optional<TCounterRefresh::TQuickRead> read = ARefresh.NextQuickRead(Tick());
        if (!read)
            break;
        const auto spacing = std::chrono::milliseconds(static_cast<int64_t>(read->Spacing * 1000));
        // Never so late that the next cycle would wait for it.
        if (std::chrono::steady_clock::now() + 2 * spacing >= ANext || FWake.WaitFor(spacing))
            break;
        if (read->Positions != positions) {
            positions = read->Positions;
            oids.clear();
            for (const size_t position : positions) {
                const TPollTarget& target = FTargets[position];
                const std::string index = "." + std::to_string(target.IfIndex);
                oids.push_back((target.Use64 ? IfMib::IfHCInOctets : IfMib::IfInOctets) + index);
                oids.push_back((target.Use64 ? IfMib::IfHCOutOctets : IfMib::IfOutOctets) + index);
            }
        }
        const int64_t tick = Tick();
        std::vector<TSnmpVarBind> binds;
        try {
            binds = AClient.Get(oids);
        } catch (const std::exception&) {
            break;   // the next cycle reports what is wrong
        }
        if (binds.size() != oids.size())
            break;
        for (size_t k = 0; k < positions.size(); ++k) {
            if (!binds[2 * k].IsException() && !binds[2 * k + 1].IsException())
                ARefresh.ApplyQuickRead(positions[k], binds[2 * k].UIntValue, binds[2 * k + 1].UIntValue, tick);
        }
    }
    ARefresh.EndQuickReads(Tick());
}

void TPollThread::ReportFailure(const std::string& AMessage) noexcept
{
    try {
        std::vector<TPollResult> results(FTargets.size());
        for (size_t i = 0; i < FTargets.size(); ++i)
            results[i].IfIndex = FTargets[i].IfIndex;
        PostResults(std::move(results), "Messung beendet: " + AMessage);
    } catch (...) {
        // Out of memory while reporting: there is nobody left to tell.
    }
}

void TPollThread::PostResults(std::vector<TPollResult> AResults, std::string AError)
{
    if (!FOnData)
        return;
    const std::lock_guard lock(FPostLock);
    if (FTerminated.load())
        return;
    // The post holds no pointer to this object, so it is harmless even if it ran late.
    FDispatcher([alive = FAlive, onData = FOnData, results = std::move(AResults), error = std::move(AError)] {
        if (alive->load())
            onData(results, error);
    });
}

} // namespace Snmp
