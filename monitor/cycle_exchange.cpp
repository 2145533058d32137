/*
 * Plans and evaluates one polling cycle of interface counters against a single agent. TPollPlan
 * holds the targets, a lookup by ifIndex, an ifIndex ordering and the sorted rows that must not be
 * read. TCycleExchange turns the plan into a queue of jobs, either GetBulk table walks or Gets
 * over batches of targets. Next hands these out one request at a time, and Done matches each reply
 * back by its tag. Done stores values into per-target results and may queue follow-ups: walk
 * continuations, split walks, per-target retries and a final 32-bit fallback for packet counters.
 * The results, the per-target delivered bits and the error fields are read afterwards, for
 * instance through TableFault and MissingColumns.
 */
#include "monitor/cycle_exchange.h"

#include "monitor/if_mib.h"
#include "monitor/tick.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"
#include "util/ole_date.h"

#include <algorithm>
#include <array>

namespace Snmp {

namespace {

// What a column delivers, one bit each in the per-target record of a cycle.
enum TRole : int {
    // Each role's value is its bit number in the uint16_t masks; the fourteen roles fit in sixteen
    // bits.
    RoleIn,
    RoleOut,
    RoleInErrors,
    RoleOutErrors,
    RoleOper,
    RoleAdmin,
    RoleInDiscards,
    RoleOutDiscards,
    RoleInUnicast,
    RoleOutUnicast,
    RoleInMulticast,
    RoleOutMulticast,
    RoleInBroadcast,
    RoleOutBroadcast,
};
// Example: Bits({RoleIn, RoleOut}) sets bits 0 and 1, giving 3.
constexpr uint16_t Bits(std::initializer_list<TRole> ARoles)
{
    uint16_t bits = 0;
    for (const TRole role : ARoles)
        bits = static_cast<uint16_t>(bits | (1u << role));
    return bits;
}
constexpr uint16_t kOctets = Bits({RoleIn, RoleOut});
constexpr uint16_t kErrors = Bits({RoleInErrors, RoleOutErrors});
constexpr uint16_t kDiscards = Bits({RoleInDiscards, RoleOutDiscards});
constexpr uint16_t kUnicast = Bits({RoleInUnicast, RoleOutUnicast});
constexpr uint16_t kMulticast = Bits({RoleInMulticast, RoleOutMulticast});
constexpr uint16_t kBroadcast = Bits({RoleInBroadcast, RoleOutBroadcast});
// All six packet roles; the 32-bit fallback re-requests only these.
constexpr uint16_t kPackets = kUnicast | kMulticast | kBroadcast;

// A column of the interface tables; Oid64 is the high-capacity column that serves targets
// using 64-bit counters (null: Oid32 serves every target).
struct TColumn {
    TRole Role;
    // The option bit in FOptions.Columns that enables this column.
    uint32_t Group;
    const char* Oid32;
    const char* Oid64;
};
// A column's index in this array is what FGetColumns and job bindings store. The array order is
// also the order of one target's bindings in every Get.
constexpr std::array<TColumn, 14> kColumns = {{
    {RoleIn, CycleOctets, IfMib::IfInOctets, IfMib::IfHCInOctets},
    {RoleOut, CycleOctets, IfMib::IfOutOctets, IfMib::IfHCOutOctets},
    {RoleInErrors, CycleErrors, IfMib::IfInErrors, nullptr},
    {RoleOutErrors, CycleErrors, IfMib::IfOutErrors, nullptr},
    {RoleOper, CycleOper, IfMib::IfOperStatus, nullptr},
    {RoleAdmin, CycleAdmin, IfMib::IfAdminStatus, nullptr},
    {RoleInDiscards, CycleDiscards, IfMib::IfInDiscards, nullptr},
    {RoleOutDiscards, CycleDiscards, IfMib::IfOutDiscards, nullptr},
    {RoleInUnicast, CyclePackets, IfMib::IfInUcastPkts, IfMib::IfHCInUcastPkts},
    {RoleOutUnicast, CyclePackets, IfMib::IfOutUcastPkts, IfMib::IfHCOutUcastPkts},
    {RoleInMulticast, CyclePackets, IfMib::IfInMulticastPkts, IfMib::IfHCInMulticastPkts},
    {RoleOutMulticast, CyclePackets, IfMib::IfOutMulticastPkts, IfMib::IfHCOutMulticastPkts},
    {RoleInBroadcast, CyclePackets, IfMib::IfInBroadcastPkts, IfMib::IfHCInBroadcastPkts},
    {RoleOutBroadcast, CyclePackets, IfMib::IfOutBroadcastPkts, IfMib::IfHCOutBroadcastPkts},
}};

const char* OidFor(const TColumn& AColumn, bool AUse64)
{
    // A 64-bit target still gets Oid32 when a column has no high-capacity form.
    return AUse64 && AColumn.Oid64 != nullptr ? AColumn.Oid64 : AColumn.Oid32;
}

// When the values of a reply were read: the agent read them after the request went out, and
// a late answer does not move that.
TCycleExchange::TReading ReadingOf(const TSnmpReply& AReply)
{
    // Seconds between sending the request and now.
    const double age = std::chrono::duration<double>(std::chrono::steady_clock::now() - AReply.Sent).count();
    // The OLE date counts days, so the age is divided by 86400. Example: a reply 3 s after sending
    // dates its values 3/86400 days back.
    return {TickOf(AReply.Sent), Tick(), Util::NowOleDate() - age / 86400.0};
}

} // namespace

TPollPlan::TPollPlan(std::span<const TPollTarget> ATargets, std::vector<int64_t> AUnreadRows)
    : FTargets(ATargets.begin(), ATargets.end()), FUnread(std::move(AUnreadRows))
{
    // Sorted so UnreadBetween can use upper_bound.
    std::sort(FUnread.begin(), FUnread.end());
    FByIfIndex.resize(FTargets.size());
    for (size_t i = 0; i < FTargets.size(); ++i) {
        FByIfIndex[i] = i;
        FPositions.emplace(FTargets[i].IfIndex, i);
    }
    // The sort is stable, so equal ifIndexes keep their list order.
    std::stable_sort(FByIfIndex.begin(), FByIfIndex.end(),
                     [this](size_t A, size_t B) { return FTargets[A].IfIndex < FTargets[B].IfIndex; });
}

bool TPollPlan::UnreadBetween(int64_t AFrom, int64_t ATo) const
{
    // A row strictly between the two indexes is sought. Example: with unread {5}, 3 to 7 is true
    // and 5 to 7 is false.
    const auto next = std::upper_bound(FUnread.begin(), FUnread.end(), AFrom);
    return next != FUnread.end() && *next < ATo;
}

std::optional<size_t> TPollPlan::PositionOf(int64_t AIfIndex) const
{
    const auto found = FPositions.find(AIfIndex);
    if (found == FPositions.end())
        return std::nullopt;
    return found->second;
}

TCycleExchange::TCycleExchange(const TPollPlan& APlan, const TCycleOptions& AOptions,
                               const std::atomic<bool>& ATerminated)
    : FPlan(APlan), FOptions(AOptions), FTerminated(ATerminated), FResults(APlan.Targets().size()),
      FDelivered(APlan.Targets().size(), 0), FReplaced(APlan.Targets().size(), 0)
{
    // The walk columns: the high-capacity ones, those they stand in for, then the shared ones.
    std::vector<TWalkColumn> shared;
    // FGetColumns follows kColumns order, and that is the per-target binding order GetDone
    // assumes. FWanted collects the roles of every enabled column.
    for (size_t c = 0; c < kColumns.size(); ++c) {
        const TColumn& column = kColumns[c];
        if ((column.Group & FOptions.Columns) == 0)
            continue;
        FGetColumns.push_back(c);
        FWanted = static_cast<uint16_t>(FWanted | (1u << column.Role));
        // A width of 0 marks a shared column that serves targets of either width.
        if (column.Oid64 == nullptr)
            shared.push_back({column.Oid32, column.Role, 0});
        else
            FWalkColumns.push_back({column.Oid64, column.Role, 64});
    }
    // The 32-bit twins go after all 64-bit columns. FWalkColumns thus runs 64-bit, then 32-bit,
    // then shared, with at most 22 entries, so a uint32_t mask covers it.
    for (const size_t c : FGetColumns) {
        if (kColumns[c].Oid64 != nullptr)
            FWalkColumns.push_back({kColumns[c].Oid32, kColumns[c].Role, 32});
    }
    FWalkColumns.insert(FWalkColumns.end(), shared.begin(), shared.end());
    // Each result carries its ifIndex even if no value ever arrives.
    for (size_t i = 0; i < FResults.size(); ++i)
        FResults[i].IfIndex = APlan.Targets()[i].IfIndex;
    if (FOptions.TableWalk) {
        // So many rows to a request that it holds about BindingsPerRequest bindings.
        const auto& order = FPlan.ByIfIndex();
        const size_t columns = ColumnsOf(ColumnsFor(order)).size();
        // The column count is that of all targets together, the widest set. Example: 60 bindings
        // over 4 columns gives 15 rows; over 100 columns it gives 1.
        FRowsPerRequest = std::max<size_t>(FOptions.BindingsPerRequest / columns, 1);
        // A walk never reaches over a row that is not to be read: the agent would read it too.
        std::vector<size_t> chunk;
        bool firstChunk = true;
        const auto queue = [&] {
            // A chunk is in ifIndex order, so its front is the lowest. Walking after ifIndex-1
            // returns that row first; the clamp keeps an ifIndex of 0 from giving -1.
            const int64_t after = int64_t{FPlan.Targets()[chunk.front()].IfIndex} - 1;
            // Only the first chunk asks for sysUpTime.
            QueueTableWalk(std::move(chunk), std::max<int64_t>(after, 0), firstChunk && FOptions.Uptime);
            chunk.clear();
            firstChunk = false;
        };
        for (const size_t position : order) {
            // A chunk closes when it is full or when an unread row lies between its last target
            // and the next one.
            if (!chunk.empty() && (chunk.size() == FRowsPerRequest ||
                                   FPlan.UnreadBetween(FPlan.Targets()[chunk.back()].IfIndex,
                                                       FPlan.Targets()[position].IfIndex)))
                queue();
            chunk.push_back(position);
        }
        if (!chunk.empty())
            queue();
    } else {
        std::vector<size_t> all(FResults.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        // Without table walks, every target is read by Gets in list order.
        QueueGets(all, FOptions.Uptime);
    }
}

size_t TCycleExchange::GetBatchSize() const
{
    // Targets per Get: bindings over columns, clamped to 1..BatchSize. Example: 60 bindings, 4
    // columns and BatchSize 10 give 10.
    return std::clamp<size_t>(FOptions.BindingsPerRequest / std::max<size_t>(FGetColumns.size(), 1), 1,
                              std::max<size_t>(FOptions.BatchSize, 1));
}

void TCycleExchange::QueueGets(const std::vector<size_t>& APositions, bool AUptime)
{
    const size_t batch = GetBatchSize();
    for (size_t first = 0; first < APositions.size(); first += batch) {
        TJob job;
        job.Positions.assign(APositions.begin() + static_cast<std::ptrdiff_t>(first),
                             APositions.begin() + static_cast<std::ptrdiff_t>(std::min(first + batch, APositions.size())));
        // Only the first batch carries sysUpTime.
        job.Uptime = AUptime && first == 0;
        FQueue.push_back(std::move(job));
    }
}

void TCycleExchange::QueueTableWalk(std::vector<size_t> APositions, int64_t AAfter, bool AUptime,
                                    int32_t AMinRepetitions, uint32_t AColumns)
{
    TJob job;
    // Split and continued walks pass the mask of the walk they come from, so they ask for the same
    // columns.
    job.Columns = AColumns != 0 ? AColumns : ColumnsFor(APositions);
    // At least one repetition per row. Continuations raise the minimum to FRowsPerRequest so that
    // sparse rows are covered in full batches.
    job.Repetitions = std::max(static_cast<int32_t>(APositions.size()), AMinRepetitions);
    job.Positions = std::move(APositions);
    job.TableWalk = true;
    job.Uptime = AUptime;
    job.After = AAfter;
    FQueue.push_back(std::move(job));
}

uint32_t TCycleExchange::ColumnsFor(const std::vector<size_t>& APositions) const
{
    bool any64 = false;
    bool any32 = false;
    for (const size_t position : APositions)
        (FPlan.Targets()[position].Use64 ? any64 : any32) = true;
    uint32_t mask = 0;
    for (size_t i = 0; i < FWalkColumns.size(); ++i) {
        const int width = FWalkColumns[i].Width;
        // Shared columns are always taken; width-specific ones only when the set holds a target of
        // that width.
        if (width == 0 || (width == 64 && any64) || (width == 32 && any32))
            mask |= 1u << i;
    }
    return mask;
}

std::vector<const TCycleExchange::TWalkColumn*> TCycleExchange::ColumnsOf(uint32_t AMask) const
{
    std::vector<const TWalkColumn*> columns;
    for (size_t i = 0; i < FWalkColumns.size(); ++i) {
        if (AMask & (1u << i))
            columns.push_back(&FWalkColumns[i]);
    }
    return columns;
}

bool TCycleExchange::Next(TSnmpRequest& ARequest)
{
    // An empty queue only means nothing is ready now, because Done may still queue follow-ups.
    if (FQueue.empty())
        return false;
    TJob job = std::move(FQueue.front());
    FQueue.pop_front();
    ARequest = TSnmpRequest{};
    // The tag is the job's index in FSent; Done finds the job by it.
    ARequest.Tag = FSent.size();
    if (!job.Bindings.empty()) {
        for (const auto& [position, column] : job.Bindings) {
            const TPollTarget& target = FPlan.Targets()[position];
            // Narrow forces the 32-bit forms for the fallback. Single jobs built from a refused
            // Get keep the target's own width.
            ARequest.Oids.push_back(std::string(OidFor(kColumns[column], target.Use64 && !job.Narrow)) + "." +
                                    std::to_string(target.IfIndex));
        }
    } else if (job.TableWalk) {
        ARequest.PduTag = PduTag::GetBulkRequest;
        // sysUpTime is the only non-repeater and comes first, so its value is the reply's first
        // binding.
        if (job.Uptime)
            ARequest.Oids.push_back(IfMib::SysUpTimeObject);
        // Each column OID ends in the After index, so GetBulk returns the rows that follow it.
        const std::string after = "." + std::to_string(job.After);
        for (const TWalkColumn* column : ColumnsOf(job.Columns))
            ARequest.Oids.push_back(column->Oid + after);
        ARequest.NonRepeaters = job.Uptime ? 1 : 0;
        ARequest.MaxRepetitions = job.Repetitions;
    } else {
        ARequest.Oids.reserve(job.Positions.size() * FGetColumns.size() + 1);
        for (const size_t position : job.Positions) {
            const TPollTarget& target = FPlan.Targets()[position];
            const std::string index = "." + std::to_string(target.IfIndex);
            for (const size_t c : FGetColumns)
                ARequest.Oids.push_back(OidFor(kColumns[c], target.Use64) + index);
        }
        // sysUpTime goes last; Failed relies on that position to recognise its refusal.
        if (job.Uptime)
            ARequest.Oids.push_back(IfMib::SysUpTime);
    }
    FSent.push_back(std::move(job));
    return true;
}

void TCycleExchange::Done(TSnmpReply AReply)
{
    const TJob& job = FSent[AReply.Tag];
    if (AReply.Failure)
        Failed(job, AReply.Failure);
    else if (!job.Bindings.empty())
        BindingsDone(job, AReply);
    else if (job.TableWalk)
        TableWalkDone(job, AReply);
    else
        GetDone(job, AReply);
    ++FReplies;
    // The fallback is queued once, after every reply so far including follow-ups, and never after
    // an error.
    if (FQueue.empty() && FReplies == FSent.size() && !FFallbackQueued && FError.empty())
        QueueFallback();
}

void TCycleExchange::QueueFallback()
{
    FFallbackQueued = true;
    TJob job;
    job.Narrow = true;
    // Only 64-bit targets are considered, in ifIndex order.
    for (const size_t position : FPlan.ByIfIndex()) {
        if (!FPlan.Targets()[position].Use64)
            continue;
        for (const size_t c : FGetColumns) {
            const uint16_t role = static_cast<uint16_t>(1u << kColumns[c].Role);
            // Only packet columns that have not been delivered are asked for again.
            if ((role & kPackets) == 0 || (FDelivered[position] & role) != 0)
                continue;
            job.Bindings.emplace_back(position, c);
            // Marked when queued. MissingColumns later uses the delivered bits to tell replaced
            // columns from ones still missing.
            FReplaced[position] = static_cast<uint16_t>(FReplaced[position] | role);
            // Bindings are cut into requests of BindingsPerRequest each; a remainder goes in a
            // last request.
            if (job.Bindings.size() == FOptions.BindingsPerRequest) {
                FQueue.push_back(std::move(job));
                job = TJob{};
                job.Narrow = true;
            }
        }
    }
    if (!job.Bindings.empty())
        FQueue.push_back(std::move(job));
}

void TCycleExchange::BindingsDone(const TJob& AJob, const TSnmpReply& AReply)
{
    const TReading reading = ReadingOf(AReply);
    // If the binding count differs, the whole reply is dropped and its values stay missing.
    if (AReply.Bindings.size() != AJob.Bindings.size())
        return;
    for (size_t i = 0; i < AJob.Bindings.size(); ++i) {
        const auto [position, column] = AJob.Bindings[i];
        Apply(position, kColumns[column].Role, AReply.Bindings[i], reading);
    }
}

bool TCycleExchange::WithoutRefused(std::vector<std::pair<size_t, size_t>> ABindings, int32_t AIndex)
{
    // AIndex is the 1-based error index; 0 or an index beyond the list names no binding. Refused
    // octets cannot be left out, so false hands the case back to the caller.
    if (AIndex < 1 || static_cast<size_t>(AIndex) > ABindings.size() ||
        ((1u << kColumns[ABindings[static_cast<size_t>(AIndex) - 1].second].Role) & kOctets) != 0)
        return false;
    // Example: a refusal at index 3 of (In, Out, InErrors) re-queues (In, Out).
    ABindings.erase(ABindings.begin() + (AIndex - 1));
    TJob job;
    // Single makes a further refusal repeat this step, one column at a time.
    job.Single = true;
    job.Bindings = std::move(ABindings);
    FQueue.push_back(std::move(job));
    return true;
}

void TCycleExchange::Apply(size_t APosition, int ARole, const TSnmpVarBind& ABind, const TReading& AReading)
{
    // Exception values leave both the field and its delivered bit unset.
    if (ABind.IsException())
        return;
    TPollResult& r = FResults[APosition];
    const uint64_t value = ABind.UIntValue;
    switch (ARole) {
    case RoleIn:
        r.InOctets = value;
        // Timing comes with the in-octets, so the sample time belongs to the reply that carried
        // them.
        r.Tick = AReading.Tick;
        r.AnsweredTick = AReading.Answered;
        r.Time = AReading.Time;
        break;
    case RoleOut: r.OutOctets = value; break;
    case RoleInErrors: r.InErrors = value; break;
    case RoleOutErrors: r.OutErrors = value; break;
    case RoleOper: r.OperStatus = static_cast<int32_t>(ABind.IntValue); break;
    case RoleAdmin: r.AdminStatus = static_cast<int32_t>(ABind.IntValue); break;
    case RoleInDiscards: r.InDiscards = value; break;
    case RoleOutDiscards: r.OutDiscards = value; break;
    case RoleInUnicast: r.InUnicast = value; break;
    case RoleOutUnicast: r.OutUnicast = value; break;
    case RoleInMulticast: r.InMulticast = value; break;
    case RoleOutMulticast: r.OutMulticast = value; break;
    case RoleInBroadcast: r.InBroadcast = value; break;
    // The default case covers RoleOutBroadcast, the last role.
    default: r.OutBroadcast = value; break;
    }
    const uint16_t delivered = FDelivered[APosition] |= static_cast<uint16_t>(1u << ARole);
    // Each flag needs both directions, which may arrive in different replies.
    r.Valid = (delivered & kOctets) == kOctets;
    r.ErrValid = (delivered & kErrors) == kErrors;
    r.DiscardsValid = (delivered & kDiscards) == kDiscards;
    r.UnicastValid = (delivered & kUnicast) == kUnicast;
    r.MulticastValid = (delivered & kMulticast) == kMulticast;
    r.BroadcastValid = (delivered & kBroadcast) == kBroadcast;
}

void TCycleExchange::GetDone(const TJob& AJob, const TSnmpReply& AReply)
{
    const TReading reading = ReadingOf(AReply);
    const std::vector<TSnmpVarBind>& binds = AReply.Bindings;
    const size_t columns = FGetColumns.size();
    // Example: 3 targets, 4 columns and sysUpTime expect 13 bindings; any other count drops the
    // reply.
    if (binds.size() != AJob.Positions.size() * columns + (AJob.Uptime ? 1 : 0))
        return;
    if (AJob.Uptime && !binds.back().IsException())
        FUptime = binds.back().UIntValue;
    for (size_t i = 0; i < AJob.Positions.size(); ++i) {
        for (size_t c = 0; c < columns; ++c)
            Apply(AJob.Positions[i], kColumns[FGetColumns[c]].Role, binds[i * columns + c], reading);
    }
}

void TCycleExchange::TableWalkDone(const TJob& AJob, const TSnmpReply& AReply)
{
    const TReading reading = ReadingOf(AReply);
    const std::vector<TSnmpVarBind>& binds = AReply.Bindings;
    size_t offset = 0;
    // The first binding is taken as the sysUpTime slot even when its OID does not match.
    if (AJob.Uptime && !binds.empty()) {
        if (NormalizeOid(binds[0].Oid) == IfMib::SysUpTime && !binds[0].IsException())
            FUptime = binds[0].UIntValue;
        offset = 1;
    }
    const std::vector<const TWalkColumn*> columns = ColumnsOf(AJob.Columns);
    const int64_t last = FPlan.Targets()[AJob.Positions.back()].IfIndex;
    // Rows come one after another, a binding per column. How far the answer reached is told
    // by the first column of its last complete row: an agent may cut the last row short.
    const size_t completeRows = (binds.size() - offset) / columns.size();
    int64_t reached = AJob.After;
    bool ended = completeRows == 0;
    // Within a column every row must come after the one before: an agent whose rows start
    // over or jump back has a broken table, and the rest of that column's answer is not used.
    std::vector<int64_t> previous(columns.size(), AJob.After);
    std::vector<bool> disordered(columns.size(), false);
    for (size_t i = offset; i < binds.size(); ++i) {
        const size_t c = (i - offset) % columns.size();
        const TWalkColumn& column = *columns[c];
        const TSnmpVarBind& bind = binds[i];
        // Only the first column of a complete row decides how far the walk reached or whether it
        // ended.
        const bool counts = c == 0 && (i - offset) / columns.size() < completeRows;
        if (disordered[c])
            continue;
        // Leaving the column's subtree ends that column, but only a counting binding ends the
        // walk.
        if (bind.ValueType == ValueTag::EndOfMibView || !OidInSubtree(bind.Oid, column.Oid)) {
            ended = ended || counts;
            continue;
        }
        const int64_t ifIndex = OidLastArc(bind.Oid);
        if (ifIndex <= previous[c]) {
            disordered[c] = true;
            // Only the first disorder of the cycle is reported.
            if (FOrderFault.empty())
                FOrderFault = "Spalte " + std::string(column.Oid) + ": OID " + NormalizeOid(bind.Oid) + " folgt auf " +
                              column.Oid + "." + std::to_string(previous[c]) + " (nicht aufsteigend)";
            continue;
        }
        previous[c] = ifIndex;
        if (counts)
            reached = std::max(reached, ifIndex);
        // Rows at or below After are skipped, and so are rows past the job's last target, which
        // may belong to the next chunk.
        if (ifIndex <= AJob.After || ifIndex > last)
            continue;
        const std::optional<size_t> position = FPlan.PositionOf(ifIndex);
        if (!position) {
            // Rows outside the plan are counted once per row, on the first column.
            FForeignRows += c == 0 ? 1 : 0;
            continue;
        }
        // A width-specific column is applied only to targets of its own width.
        if (column.Width == 0 || column.Width == (FPlan.Targets()[*position].Use64 ? 64 : 32))
            Apply(*position, column.Role, bind, reading);
    }
    // Rows the answer did not reach (rows between the targets, or an agent that sends fewer
    // repetitions): the walk goes on from where it ended, a full GetBulk at a time.
    if (ended || reached <= AJob.After || reached >= last)
        return;
    std::vector<size_t> rest;
    // The list is never empty: reached is below last, so at least the last target remains.
    for (const size_t position : AJob.Positions) {
        if (FPlan.Targets()[position].IfIndex > reached)
            rest.push_back(position);
    }
    // The continuation drops sysUpTime and asks for at least FRowsPerRequest rows.
    QueueTableWalk(std::move(rest), reached, false, static_cast<int32_t>(FRowsPerRequest), AJob.Columns);
}

std::string TCycleExchange::TableFault() const
{
    // A disordered column is reported before any missing row. An empty result means no fault.
    if (!FOrderFault.empty())
        return FOrderFault;
    for (const size_t position : FPlan.ByIfIndex()) {
        if ((FDelivered[position] & kOctets) == kOctets)
            continue;
        const TPollTarget& target = FPlan.Targets()[position];
        for (const size_t c : FGetColumns) {
            const uint16_t role = static_cast<uint16_t>(1u << kColumns[c].Role);
            // Reports the first missing octets column of the first target, in ifIndex order, that
            // lacks one.
            if ((role & kOctets) != 0 && (FDelivered[position] & role) == 0) {
                const std::string column = OidFor(kColumns[c], target.Use64);
                return "Spalte " + column + " ohne Zeile für ifIndex " + std::to_string(target.IfIndex) + " (OID " +
                       column + "." + std::to_string(target.IfIndex) + ")";
            }
        }
    }
    return {};
}

std::vector<TCycleExchange::TMissingColumn> TCycleExchange::MissingColumns() const
{
    std::vector<TMissingColumn> missing;
    for (const size_t position : FPlan.ByIfIndex()) {
        // The lacking roles are the wanted non-octet roles not delivered, plus the roles the
        // fallback re-requested.
        const uint16_t lacking = static_cast<uint16_t>((FWanted & ~kOctets & ~FDelivered[position]) | FReplaced[position]);
        for (const size_t c : FGetColumns) {
            const uint16_t role = static_cast<uint16_t>(1u << kColumns[c].Role);
            if ((lacking & role) == 0)
                continue;
            const std::string oid = OidFor(kColumns[c], FPlan.Targets()[position].Use64);
            // Replaced means the fallback delivered the column. A re-requested column that is
            // still undelivered counts as missing.
            const bool replaced = (FDelivered[position] & role) != 0;
            // Entries are grouped by OID and replaced flag. Example: three targets lacking
            // ifInErrors give one entry with Targets 3.
            const auto known = std::find_if(missing.begin(), missing.end(), [&](const TMissingColumn& AColumn) {
                return AColumn.Oid == oid && AColumn.Replaced == replaced;
            });
            if (known != missing.end())
                ++known->Targets;
            else
                missing.push_back({oid, 1, replaced});
        }
    }
    return missing;
}

void TCycleExchange::Failed(const TJob& AJob, const TSnmpFailure& AFailure)
{
    // A column refused among single bindings is left out (a v1 agent refuses the whole
    // request for one); the 32-bit forms of the packet columns stay missing where refused.
    if (!AJob.Bindings.empty() && AFailure.Kind == TFailureKind::Status) {
        // A non-single bindings job, which is a fallback batch, is dropped whole on a status
        // failure.
        if (AJob.Single)
            WithoutRefused(AJob.Bindings, AFailure.Index);
        return;
    }
    if (AFailure.Kind == TFailureKind::Timeout) {
        // The agent is gone for now; the remaining requests would only wait as well.
        FError = AFailure.Message;
        // Done queues no fallback once FError is set.
        FTimedOut = true;
        return;
    }
    if (AFailure.Kind == TFailureKind::Status) {
        if (AJob.TableWalk) {
            // Too many rows for the agent's buffer: two walks of half the rows each. Any other
            // rejection: the same rows by Gets, with their rules.
            if (AFailure.Status == TErrorStatus::tooBig && AJob.Positions.size() > 1) {
                // Example: 5 rows split into 2 and 3. The second walk starts after the ifIndex of
                // the first half's last target, and only the first half keeps sysUpTime.
                const auto half = static_cast<std::ptrdiff_t>(AJob.Positions.size() / 2);
                QueueTableWalk({AJob.Positions.begin(), AJob.Positions.begin() + half}, AJob.After, AJob.Uptime, 0,
                               AJob.Columns);
                QueueTableWalk({AJob.Positions.begin() + half, AJob.Positions.end()},
                               FPlan.Targets()[AJob.Positions[static_cast<size_t>(half) - 1]].IfIndex, false, 0,
                               AJob.Columns);
            } else {
                // The same rows are read again by Gets, which isolate refusals target by target.
                QueueGets(AJob.Positions, AJob.Uptime);
            }
            return;
        }
        // sysUpTime's 1-based index is that of the last binding. Example: 2 targets with 4 columns
        // put it at 9.
        const size_t uptimeIndex = AJob.Positions.size() * FGetColumns.size() + 1;
        if (AJob.Uptime && static_cast<size_t>(AFailure.Index) == uptimeIndex) {
            // A v1 view without sysUpTime.0: the cycles go on without it.
            FUptimeRefused = true;
            QueueGets(AJob.Positions, false);
            return;
        }
        if (AJob.Positions.size() > 1) {
            // A v1 agent rejects the whole request (noSuchName) when one interface is missing;
            // one request per interface isolates it.
            for (const size_t position : AJob.Positions) {
                // Single jobs end in the per-target handling below when refused again.
                TJob single;
                single.Positions = {position};
                single.Single = true;
                FQueue.push_back(std::move(single));
            }
            return;
        }
    }
    // An interface refused on its own for a column other than its octets goes without that
    // column; one that fails otherwise stays invalid for the cycle.
    if (AFailure.Kind == TFailureKind::Status && AJob.Positions.size() == 1) {
        std::vector<std::pair<size_t, size_t>> bindings;
        for (const size_t c : FGetColumns)
            bindings.emplace_back(AJob.Positions.front(), c);
        // False means the octets were refused or the index was unknown; the target then fails
        // below.
        if (WithoutRefused(std::move(bindings), AFailure.Index))
            return;
    }
    // A failure on a non-single job, or of a kind AffectsOnlyThisRequest rejects, becomes the
    // cycle's error.
    if (!AJob.Single || !AffectsOnlyThisRequest(AFailure.Kind))
        FError = AFailure.Message;
}

} // namespace Snmp
