#include "monitor/counter_refresh.h"

#include "monitor/tick.h"

#include <algorithm>
#include <cmath>

namespace Snmp {

namespace {

constexpr int64_t Ticks(double ASeconds)
{
    return static_cast<int64_t>(ASeconds * TickFrequency);
}

double Seconds(int64_t ATicks)
{
    return static_cast<double>(ATicks) / TickFrequency;
}

// A window this narrow shows a refresh moment, not just a poll.
constexpr int64_t kFineWidth = Ticks(0.35);

int64_t Median(std::span<const int64_t> AValues)
{
    std::array<int64_t, TCounterRefresh::GapsKept> sorted{};
    std::copy(AValues.begin(), AValues.end(), sorted.begin());
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(AValues.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.begin() + static_cast<std::ptrdiff_t>(AValues.size()));
    return *middle;
}

// The mean of the gaps, leaving out those that span a refresh the interface skipped (no
// traffic in that period) or an idle stretch: the mean, unlike the median, is right when the
// interval does not divide the period (refreshes every 3 s seen at 2 s: gaps of 2 and 4).
int64_t MeanGap(std::span<const int64_t> AValues)
{
    const int64_t median = Median(AValues);
    int64_t sum = 0;
    int64_t count = 0;
    for (const int64_t gap : AValues) {
        if (gap * 4 <= median * 7) {
            sum += gap;
            ++count;
        }
    }
    return count > 0 ? sum / count : median;
}

uint64_t Distance(uint64_t A, uint64_t B)
{
    return A > B ? A - B : B - A;
}

} // namespace

void TCounterRefresh::TGaps::Push(int64_t AGap)
{
    Values[Next] = AGap;
    Next = static_cast<uint8_t>((Next + 1) % GapsKept);
    Count = static_cast<uint8_t>(std::min<size_t>(Count + 1u, GapsKept));
    Longest = *std::max_element(Values.begin(), Values.begin() + Count);
}

TCounterRefresh::TCounterRefresh(int32_t AIntervalMs) : FIntervalTicks(int64_t{AIntervalMs} * (TickFrequency / 1000)) {}

std::optional<double> TCounterRefresh::PeriodSeconds() const
{
    return FPeriod > 0 ? std::optional<double>(Seconds(FPeriod)) : std::nullopt;
}

void TCounterRefresh::Relearn(TTrack& ATrack) const
{
    const std::span<const int64_t> seen(ATrack.Seen.Values.data(), ATrack.Seen.Count);
    const std::span<const int64_t> fine(ATrack.Fine.Values.data(), ATrack.Fine.Count);
    // The polls show the period where they see unchanged readings between the changes; quick
    // reads show it where every poll sees a change.
    if (ATrack.Seen.Count >= 3 && !EveryCycle(ATrack))
        ATrack.Period = MeanGap(seen);
    else if (ATrack.Fine.Count >= 1)
        ATrack.Period = MeanGap(fine);
    else if (ATrack.Seen.Count >= 3)
        ATrack.Period = MeanGap(seen);
    else
        ATrack.Period = 0;
}

bool TCounterRefresh::EveryCycle(const TTrack& ATrack) const
{
    return ATrack.Seen.Count >= 3 && ATrack.Seen.Longest * 2 <= FIntervalTicks * 3;
}

int64_t TCounterRefresh::GridPeriod(const TTrack& ATrack) const
{
    if (ATrack.Period > 0 && ATrack.Fine.Count >= 1 && (EveryCycle(ATrack) || ATrack.Seen.Count < 3))
        return ATrack.Period;
    if (ATrack.Period > 0 && ATrack.Seen.Count >= 3 && !EveryCycle(ATrack)) {
        // Only a period that the recent gaps agree with: one that is changing would lay the
        // refreshes on a grid they no longer follow.
        const int64_t slack = FIntervalTicks / 2 + ATrack.Period / 20;
        for (uint8_t k = 0; k < ATrack.Seen.Count; ++k) {
            if (std::llabs(ATrack.Seen.Values[k] - ATrack.Period) > slack)
                return 0;
        }
        return ATrack.Period;
    }
    if (EveryCycle(ATrack) && FGridPeriod > 0)
        return FGridPeriod;
    return 0;
}

std::optional<int64_t> TCounterRefresh::Predicted(const TTrack& ATrack, int64_t ATick) const
{
    const int64_t period = GridPeriod(ATrack);
    const TTrack* source = &ATrack;
    if (period > 0 && !ATrack.Locked && FGridSource < FTracks.size())
        source = &FTracks[FGridSource];
    if (period <= 0 || !source->Locked)
        return std::nullopt;
    const int64_t latest = source->Hi;
    const int64_t steps = (ATick - latest) >= 0 ? (ATick - latest) / period : -((latest - ATick + period - 1) / period);
    return latest + steps * period;
}

bool TCounterRefresh::Observe(TTrack& ATrack, uint64_t AIn, uint64_t AOut, int64_t ATick)
{
    if (!ATrack.Observed) {
        ATrack.Observed = true;
        ATrack.ObsIn = AIn;
        ATrack.ObsOut = AOut;
        ATrack.ObsTick = ATick;
        const std::optional<int64_t> predicted = Predicted(ATrack, ATick);
        ATrack.ObsValueTick = predicted.value_or(ATick);
        ATrack.ObsOnGrid = predicted.has_value();
        return false;
    }
    const bool changed = AIn != ATrack.ObsIn || AOut != ATrack.ObsOut;
    if (changed) {
        const int64_t a = ATrack.ObsTick;
        const int64_t b = ATick;
        if (ATrack.LastChangeTick != 0 || ATrack.LastChangeWidth != 0) {
            const int64_t gap = b - ATrack.LastChangeTick;
            // An idle stretch longer than any agent's cache says nothing about the agent.
            if (gap <= Ticks(UnknownHoldSeconds)) {
                ATrack.Seen.Push(gap);
                if (ATrack.LastChangeWidth <= kFineWidth && b - a <= kFineWidth)
                    ATrack.Fine.Push(gap);
            }
        }
        ATrack.LastDelta = Distance(AIn, ATrack.ObsIn) + Distance(AOut, ATrack.ObsOut);
        ATrack.LastChangeTick = b;
        ATrack.LastChangeWidth = std::max<int64_t>(b - a, 1);
        Relearn(ATrack);

        // The window of this refresh, narrowed by the grid of the earlier ones.
        int64_t lo = a;
        int64_t hi = b;
        const int64_t period = GridPeriod(ATrack);
        bool onGrid = false;
        const TTrack* source = ATrack.Locked ? &ATrack : (FGridSource < FTracks.size() ? &FTracks[FGridSource] : nullptr);
        if (period > 0 && source != nullptr && source->Locked) {
            const int64_t steps = (b - source->Lo) >= 0 ? (b - source->Lo) / period : -1;
            if (steps >= 0) {
                // Timers wander a little: the prediction is widened by a tenth of a period.
                const int64_t slack = std::max(period / 10, Ticks(0.2));
                const int64_t predictedLo = source->Lo + steps * period;
                const int64_t predictedHi = source->Hi + steps * period;
                const int64_t narrowLo = std::max(predictedLo, a);
                const int64_t narrowHi = std::min(predictedHi, b);
                if (narrowLo <= narrowHi) {
                    lo = narrowLo;
                    hi = narrowHi;
                    onGrid = true;
                } else if (std::max(predictedLo - slack, a) <= std::min(predictedHi + slack, b)) {
                    lo = std::max(predictedLo - slack, a);
                    hi = std::min(predictedHi + slack, b);
                    onGrid = true;
                }
            }
        }
        ATrack.Locked = true;
        ATrack.Lo = lo;
        ATrack.Hi = hi;
        // The refresh is taken at the latest moment its window allows: exact for an agent that
        // refreshes when asked, and the same offset at every refresh of one that refreshes on
        // a timer, which the rate does not see.
        ATrack.ObsValueTick = hi;
        ATrack.ObsOnGrid = onGrid;

        // Over many periods, two narrow windows give the period far better than one gap.
        if (!onGrid || hi - lo > kFineWidth) {
            // Nothing to measure against.
        } else if (!ATrack.Baseline) {
            ATrack.Baseline = true;
            ATrack.BaselineTick = hi;
        } else {
            const int64_t span = hi - ATrack.BaselineTick;
            const int64_t steps = (span + period / 2) / period;
            const int64_t refined = steps > 0 ? span / steps : 0;
            if (std::llabs(refined - period) * 10 > period)
                ATrack.BaselineTick = hi;   // the agent's period changed: measure anew
            else if (steps >= 4)
                ATrack.Period = refined;
        }
    }
    ATrack.ObsIn = AIn;
    ATrack.ObsOut = AOut;
    ATrack.ObsTick = ATick;
    return changed;
}

int64_t TCounterRefresh::HoldLimit(const TTrack& ATrack) const
{
    // The longest gap the interface took, else the device's: the interfaces of one agent are
    // cached alike more often than not.
    // An interface whose gaps are irregular carries sporadic traffic and skips refreshes: the
    // device's habit says more of when it is refreshed.
    if (ATrack.Seen.Longest > 0 && (GridPeriod(ATrack) > 0 || FLongestGap == 0))
        return ATrack.Seen.Longest + FIntervalTicks;
    if (FLongestRegularGap > 0)
        return FLongestRegularGap + FIntervalTicks;
    if (FLongestGap > 0)
        return FLongestGap + FIntervalTicks;
    return Ticks(UnknownHoldSeconds);
}

void TCounterRefresh::Restart()
{
    // The device's refresh habit stays; what it counted before does not.
    for (TTrack& track : FTracks) {
        track.Valid = false;
        track.Moved = false;
        track.Idle = false;
        track.Pending = TPending::None;
        track.Observed = false;
    }
    FAnyMoved = false;
}

void TCounterRefresh::Apply(std::span<const TPollTarget> ATargets, std::vector<TPollResult>& AResults)
{
    if (FTracks.size() != ATargets.size()) {
        FTracks.assign(ATargets.size(), {});
        FAnyMoved = false;
    }
    if (std::any_of(AResults.begin(), AResults.end(), [](const TPollResult& AResult) { return AResult.DeviceRestarted; }))
        Restart();
    const size_t count = std::min(AResults.size(), FTracks.size());

    // First the changes: whether an unchanged interface is idle depends on the others.
    bool anyChange = false;
    bool movedTwice = false;
    // Interfaces refreshed at regular gaps: whether they move together tells an agent that
    // refreshes all at once from one that refreshes each at its own moment.
    size_t regularMoved = 0;
    int64_t firstRegularTick = 0;
    int64_t cycleTick = 0;
    FUnchanged.clear();
    for (size_t i = 0; i < count; ++i) {
        TPollResult& result = AResults[i];
        TTrack& track = FTracks[i];
        if (!result.Valid) {
            // After an outage the next reading starts the interface afresh.
            track.Valid = false;
            track.Moved = false;
            track.Pending = TPending::None;
            continue;
        }
        cycleTick = cycleTick == 0 ? result.Tick : std::min(cycleTick, result.Tick);
        Observe(track, result.InOctets, result.OutOctets, result.Tick);
        FLongestGap = std::max(FLongestGap, track.Seen.Longest);
        result.ValueTick = track.ObsValueTick;
        result.ValueTickKnown = true;
        if (!track.Valid) {
            track.Valid = true;
            track.Idle = false;
            track.Changed = false;
            track.In = result.InOctets;
            track.Out = result.OutOctets;
            track.FirstTick = result.Tick;
            track.TakenTick = result.Tick;
            track.RefOnGrid = track.ObsOnGrid;
            result.ReferenceOnly = true;
            continue;
        }
        if (result.InOctets == track.In && result.OutOctets == track.Out) {
            FUnchanged.push_back(i);
            continue;
        }
        // A refresh of this interface.
        anyChange = true;
        movedTwice = movedTwice || track.Changed;
        if (track.Moved && GridPeriod(track) > 0) {
            firstRegularTick = regularMoved > 0 ? std::min(firstRegularTick, result.Tick) : result.Tick;
            ++regularMoved;
        }
        if (track.Pending != TPending::None)
            result.Settle = track.Pending == TPending::FirstChange ? TSettle::Take : TSettle::Drop;
        track.Pending = TPending::None;
        const int64_t grid = GridPeriod(track);
        if (track.Idle && track.Moved && !EveryCycle(track)) {
            // Traffic again after an idle stretch: it began after the refresh before this one,
            // which the grid knows; without one, the reading only starts the measurement.
            if (grid > 0) {
                result.SinceTick = track.ObsValueTick - grid;
                result.SinceTickKnown = true;
            } else {
                result.ReferenceOnly = true;
            }
        } else if (track.RefOnGrid != track.ObsOnGrid &&
                   std::llabs(track.ObsValueTick - track.LastChangeTick) * 10 > grid) {
            // The moments now stand on another footing, far from the old one: one reading to
            // start from.
            result.ReferenceOnly = true;
        } else if (!track.Moved && !FLive) {
            result.Tentative = true;
            track.Pending = TPending::FirstChange;
        }
        track.RefOnGrid = track.ObsOnGrid;
        track.Moved = true;
        track.Idle = false;
        track.Changed = true;
        track.In = result.InOctets;
        track.Out = result.OutOctets;
        track.TakenTick = result.Tick;
    }

    // Then the unchanged ones. One that never moved shows its zero when the device shows a
    // refresh, or at every cycle while no interface of the device is busy.
    const bool anyBusy = std::any_of(FTracks.begin(), FTracks.begin() + static_cast<std::ptrdiff_t>(count),
                                     [](const TTrack& ATrack) { return ATrack.Valid && ATrack.Moved && !ATrack.Idle; });
    const bool deviceEveryCycle = FPeriod > 0 && FPeriod * 2 <= FIntervalTicks * 3;
    size_t regularHeld = 0;
    for (const size_t i : FUnchanged) {
        const TTrack& track = FTracks[i];
        regularHeld += track.Moved && !track.Idle && GridPeriod(track) > 0 ? 1 : 0;
    }
    // All at once: a refresh that a reading sent no later than this one saw shows that this
    // interface is idle (one sent earlier may have missed a refresh in the middle of the cycle).
    const bool allAtOnce = FChangeCycles >= 4 && !FPerPort && regularMoved > 0;
    for (const size_t i : FUnchanged) {
        TPollResult& result = AResults[i];
        TTrack& track = FTracks[i];
        const int64_t tick = result.Tick;
        track.Changed = false;
        bool idle = track.Idle;
        if (track.Pending == TPending::FirstChange) {
            // The agent caches: the reading before the first refresh may have been of any age.
            result.Settle = TSettle::Drop;
            track.Pending = TPending::None;
        } else if (track.Pending == TPending::IdleGuess) {
            result.Settle = movedTwice ? TSettle::Take : TSettle::Drop;
            track.Pending = TPending::None;
            idle = idle || movedTwice;
        }
        bool guess = false;
        if (!idle && track.Moved) {
            idle = EveryCycle(track) || (allAtOnce && firstRegularTick <= tick) ||
                   tick - track.TakenTick >= HoldLimit(track);
        } else if (!idle && FLongestGap > 0 && tick - track.FirstTick >= FLongestGap + FIntervalTicks / 2) {
            idle = true;
        } else if (!idle && anyChange && FLive) {
            idle = true;
        } else if (!idle && anyChange && !FAnyMoved && result.Settle == TSettle::None) {
            // The device's first refresh: idle, unless the next cycle shows a cache.
            guess = true;
        } else if (!idle) {
            idle = tick - track.FirstTick >= Ticks(UnknownHoldSeconds);
        }
        if ((!idle && !guess) || (idle && !track.Moved && anyBusy && !anyChange && !deviceEveryCycle)) {
            result.Unrefreshed = true;
            continue;
        }
        // A zero at every cycle; the next refresh with traffic says when the traffic began.
        result.ValueTick = tick;
        track.TakenTick = tick;
        track.RefOnGrid = false;
        if (guess) {
            result.Tentative = true;
            track.Pending = TPending::IdleGuess;
        } else {
            track.Idle = true;
        }
    }

    FAnyMoved = FAnyMoved || anyChange;
    if (regularMoved > 0) {
        ++FChangeCycles;
        if (regularHeld > 0)
            ++FPartialCycles;
        if (FChangeCycles > 16) {
            FChangeCycles /= 2;
            FPartialCycles /= 2;
        }
    }
    UpdateDevice();

    double unchangedSince = 0;
    double firstValueBy = 0;
    if (!FAnyMoved && count > 0) {
        // Nothing has moved yet: when the first values come at the latest.
        FStartTick = FStartTick == 0 ? cycleTick : FStartTick;
        for (size_t i = 0; i < count; ++i) {
            if (AResults[i].Valid) {
                const double sinceStart = Seconds(cycleTick - FStartTick) / 86400;
                unchangedSince = AResults[i].Time - sinceStart;
                firstValueBy = unchangedSince + UnknownHoldSeconds / 86400;
                break;
            }
        }
    } else {
        FStartTick = 0;
    }
    const double period = PeriodSeconds().value_or(0);
    for (TPollResult& result : AResults) {
        result.CounterRefreshSeconds = period;
        result.CounterRefreshPerPort = FPerPort;
        result.UnchangedSince = unchangedSince;
        result.FirstValueBy = firstValueBy;
    }
}

void TCounterRefresh::UpdateDevice()
{
    FLongestGap = 0;
    FLongestRegularGap = 0;
    std::vector<int64_t> periods;
    int64_t bestDelta = -1;
    FGridSource = SIZE_MAX;
    FGridPeriod = 0;
    for (size_t i = 0; i < FTracks.size(); ++i) {
        const TTrack& track = FTracks[i];
        FLongestGap = std::max(FLongestGap, track.Seen.Longest);
        if (GridPeriod(track) > 0)
            FLongestRegularGap = std::max(FLongestRegularGap, track.Seen.Longest);
        if (track.Period > 0)
            periods.push_back(track.Period);
        // The grid of interfaces whose polls cannot show it: that of the busiest interface
        // whose refreshes quick reads have seen.
        if (track.Fine.Count >= 1 && track.Locked && track.Period > 0 && static_cast<int64_t>(track.LastDelta) > bestDelta) {
            bestDelta = static_cast<int64_t>(track.LastDelta);
            FGridSource = i;
            FGridPeriod = track.Period;
        }
    }
    if (periods.empty()) {
        FPeriod = 0;
    } else {
        const auto middle = periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2);
        std::nth_element(periods.begin(), middle, periods.end());
        FPeriod = *middle;
    }
    // Interfaces that refresh at moments of their own: in most recent cycles with a refresh,
    // part of the busy interfaces moved and part waited.
    FPerPort = FChangeCycles >= 4 && FPartialCycles * 2 >= FChangeCycles;
}

std::optional<TCounterRefresh::TQuickRead> TCounterRefresh::NextQuickRead(int64_t ANow)
{
    if (FBurst) {
        const auto seen = [&](uint8_t AChanges) {
            return std::count_if(FBurstChanges.begin(), FBurstChanges.end(), [&](uint8_t C) { return C >= AChanges; });
        };
        if (FProbe == TProbe::Running)
            return FBurstReads < 2 ? std::optional<TQuickRead>({FBurstPorts, ProbeSeconds}) : std::nullopt;
        // Enough once a busy interface showed two refreshes (its period), or one where the
        // period is known (its phase).
        const bool known = FGridPeriod > 0;
        if (seen(2) > 0 || (known && seen(1) > 0))
            return std::nullopt;
        return TQuickRead{FBurstPorts, QuickReadSeconds};
    }
    std::vector<std::pair<uint64_t, size_t>> candidates;
    if (FProbe == TProbe::Due) {
        // The interfaces that counted most so far are the likeliest to be busy.
        for (size_t i = 0; i < FTracks.size(); ++i) {
            if (FTracks[i].Observed && FTracks[i].ObsIn + FTracks[i].ObsOut > 0)
                candidates.emplace_back(FTracks[i].ObsIn + FTracks[i].ObsOut, i);
        }
        FProbe = TProbe::Running;
    } else {
        // Wanted only where the polls see every busy interface change at every cycle, so that
        // they cannot show when the agent refreshes; now and then again, since timers wander.
        if (FLive || FIntervalTicks < Ticks(2) ||
            (FLastBurstEnd != 0 && ANow - FLastBurstEnd < Ticks(QuickReadEverySeconds)))
            return std::nullopt;
        for (size_t i = 0; i < FTracks.size(); ++i) {
            const TTrack& track = FTracks[i];
            if (track.Valid && track.Moved && !track.Idle && EveryCycle(track) && track.LastDelta > 0)
                candidates.emplace_back(track.LastDelta, i);
        }
    }
    if (candidates.empty())
        return std::nullopt;
    std::sort(candidates.begin(), candidates.end(), std::greater<>());
    FBurstPorts.clear();
    for (size_t k = 0; k < candidates.size() && k < QuickReadPorts; ++k)
        FBurstPorts.push_back(candidates[k].second);
    FBurstChanges.assign(FBurstPorts.size(), 0);
    FProbeLast.clear();
    for (const size_t position : FBurstPorts)
        FProbeLast.emplace_back(FTracks[position].ObsIn, FTracks[position].ObsOut);
    FBurstReads = 0;
    FBurst = true;
    return TQuickRead{FBurstPorts, FProbe == TProbe::Running ? ProbeSeconds : QuickReadSeconds};
}

void TCounterRefresh::ApplyQuickRead(size_t APosition, uint64_t AIn, uint64_t AOut, int64_t ATick)
{
    const auto k = std::find(FBurstPorts.begin(), FBurstPorts.end(), APosition);
    if (k == FBurstPorts.end() || !FTracks[APosition].Observed)
        return;
    const auto slot = static_cast<size_t>(k - FBurstPorts.begin());
    TTrack& track = FTracks[APosition];
    bool changed = false;
    if (FProbe == TProbe::Running) {
        // The probe only compares: a tenth of a second says nothing of a cache's period.
        changed = AIn != FProbeLast[slot].first || AOut != FProbeLast[slot].second;
        FProbeLast[slot] = {AIn, AOut};
    } else {
        changed = Observe(track, AIn, AOut, ATick);
    }
    FBurstChanges[slot] = static_cast<uint8_t>(FBurstChanges[slot] + (changed ? 1 : 0));
    if (slot == 0)
        ++FBurstReads;
}

void TCounterRefresh::EndQuickReads(int64_t ANow)
{
    if (!FBurst)
        return;
    FBurst = false;
    if (FProbe == TProbe::Running) {
        // A counter that moved between the first cycle and the first read and again between
        // the two reads, a tenth of a second apart: no cache holds the agent's counters.
        FLive = FBurstReads >= 2 && std::any_of(FBurstChanges.begin(), FBurstChanges.end(),
                                                [](uint8_t AChanges) { return AChanges >= 2; });
        FProbe = TProbe::Done;
        return;
    }
    // A burst that saw no refresh of a busy interface comes back at the next wait.
    if (std::any_of(FBurstChanges.begin(), FBurstChanges.end(), [](uint8_t AChanges) { return AChanges > 0; }))
        FLastBurstEnd = ANow;
    UpdateDevice();
}

} // namespace Snmp
