#pragma once

#include "monitor/auto_reset_event.h"
#include "monitor/counter_discontinuity.h"
#include "monitor/counter_refresh.h"
#include "monitor/records.h"
#include "snmp/client.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace Snmp {

// Hands a callable to the thread that owns the results (the UI thread) and returns at once.
// Must not throw.
using TDispatcher = std::function<void(std::function<void()>)>;

// Pause after a cycle that started AElapsedMs ago: cycles start on a grid AIntervalMs apart,
// with at least 50 ms between the end of one and the start of the next. After a cycle that
// overran the interval the next start is the next slot of that grid at least 50 ms ahead, so
// the measurement keeps its phase.
int64_t PollWaitMs(int32_t AIntervalMs, int64_t AElapsedMs) noexcept;

// The targets numbered as the walked ifName and ifDescr columns say (each by the column its
// name came from); IfIndex 0 where no row bears the name. Targets without a name keep theirs.
std::vector<TPollTarget> RenumberedTargets(std::span<const TPollTarget> ATargets,
                                           const std::vector<TSnmpVarBind>& ANames,
                                           const std::vector<TSnmpVarBind>& ADescriptions);

// How a measurement asks for the counters. Automatic: GetBulk over the targets' table rows
// (SNMP v2c and v3), unless the rows between the targets outnumber them; then, and over v1,
// Gets of eight interfaces each. Gets: always the latter.
enum class TPollPattern { Automatic, Gets };

// The background thread of a measurement. Once per interval it reads the octet and error
// counters and the operational state of every target (see TPollPattern) and posts the cycle
// through the dispatcher. The requests of a cycle are in flight side by side (the client's
// window). It runs from construction on; destruction asks it to stop,
// waits for the current request to finish, and discards its posts that have not run yet.
class TPollThread {
public:
    static constexpr int32_t MinIntervalMs = 500;

    TPollThread(const TSnmpSettings& ASettings, std::span<const TPollTarget> ATargets, int32_t AIntervalMs,
                TPollDataEvent AOnData, TDispatcher ADispatcher, TPollPattern APattern = TPollPattern::Automatic);
    ~TPollThread();
    TPollThread(const TPollThread&) = delete;
    TPollThread& operator=(const TPollThread&) = delete;

    // Asks the thread to end: a wait ends at once, a request in progress is completed, and no
    // cycle is posted any more.
    void Terminate();
    bool Terminated() const noexcept { return FTerminated.load(); }
    // The thread body has returned.
    bool Finished() const noexcept { return FFinished.load(); }
    int32_t IntervalMs() const noexcept { return FIntervalMs; }
    // Also reads these columns (CyclePackets, CycleDiscards) from the next cycle on, besides the
    // octets, errors and state: for a chart of them, or an alarm.
    void SetExtraColumns(uint32_t AColumns) noexcept { FExtraColumns.store(AColumns); }

private:
    void Execute();
    void RunCycles();
    // The targets as the device numbers them now, found by their names; IfIndex 0 where none
    // bears the name any more.
    std::vector<TPollTarget> ReadNumbers(TSnmpClient& AClient, std::span<const TPollTarget> ATargets);
    // Asks the agent whether the 32-bit counters that went lower in this cycle broke off
    // rather than wrapped, and marks those results.
    void CheckDiscontinuities(TSnmpClient& AClient, TCounterDiscontinuity& ACheck, std::span<const TPollTarget> ATargets,
                              std::vector<TPollResult>& AResults);
    // Reads a few busy counters quickly until shortly before ANext, where the refresh check
    // asks for it to learn when the agent refreshes.
    void QuickReads(TSnmpClient& AClient, TCounterRefresh& ARefresh, std::span<const TPollTarget> ATargets,
                    std::chrono::steady_clock::time_point ANext);
    void PostResults(std::vector<TPollResult> AResults, std::string AError);
    // Posts one cycle without readings whose error says why the thread ends.
    void ReportFailure(const std::string& AMessage) noexcept;

    const TSnmpSettings FSettings;
    const std::vector<TPollTarget> FTargets;
    const int32_t FIntervalMs;
    const TPollPattern FPattern;
    TAutoResetEvent FWake;
    const TPollDataEvent FOnData;
    const TDispatcher FDispatcher;
    // Every post checks it before running; cleared on destruction.
    const std::shared_ptr<std::atomic<bool>> FAlive;
    std::mutex FPostLock;   // orders a post against Terminate
    std::atomic<uint32_t> FExtraColumns{0};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread;   // last: starts once everything above is built
};

} // namespace Snmp
