#include "monitor/poll_thread.h"

#include "monitor/counter_discontinuity.h"
#include "monitor/counter_refresh.h"
#include "monitor/create_client.h"
#include "monitor/cycle_exchange.h"
#include "monitor/if_mib.h"
#include "monitor/tick.h"

#include "snmp/oid.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <unordered_map>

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

std::vector<TPollTarget> RenumberedTargets(std::span<const TPollTarget> ATargets,
                                           const std::vector<TSnmpVarBind>& ANames,
                                           const std::vector<TSnmpVarBind>& ADescriptions)
{
    // The first row of each name: a name that two rows bear leads to the first.
    std::unordered_map<std::string, int32_t> byName;
    std::unordered_map<std::string, int32_t> byDescr;
    for (const auto& [binds, map] : {std::pair{&ANames, &byName}, std::pair{&ADescriptions, &byDescr}}) {
        for (const TSnmpVarBind& bind : *binds) {
            if (!bind.IsException())
                map->emplace(bind.StrValue, static_cast<int32_t>(OidLastArc(bind.Oid)));
        }
    }
    std::vector<TPollTarget> targets(ATargets.begin(), ATargets.end());
    for (TPollTarget& target : targets) {
        if (target.Name.empty())
            continue;
        const auto& map = target.NameIsDescr ? byDescr : byName;
        const auto found = map.find(target.Name);
        target.IfIndex = found != map.end() ? found->second : 0;
    }
    return targets;
}

void TPollThread::RunCycles()
{
    const std::unique_ptr<TSnmpClient> client = CreateClient(FSettings);
    // The targets as the device numbers them now; 0 where an interface is gone.
    std::vector<TPollTarget> targets = FTargets;
    std::vector<size_t> present(FTargets.size());
    std::iota(present.begin(), present.end(), size_t{0});
    auto plan = std::make_unique<TPollPlan>(FTargets);
    TCycleOptions options;
    options.TableWalk = FPattern == TPollPattern::Automatic && client->Version() != TSnmpVersion::snmpV1;
    std::optional<uint64_t> lastUptime;
    TCounterRefresh refresh(FIntervalMs);
    TCounterDiscontinuity discontinuity;
    while (!FTerminated.load()) {
        const auto started = std::chrono::steady_clock::now();
        options.Columns = CycleOctets | CycleErrors | CycleOper | FExtraColumns.load();
        TCycleExchange cycle(*plan, options, FTerminated);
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
        if (!TableWalkPays(present.size(), cycle.ForeignRows()))
            options.TableWalk = false;

        // Counters of a restarted device begin again; a 32-bit "wrap" would turn into a spike.
        const std::optional<uint64_t> uptime = cycle.Uptime();
        const bool restarted = uptime && lastUptime && *uptime < *lastUptime;
        if (uptime)
            lastUptime = uptime;
        // One result per target, in target order; the gone ones stay invalid.
        std::vector<TPollResult> results(targets.size());
        for (size_t i = 0; i < targets.size(); ++i) {
            results[i].IfIndex = targets[i].IfIndex;
            results[i].Gone = targets[i].IfIndex == 0;
        }
        for (size_t k = 0; k < present.size() && k < cycle.Results().size(); ++k)
            results[present[k]] = std::move(cycle.Results()[k]);
        // Many devices number their interfaces anew when they start: the interfaces are
        // followed by their names, and this cycle's readings under the old numbers are void.
        bool renumbered = false;
        if (restarted) {
            try {
                std::vector<TPollTarget> now = ReadNumbers(*client, targets);
                for (size_t i = 0; i < now.size(); ++i)
                    renumbered = renumbered || now[i].IfIndex != targets[i].IfIndex;
                if (renumbered) {
                    targets = std::move(now);
                    std::vector<TPollTarget> live;
                    present.clear();
                    for (size_t i = 0; i < targets.size(); ++i) {
                        if (targets[i].IfIndex != 0) {
                            present.push_back(i);
                            live.push_back(targets[i]);
                        }
                    }
                    plan = std::make_unique<TPollPlan>(live);
                }
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        for (size_t i = 0; i < results.size(); ++i) {
            if (renumbered) {
                results[i] = TPollResult();
                results[i].IfIndex = targets[i].IfIndex;
                results[i].Renumbered = true;
                results[i].Gone = targets[i].IfIndex == 0;
            }
            results[i].UptimeTicks = uptime.value_or(0);
            results[i].DeviceRestarted = restarted;
        }
        if (restarted)
            discontinuity.Reset();
        else
            CheckDiscontinuities(*client, discontinuity, targets, results);
        refresh.Apply(targets, results);
        discontinuity.Remember(results, uptime.value_or(0));
        PostResults(std::move(results), std::move(error));

        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(PollWaitMs(FIntervalMs, elapsed.count()));
        QuickReads(*client, refresh, targets, next);
        if (FTerminated.load())
            return;
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
        if (rest.count() > 0)
            FWake.WaitFor(rest);
    }
}

void TPollThread::QuickReads(TSnmpClient& AClient, TCounterRefresh& ARefresh, std::span<const TPollTarget> ATargets,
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
                const TPollTarget& target = ATargets[position];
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
        const int64_t answered = Tick();
        if (binds.size() != oids.size())
            break;
        for (size_t k = 0; k < positions.size(); ++k) {
            if (!binds[2 * k].IsException() && !binds[2 * k + 1].IsException())
                ARefresh.ApplyQuickRead(positions[k], binds[2 * k].UIntValue, binds[2 * k + 1].UIntValue, tick, answered);
        }
    }
    ARefresh.EndQuickReads(Tick());
}

void TPollThread::CheckDiscontinuities(TSnmpClient& AClient, TCounterDiscontinuity& ACheck,
                                       std::span<const TPollTarget> ATargets, std::vector<TPollResult>& AResults)
{
    const std::vector<size_t> suspects = ACheck.Suspects(ATargets, AResults);
    if (suspects.empty())
        return;
    try {
        ACheck.Apply(suspects, AClient.Get(TCounterDiscontinuity::Oids(ATargets, suspects)), AResults);
    } catch (const ESnmpError& e) {
        // Refused: the agent does not keep it. Anything else: the next cycle says what is wrong,
        // and the lower counter counts as a wrap where one is possible.
        if (AffectsOnlyThisRequest(e))
            ACheck.Refused();
    } catch (const std::exception&) {
    }
}

std::vector<TPollTarget> TPollThread::ReadNumbers(TSnmpClient& AClient, std::span<const TPollTarget> ATargets)
{
    const auto uses = [&](bool ADescr) {
        return std::any_of(ATargets.begin(), ATargets.end(),
                           [&](const TPollTarget& ATarget) { return !ATarget.Name.empty() && ATarget.NameIsDescr == ADescr; });
    };
    const std::vector<TSnmpVarBind> names = uses(false) ? AClient.Walk(IfMib::IfName) : std::vector<TSnmpVarBind>{};
    const std::vector<TSnmpVarBind> descriptions = uses(true) ? AClient.Walk(IfMib::IfDescr) : std::vector<TSnmpVarBind>{};
    return RenumberedTargets(ATargets, names, descriptions);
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
