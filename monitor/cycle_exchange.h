#pragma once

#include "monitor/records.h"
#include "snmp/client.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Snmp {

// The targets of a measurement as the requests of a cycle need them. AUnreadRows are the
// ifIndexes of rows the agent has besides the targets, where known: a table walk does not
// reach over them, so that they cost the agent nothing.
class TPollPlan {
public:
    explicit TPollPlan(std::span<const TPollTarget> ATargets, std::vector<int64_t> AUnreadRows = {});

    std::span<const TPollTarget> Targets() const noexcept { return FTargets; }
    // Target positions in ifIndex order.
    const std::vector<size_t>& ByIfIndex() const noexcept { return FByIfIndex; }
    // The position of the target with this ifIndex.
    std::optional<size_t> PositionOf(int64_t AIfIndex) const;
    // A row not to be read lies between these two ifIndexes.
    bool UnreadBetween(int64_t AFrom, int64_t ATo) const;

private:
    std::vector<TPollTarget> FTargets;
    std::vector<size_t> FByIfIndex;
    std::unordered_map<int64_t, size_t> FPositions;
    std::vector<int64_t> FUnread;   // sorted
};

// The columns a cycle reads, one bit each.
enum TCycleColumns : uint32_t {
    CycleOctets = 1,      // in and out octets, 64 or 32 bits as the target says
    CycleErrors = 2,      // in and out errors
    CycleOper = 4,        // ifOperStatus
    CycleAdmin = 8,       // ifAdminStatus
    CycleDiscards = 16,   // in and out discards
    CyclePackets = 32,    // unicast, multicast and broadcast packets in and out, by the target's width
};

// How a cycle asks the agent.
struct TCycleOptions {
    // GetBulk over the table rows of the targets (SNMP v2c and v3) instead of Gets per interface.
    bool TableWalk = false;
    bool Uptime = true;        // sysUpTime.0 in the cycle's first request
    // Bindings per GetBulk of the table walk. An agent spends the least on a cycle with about
    // fifty: many small requests cost it per request, few big ones per binding.
    size_t BindingsPerRequest = 50;
    size_t BatchSize = 8;      // interfaces per Get, at most; fewer when that would exceed BindingsPerRequest
    uint32_t Columns = CycleOctets | CycleErrors | CycleOper;
};

// Whether a table walk pays for a set of targets: not when the rows between them that are not
// read outnumber them, for Gets then ask only for what is read.
constexpr bool TableWalkPays(size_t ATargets, size_t AForeignRows)
{
    return AForeignRows <= ATargets;
}

// The requests of one poll cycle and what their answers make of its results: the columns of
// the options (by default the octet and error counters and the operational state) of every
// target, timed by the send of the request that read them. A Get rejected with an error
// status is asked again one interface per request, a table walk rejected so is asked by Gets
// (tooBig: by two walks of half the rows each), a time-out ends the cycle.
class TCycleExchange final : public TSnmpExchange {
public:
    // The moment a reply's values stand for, on the monotonic clock and as local OLE date.
    struct TReading {
        int64_t Tick = 0;
        int64_t Answered = 0;
        double Time = 0;
    };

    TCycleExchange(const TPollPlan& APlan, const TCycleOptions& AOptions, const std::atomic<bool>& ATerminated);

    bool Next(TSnmpRequest& ARequest) override;
    void Done(TSnmpReply AReply) override;
    bool Stopped() const override { return FTimedOut || FTerminated.load(); }

    std::vector<TPollResult>& Results() noexcept { return FResults; }
    // The message of the last failed request; empty when none failed.
    const std::string& Error() const noexcept { return FError; }
    std::optional<uint64_t> Uptime() const noexcept { return FUptime; }
    // The agent rejected sysUpTime.0: later cycles go without it.
    bool UptimeRefused() const noexcept { return FUptimeRefused; }
    // Rows between the targets that the table walk read without a use: many of them make
    // Gets the cheaper way.
    size_t ForeignRows() const noexcept { return FForeignRows; }
    // What is wrong with the agent's table, for those who must not take part of it for all of
    // it: OIDs that do not increase within a column, or, once the cycle has ended, a target
    // that lacks an octet counter (the walk ended early or skipped its row). Names the column
    // and the OID; empty when the table was whole.
    std::string TableFault() const;
    // The other columns that some targets lacked once the cycle has ended: those targets go
    // without that counter. A 64-bit packet column that a target lacked is asked for in its
    // 32-bit form; Replaced where that came.
    struct TMissingColumn {
        std::string Oid;
        size_t Targets = 0;
        bool Replaced = false;
    };
    std::vector<TMissingColumn> MissingColumns() const;

private:
    struct TJob {
        std::vector<size_t> Positions;   // targets; in ifIndex order for a table walk
        bool TableWalk = false;
        bool Uptime = false;
        bool Single = false;             // one interface after its batch was rejected
        int64_t After = 0;               // table walk: the rows after this ifIndex
        int32_t Repetitions = 0;
        uint32_t Columns = 0;            // table walk: the columns asked for, one bit each
        // A Get of single bindings, per binding the target position and the column (kColumns):
        // the packet columns that targets using 64-bit counters lacked (Narrow), or the columns
        // of one interface that a v1 agent has, after it refused one.
        std::vector<std::pair<size_t, size_t>> Bindings;
        bool Narrow = false;             // Bindings in their 32-bit form, whatever the target's width
    };

    void QueueGets(const std::vector<size_t>& APositions, bool AUptime);
    // The rows after AAfter up to the last of the targets, at least AMinRepetitions of them, of
    // the columns AColumns (one bit per walk column; 0: those the targets need).
    void QueueTableWalk(std::vector<size_t> APositions, int64_t AAfter, bool AUptime, int32_t AMinRepetitions = 0,
                        uint32_t AColumns = 0);
    // A column of a table walk; Width 64 or 32 serves only targets of that counter width.
    struct TWalkColumn {
        const char* Oid;
        int Role;
        int Width;
    };

    uint32_t ColumnsFor(const std::vector<size_t>& APositions) const;
    // The walk columns of a mask, one bit per entry of FWalkColumns.
    std::vector<const TWalkColumn*> ColumnsOf(uint32_t AMask) const;
    void GetDone(const TJob& AJob, const TSnmpReply& AReply);
    void TableWalkDone(const TJob& AJob, const TSnmpReply& AReply);
    void BindingsDone(const TJob& AJob, const TSnmpReply& AReply);
    // Asks again for the bindings of a job but the one an agent refused (1-based), where that
    // is not an octet counter: the interface goes without that column only. False otherwise.
    bool WithoutRefused(std::vector<std::pair<size_t, size_t>> ABindings, int32_t AIndex);
    void Failed(const TJob& AJob, const TSnmpFailure& AFailure);
    // Once every request has ended: the 32-bit form of the 64-bit packet columns targets lacked.
    void QueueFallback();
    void Apply(size_t APosition, int ARole, const TSnmpVarBind& ABind, const TReading& AReading);
    size_t GetBatchSize() const;

    const TPollPlan& FPlan;
    const TCycleOptions FOptions;
    const std::atomic<bool>& FTerminated;
    std::vector<TPollResult> FResults;
    std::vector<uint16_t> FDelivered;   // per target: the roles read so far, one bit each
    std::deque<TJob> FQueue;
    std::vector<TJob> FSent;           // by request tag
    std::string FError;
    bool FTimedOut = false;
    std::optional<uint64_t> FUptime;
    bool FUptimeRefused = false;
    size_t FForeignRows = 0;
    size_t FRowsPerRequest = 1;   // table walk
    std::vector<size_t> FGetColumns;      // per binding of an interface in a Get: its column
    std::vector<TWalkColumn> FWalkColumns;
    uint16_t FWanted = 0;                 // the roles every target is to deliver
    std::string FOrderFault;      // the first OID that did not increase
    size_t FReplies = 0;          // requests that have ended
    bool FFallbackQueued = false;
    std::vector<uint16_t> FReplaced;   // per target: the roles asked for in their 32-bit form instead
};

} // namespace Snmp
