#include "monitor/poll_thread.h"

#include "monitor/create_client.h"
#include "monitor/if_mib.h"
#include "monitor/tick.h"
#include "util/ole_date.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace Snmp {

namespace {

constexpr int64_t kMinPauseMs = 50;
constexpr size_t kColumnsPerTarget = 5;

// Per target, by position: in octets, out octets, in errors, out errors, oper status.
constexpr std::array<const char*, kColumnsPerTarget> kColumns32 = {
    IfMib::IfInOctetsPrefix, IfMib::IfOutOctetsPrefix, IfMib::IfInErrorsPrefix, IfMib::IfOutErrorsPrefix,
    IfMib::IfOperStatusPrefix};
constexpr std::array<const char*, kColumnsPerTarget> kColumns64 = {
    IfMib::IfHCInOctetsPrefix, IfMib::IfHCOutOctetsPrefix, IfMib::IfInErrorsPrefix, IfMib::IfOutErrorsPrefix,
    IfMib::IfOperStatusPrefix};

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
                         TPollDataEvent AOnData, TDispatcher ADispatcher)
    : FSettings(ASettings), FTargets(ATargets.begin(), ATargets.end()),
      FIntervalMs(std::max(AIntervalMs, MinIntervalMs)), FOnData(std::move(AOnData)),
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
    std::optional<uint64_t> lastUptime;
    while (!FTerminated.load()) {
        const auto started = std::chrono::steady_clock::now();
        std::string error;
        std::vector<TPollResult> results(FTargets.size());
        for (size_t i = 0; i < FTargets.size(); ++i)
            results[i].IfIndex = FTargets[i].IfIndex;

        bool abort = false;
        std::optional<uint64_t> uptime;
        for (size_t position = 0; position < FTargets.size() && !FTerminated.load() && !abort;) {
            const size_t count = std::min(FTargets.size() - position, BatchSize);
            try {
                PollBatch(*client, position, count, results, position == 0 && !FNoUptime ? &uptime : nullptr);
            } catch (const ESnmpTimeout& e) {
                // The agent is gone for now; the remaining batches would only wait as well.
                error = e.what();
                abort = true;
            } catch (const ESnmpTransportError& e) {
                error = e.what();
                abort = true;
            } catch (const std::exception& e) {
                error = e.what();
            } catch (...) {
                error = "Unbekannter Fehler";
            }
            position += count;
        }
        if (FTerminated.load())
            return;
        // Counters of a restarted device begin again; a 32-bit "wrap" would turn into a spike.
        const bool restarted = uptime && lastUptime && *uptime < *lastUptime;
        if (uptime)
            lastUptime = uptime;
        for (TPollResult& result : results) {
            result.UptimeTicks = uptime.value_or(0);
            result.DeviceRestarted = restarted;
        }
        PostResults(std::move(results), std::move(error));

        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        FWake.WaitFor(std::chrono::milliseconds(PollWaitMs(FIntervalMs, elapsed.count())));
    }
}

void TPollThread::PollBatch(TSnmpClient& AClient, size_t AFirst, size_t ACount, std::vector<TPollResult>& AResults,
                            std::optional<uint64_t>* AUptime)
{
    std::vector<std::string> oids;
    oids.reserve(ACount * kColumnsPerTarget);
    for (size_t i = AFirst; i < AFirst + ACount; ++i) {
        const auto& columns = FTargets[i].Use64 ? kColumns64 : kColumns32;
        const std::string index = std::to_string(FTargets[i].IfIndex);
        for (const char* column : columns)
            oids.push_back(column + index);
    }
    if (AUptime != nullptr)
        oids.push_back(IfMib::SysUpTime);

    std::vector<TSnmpVarBind> binds;
    try {
        binds = AClient.Get(oids);
    } catch (const ESnmpError& e) {
        if (AUptime != nullptr && e.ErrorStatus() != 0 && e.ErrorIndex() == static_cast<int32_t>(oids.size())) {
            FNoUptime = true;
            PollBatch(AClient, AFirst, ACount, AResults);
            return;
        }
        // A v1 agent rejects the whole request (noSuchName) when one interface is missing;
        // one request per interface isolates it.
        if (e.ErrorStatus() == 0 || ACount == 1)
            throw;
        for (size_t i = AFirst; i < AFirst + ACount; ++i) {
            try {
                PollBatch(AClient, i, 1, AResults);
            } catch (const ESnmpError& single) {
                if (!AffectsOnlyThisRequest(single))
                    throw;
                // This interface stays invalid for the cycle.
            }
        }
        return;
    }

    const int64_t tick = Tick();
    const double time = Util::NowOleDate();
    if (binds.size() != oids.size())
        return;
    if (AUptime != nullptr && !binds.back().IsException())
        *AUptime = binds.back().UIntValue;
    for (size_t i = 0; i < ACount; ++i) {
        const TSnmpVarBind* b = &binds[i * kColumnsPerTarget];
        TPollResult& r = AResults[AFirst + i];
        if (b[0].IsException() || b[1].IsException())
            continue;
        r.InOctets = b[0].UIntValue;
        r.OutOctets = b[1].UIntValue;
        r.ErrValid = !b[2].IsException() && !b[3].IsException();
        r.InErrors = b[2].UIntValue;
        r.OutErrors = b[3].UIntValue;
        if (!b[4].IsException())
            r.OperStatus = static_cast<int32_t>(b[4].IntValue);
        r.Tick = tick;
        r.Time = time;
        r.Valid = true;
    }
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
