/*
 * Keeps the traffic state of one interface. It turns successive readings of the octet, error,
 * discard and packet counters into current rates, peaks, averages and a bounded, time-ordered
 * history. ApplyResult takes each poll result and compares it with the previous reading held in
 * the FPrev fields. OctetDelta rejects implausible wraps, and the sample goes to AddSample, or
 * waits in FPending while the result is tentative until a later result settles it. ResetCounters
 * drops the previous reading so that the next result only becomes the reference, and ResetStats
 * clears the derived figures and the history.
 */
#include "monitor/port_info.h"

#include "monitor/if_mib.h"
#include "monitor/tick.h"
#include "util/text_format.h"
#include "util/text_util.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace Snmp {

namespace {

// The highest value of a 32-bit counter; a wrap passes through kMax32 + 1.
constexpr uint64_t kMax32 = 0xFFFFFFFFull;
// Readings closer together than this give rates dominated by timing noise.
constexpr double kMinIntervalSeconds = 0.05;

// For example, 250 Mbit/s on a 1 Gbit/s port gives 25; an unknown speed of 0 gives 0 rather than a
// division by zero.
double Percent(double ARate, uint64_t ASpeed)
{
    return ASpeed == 0 ? 0.0 : ARate / static_cast<double>(ASpeed) * 100.0;
}

} // namespace

// A counter that did not go down gives the plain difference. A 32-bit counter that went lower is
// taken as one wrap: previous 4294967290 and current 5 give 4294967296 − 4294967285 = 11. A 64-bit
// counter that went lower gives false with a delta of 0.
bool CounterDelta(uint64_t APrevious, uint64_t ACurrent, bool AIs64, uint64_t& ADelta) noexcept
{
    if (ACurrent >= APrevious) {
        ADelta = ACurrent - APrevious;
        return true;
    }
    if (!AIs64 && APrevious <= kMax32) {
        ADelta = (kMax32 + 1) - (APrevious - ACurrent);
        return true;
    }
    ADelta = 0;
    return false;
}

bool OctetDelta(uint64_t APrevious, uint64_t ACurrent, bool AIs64, double ASeconds, uint64_t ALimitBps,
                uint64_t& ADelta) noexcept
{
    if (!CounterDelta(APrevious, ACurrent, AIs64, ADelta))
        return false;
    // A forward move, or no known speed at all, is accepted without the plausibility test.
    if (ACurrent >= APrevious || ALimitBps == 0)
        return true;
    // A wrap: possible only if the port could have carried that much since the last reading.
    if (static_cast<double>(ADelta) * 8.0 <= static_cast<double>(ALimitBps) * 1.1 * ASeconds)
        return true;
    ADelta = 0;
    return false;
}

std::string TPortInfo::DisplayName() const
{
    return Name.empty() ? Descr : Name;
}

// The alias comes first; otherwise the description, unless it only repeats the display name
// (ignoring ASCII case).
std::string TPortInfo::Description() const
{
    if (!Alias.empty())
        return Alias;
    return Util::SameTextAscii(Descr, DisplayName()) ? std::string() : Descr;
}

bool TPortInfo::IsUp() const noexcept
{
    return OperStatus == IfMib::OperStatusUp;
}

void TPortInfo::AddIp(const std::string& AIp)
{
    // An address already present, ignoring ASCII case, is not added again.
    const bool known = std::any_of(IpAddresses.begin(), IpAddresses.end(),
                                   [&](const std::string& AEntry) { return Util::SameTextAscii(AEntry, AIp); });
    if (!known)
        IpAddresses.push_back(AIp);
}

std::string TPortInfo::IpText() const
{
    std::string text;
    for (const std::string& ip : IpAddresses) {
        if (!text.empty())
            text += ", ";
        text += ip;
    }
    return text;
}

std::string TPortInfo::IpSortKey() const
{
    for (const std::string& ip : IpAddresses) {
        const auto parts = Util::SplitText(ip, "./");
        if (parts.size() >= 4 && ip.find(':') == std::string::npos)
            return Util::Format("4 %.3d.%.3d.%.3d.%.3d", Util::IntOrZero(parts[0]), Util::IntOrZero(parts[1]),
                                Util::IntOrZero(parts[2]), Util::IntOrZero(parts[3]));
    }
    return IpAddresses.empty() ? std::string() : "6 " + IpAddresses.front();
}

double TPortInfo::InPct() const noexcept
{
    return Percent(InBps, SpeedBps);
}

double TPortInfo::OutPct() const noexcept
{
    return Percent(OutBps, SpeedBps);
}

double TPortInfo::AvgIn() const noexcept
{
    // The average is taken over every sample since the last ResetStats, including late ones.
    return SampleCount > 0 ? SumIn / SampleCount : 0.0;
}

double TPortInfo::AvgOut() const noexcept
{
    return SampleCount > 0 ? SumOut / SampleCount : 0.0;
}

void TPortInfo::ApplyResult(const TPollResult& AResult, int32_t AIntervalMs, uint64_t ALargestSpeedBps)
{
    // An invalid result leaves everything unchanged, including the reference reading.
    if (!AResult.Valid)
        return;
    // A status of 0 or less was not delivered, so the last known state stays.
    if (AResult.OperStatus > 0)
        OperStatus = AResult.OperStatus;
    // Take adds the waiting sample into the history as a late one. Any settle other than None then
    // discards whatever was waiting.
    if (AResult.Settle == TSettle::Take && FPending.Valid)
        AddSample(FPending, true);
    if (AResult.Settle != TSettle::None)
        FPending = {};
    // Returning here leaves the FPrev fields as they were, so the next rate is measured from the
    // last reading that was kept.
    if (AResult.Unrefreshed)
        return;
    // The time the agent gave the value is used where known; otherwise the time the reading
    // arrived.
    const int64_t tick = AResult.ValueTickKnown ? AResult.ValueTick : AResult.Tick;
    // After a restart, or for a reference-only result, no rate is made; the reading only becomes
    // the new reference.
    if (FHasPrev && !AResult.DeviceRestarted && !AResult.ReferenceOnly) {
        // A known SinceTick replaces the previous reading's tick as the start of the span.
        const int64_t since = AResult.SinceTickKnown ? AResult.SinceTick : FPrevTick;
        const double dt = static_cast<double>(tick - since) / TickFrequency;
        // Two readings close together (a late answer, then a prompt one) would turn timing
        // jitter into a rate: they make no sample, the newer one only becomes the reference.
        const double minGap = std::max(kMinIntervalSeconds, AIntervalMs / 2000.0);
        const uint64_t limit = SpeedBps > 0 ? SpeedBps : ALargestSpeedBps;
        uint64_t inDelta = 0;
        uint64_t outDelta = 0;
        // A flagged discontinuity is counted but makes no sample, and the reference still moves on
        // to this reading.
        if (AResult.CounterDiscontinuity) {
            ++Discontinuities;
        } else if (dt > minGap) {
            // Both directions must pass, otherwise the whole sample is dropped and counted as a
            // discontinuity. Rates are in bits per second: 1,000,000 bytes over 2 s give
            // 4,000,000.
            if (OctetDelta(FPrevIn, AResult.InOctets, Use64, dt, limit, inDelta) &&
                OctetDelta(FPrevOut, AResult.OutOctets, Use64, dt, limit, outDelta)) {
                TPendingSample sample;
                sample.Valid = true;
                sample.Sample = {AResult.Time, static_cast<double>(inDelta) * 8.0 / dt,
                                 static_cast<double>(outDelta) * 8.0 / dt};
                if (AResult.ErrValid && FPrevErrValid) {
                    sample.ErrValid = true;
                    // inDelta and outDelta are reused as scratch here once the rates are set.
                    // Error counters are treated as 32-bit, and a fall that cannot be a wrap gives
                    // 0.
                    sample.InErrDelta = CounterDelta(FPrevInErr, AResult.InErrors, false, inDelta) ? inDelta : 0;
                    sample.OutErrDelta = CounterDelta(FPrevOutErr, AResult.OutErrors, false, outDelta) ? outDelta : 0;
                }
                if (AResult.DiscardsValid && FPrevDiscardsValid) {
                    sample.DiscardsValid = true;
                    uint64_t delta = 0;
                    // The in and out discards are added into one delta; a direction that fell
                    // beyond a wrap adds nothing.
                    if (CounterDelta(FPrevInDiscards, AResult.InDiscards, false, delta))
                        sample.DiscardDelta += delta;
                    if (CounterDelta(FPrevOutDiscards, AResult.OutDiscards, false, delta))
                        sample.DiscardDelta += delta;
                }
                // Needs FPrevCounts, which is only filled while KeepCounts is set.
                if (KeepCounts)
                    sample.Counts = CountsSince(AResult, dt);
                // A tentative sample waits in FPending, replacing any sample already waiting,
                // until a later result's Settle decides about it.
                if (AResult.Tentative)
                    FPending = sample;
                else
                    AddSample(sample);
            } else {
                ++Discontinuities;
            }
        }
    }
    // The reference moves on even when no sample was made, so the next span starts here.
    FPrevIn = AResult.InOctets;
    FPrevOut = AResult.OutOctets;
    FPrevInErr = AResult.InErrors;
    FPrevOutErr = AResult.OutErrors;
    FPrevErrValid = AResult.ErrValid;
    FPrevInDiscards = AResult.InDiscards;
    FPrevOutDiscards = AResult.OutDiscards;
    FPrevDiscardsValid = AResult.DiscardsValid;
    if (KeepCounts)
        FPrevCounts = AResult;
    FPrevTick = tick;
    FHasPrev = true;
}

TCountSample TPortInfo::CountsSince(const TPollResult& AResult, double ASeconds) const
{
    // NaN marks a rate that could not be computed.
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    const TPollResult& before = FPrevCounts;
    // Per second from two readings of a counter; none where either lacks it or it broke off.
    const auto rate = [&](bool AValid, uint64_t APrevious, uint64_t ACurrent, bool AIs64) {
        uint64_t delta = 0;
        return AValid && CounterDelta(APrevious, ACurrent, AIs64, delta) ? static_cast<float>(delta / ASeconds)
                                                                         : kNone;
    };
    // Every rate starts as NaN and stays so unless both readings carry the counter.
    TCountSample counts{AResult.Time, kNone, kNone, kNone, kNone, kNone, kNone};
    const bool errors = AResult.ErrValid && before.ErrValid;
    counts.InErrors = rate(errors, before.InErrors, AResult.InErrors, false);
    counts.OutErrors = rate(errors, before.OutErrors, AResult.OutErrors, false);
    const bool discards = AResult.DiscardsValid && before.DiscardsValid;
    counts.InDiscards = rate(discards, before.InDiscards, AResult.InDiscards, false);
    counts.OutDiscards = rate(discards, before.OutDiscards, AResult.OutDiscards, false);
    // The unicast packets, with multicast and broadcast where both readings carry them.
    if (AResult.UnicastValid && before.UnicastValid) {
        // Packet counters use the port's counter width; errors and discards always count as
        // 32-bit.
        counts.InPackets = rate(true, before.InUnicast, AResult.InUnicast, Use64);
        counts.OutPackets = rate(true, before.OutUnicast, AResult.OutUnicast, Use64);
        const std::pair<bool, std::array<uint64_t TPollResult::*, 2>> more[] = {
            {AResult.MulticastValid && before.MulticastValid, {&TPollResult::InMulticast, &TPollResult::OutMulticast}},
            {AResult.BroadcastValid && before.BroadcastValid, {&TPollResult::InBroadcast, &TPollResult::OutBroadcast}},
        };
        for (const auto& [valid, fields] : more) {
            if (!valid)
                continue;
            // A NaN rate for multicast or broadcast makes the packet total NaN as well.
            counts.InPackets += rate(true, before.*fields[0], AResult.*fields[0], Use64);
            counts.OutPackets += rate(true, before.*fields[1], AResult.*fields[1], Use64);
        }
    }
    return counts;
}

void TPortInfo::AddSample(const TPendingSample& ASample, bool ALate)
{
    // A late sample (one kept aside) goes into the history at its time; the current rates stay.
    if (!ALate) {
        InBps = ASample.Sample.InBps;
        OutBps = ASample.Sample.OutBps;
        if (ASample.ErrValid) {
            InErrDelta = ASample.InErrDelta;
            OutErrDelta = ASample.OutErrDelta;
        }
        DiscardDelta = ASample.DiscardsValid ? ASample.DiscardDelta : 0;
    }
    // The first sample after ResetCounters that is not late records where a measurement segment
    // starts.
    if (!ALate && std::exchange(FFreshStart, false))
        MeasurementStarts.push_back(ASample.Sample.Time);
    PeakIn = std::max(PeakIn, ASample.Sample.InBps);
    PeakOut = std::max(PeakOut, ASample.Sample.OutBps);
    SumIn += ASample.Sample.InBps;
    SumOut += ASample.Sample.OutBps;
    ++SampleCount;
    // Samples are appended while they arrive in order; a late sample goes in after any of equal
    // time, so the history stays sorted.
    if (History.empty() || History.back().Time <= ASample.Sample.Time) {
        History.push_back(ASample.Sample);
    } else {
        const auto at = std::upper_bound(History.begin(), History.end(), ASample.Sample.Time,
                                         [](double ATime, const TTrafficSample& AItem) { return ATime < AItem.Time; });
        History.insert(at, ASample.Sample);
    }
    // A negative limit counts as 0; the oldest samples are dropped first.
    const auto limit = static_cast<size_t>(std::max(HistoryLimit, 0));
    if (History.size() > limit)
        History.erase(History.begin(), History.begin() + static_cast<std::ptrdiff_t>(History.size() - limit));
    // The count is capped at the history size, so dropped samples are not reported as unexported.
    UnexportedSamples = std::min(UnexportedSamples + 1, static_cast<int32_t>(History.size()));
    // Segment starts older than the oldest kept sample are removed.
    std::erase_if(MeasurementStarts, [&](double ATime) { return ATime < History.front().Time; });
    if (ASample.Counts) {
        const TCountSample& counts = *ASample.Counts;
        if (Counts.empty() || Counts.back().Time <= counts.Time)
            Counts.push_back(counts);
        else
            Counts.insert(std::upper_bound(Counts.begin(), Counts.end(), counts.Time,
                                           [](double ATime, const TCountSample& AItem) { return ATime < AItem.Time; }),
                          counts);
        if (Counts.size() > limit)
            Counts.erase(Counts.begin(), Counts.begin() + static_cast<std::ptrdiff_t>(Counts.size() - limit));
    }
    // The recording is separate from the history and is not bound by HistoryLimit.
    if (Recording)
        Recorded.push_back(ASample.Sample);
}

// APast must be sorted by time, because lower_bound only takes the part before the first kept
// sample. Only the newest of those that still fit under the limit are inserted: with a limit of
// 100 and 90 kept, the last 10 go in.
void TPortInfo::PrependHistory(std::span<const TTrafficSample> APast)
{
    const double first = History.empty() ? std::numeric_limits<double>::infinity() : History.front().Time;
    const auto end = std::lower_bound(APast.begin(), APast.end(), first,
                                      [](const TTrafficSample& AItem, double ATime) { return AItem.Time < ATime; });
    const auto limit = static_cast<size_t>(std::max(HistoryLimit, 0));
    const size_t room = limit - std::min(History.size(), limit);
    const auto count = static_cast<std::ptrdiff_t>(std::min(static_cast<size_t>(end - APast.begin()), room));
    History.insert(History.begin(), end - count, end);
}

void TPortInfo::ResetCounters() noexcept
{
    // The history and figures stay; only the next reading's role changes, since it becomes the
    // reference only.
    FHasPrev = false;
    FFreshStart = true;
    FPending = {};
}

void TPortInfo::ResetStats() noexcept
{
    InBps = 0;
    OutBps = 0;
    InErrDelta = 0;
    OutErrDelta = 0;
    DiscardDelta = 0;
    PeakIn = 0;
    PeakOut = 0;
    SumIn = 0;
    SumOut = 0;
    SampleCount = 0;
    History.clear();
    Counts.clear();
    MeasurementStarts.clear();
    UnexportedSamples = 0;
}

void SetHistoryLimit(std::vector<TPortInfo>& APorts, int32_t ALimit) noexcept
{
    for (TPortInfo& port : APorts)
        port.HistoryLimit = ALimit;
}

TUnexportedHistory UnexportedHistory(std::span<const TPortInfo> APorts) noexcept
{
    constexpr double kSecondsPerDay = 86400;
    TUnexportedHistory unexported;
    for (const TPortInfo& port : APorts) {
        // The count is clamped to 0 to History.size().
        const auto count = std::min(static_cast<size_t>(std::max(port.UnexportedSamples, 0)), port.History.size());
        if (count == 0)
            continue;
        unexported.Samples = std::max(unexported.Samples, static_cast<int32_t>(count));
        const double first = port.History[port.History.size() - count].Time;
        // OLE dates count in days, so the span times 86400 gives seconds. Both figures are maxima
        // over the ports, not sums.
        unexported.Seconds = std::max(unexported.Seconds, (port.History.back().Time - first) * kSecondsPerDay);
    }
    return unexported;
}

void MarkExported(std::span<TPortInfo> APorts) noexcept
{
    // Only the counters are reset; the history itself is kept.
    for (TPortInfo& port : APorts)
        port.UnexportedSamples = 0;
}

} // namespace Snmp
