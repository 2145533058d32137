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
    Longest = 0;
    Shortest = INT64_MAX;
    Sum = 0;
    for (uint8_t k = 0; k < Count; ++k) {
        Longest = std::max(Longest, Values[k]);
        Shortest = std::min(Shortest, Values[k]);
        Sum += Values[k];
    }
}

int64_t TCounterRefresh::TGaps::Mean() const
{
    // Gaps that all lie within the skip limit of each other need no median.
    if (Longest * 4 <= Shortest * 7)
        return Sum / Count;
    return MeanGap(std::span<const int64_t>(Values.data(), Count));
}

TCounterRefresh::TCounterRefresh(int32_t AIntervalMs) : FIntervalTicks(int64_t{AIntervalMs} * (TickFrequency / 1000)) {}

std::optional<double> TCounterRefresh::PeriodSeconds() const
{
    return FPeriod > 0 ? std::optional<double>(Seconds(FPeriod)) : std::nullopt;
}

void TCounterRefresh::Relearn(TTrack& ATrack) const
{
    // The polls show the period where they see unchanged readings between the changes; quick
    // reads show it where every poll sees a change.
    if (ATrack.Seen.Count >= 3 && !EveryCycle(ATrack))
        ATrack.Period = ATrack.Seen.Mean();
    else if (ATrack.Fine.Count >= 1)
        ATrack.Period = ATrack.Fine.Mean();
    else if (ATrack.Seen.Count >= 3)
        ATrack.Period = ATrack.Seen.Mean();
    else
        ATrack.Period = 0;
}

bool TCounterRefresh::QuickReadsOn() const
{
    return !FLive && FIntervalTicks >= Ticks(2);
}

bool TCounterRefresh::Learning(const TTrack& ATrack, const TRefreshGrid* AGrid) const
{
    // At the start, and again for a while after a grid was lost (the agent's timer jumped).
    return QuickReadsOn() && AGrid == nullptr &&
           (ATrack.Seen.Count < LearningRefreshes || (ATrack.HadGrid && ATrack.SinceLost < 2 * LearningRefreshes));
}

bool TCounterRefresh::EveryCycle(const TTrack& ATrack) const
{
    return ATrack.Seen.Count >= 3 && ATrack.Seen.Longest * 2 <= FIntervalTicks * 3;
}

bool TCounterRefresh::Borrows(const TTrack& ATrack) const
{
    return EveryCycle(ATrack) && ATrack.Fine.Count == 0 && FGridSource < FTracks.size();
}

const TRefreshGrid* TCounterRefresh::UsableGrid(const TTrack& ATrack) const
{
    if (Borrows(ATrack))
        return &FTracks[FGridSource].Grid;
    return ATrack.Grid.Known() ? &ATrack.Grid : nullptr;
}

int64_t TCounterRefresh::GridPeriod(const TTrack& ATrack) const
{
    const TRefreshGrid* grid = UsableGrid(ATrack);
    return grid != nullptr ? Ticks(grid->Period()) : 0;
}

std::optional<int64_t> TCounterRefresh::Predicted(const TTrack& ATrack, int64_t ATick) const
{
    const TRefreshGrid* grid = UsableGrid(ATrack);
    if (grid == nullptr)
        return std::nullopt;
    return Ticks(grid->LatestBefore(Seconds(ATick)).second);
}

bool TCounterRefresh::Observe(TTrack& ATrack, uint64_t AIn, uint64_t AOut, int64_t ATick, int64_t AAnswered,
                              const TWindow* AWindow)
{
    if (!ATrack.Observed) {
        ATrack.Observed = true;
        ATrack.ObsIn = AIn;
        ATrack.ObsOut = AOut;
        ATrack.ObsTick = ATick;
        return false;
    }
    const bool changed = AIn != ATrack.ObsIn || AOut != ATrack.ObsOut;
    if (changed) {
        // The refresh came after the agent read the observation before (not before that was
        // asked) and before this one was answered: a busy agent that answers late, or
        // refreshes while requests wait, must not push the window before the refresh. The
        // sighting itself is dated by its request, as every reading is.
        const int64_t a = ATrack.ObsTick;
        const int64_t b = ATick;
        const int64_t answered = std::max(AAnswered, ATick);
        if (ATrack.LastChangeTick != 0 || ATrack.LastChangeWidth != 0) {
            const int64_t gap = b - ATrack.LastChangeTick;
            // An idle stretch longer than any agent's cache says nothing about the agent.
            if (gap <= Ticks(UnknownHoldSeconds)) {
                ATrack.Seen.Push(gap);
                if (ATrack.LastChangeWidth <= kFineWidth && answered - a <= kFineWidth)
                    ATrack.Fine.Push(gap);
            }
        }
        ATrack.LastDelta = Distance(AIn, ATrack.ObsIn) + Distance(AOut, ATrack.ObsOut);
        ATrack.ChangeAfter = a;
        ATrack.LastChangeTick = b;
        ATrack.LastChangeAnswered = answered;
        ATrack.LastChangeWidth = std::max<int64_t>(answered - a, 1);
        Relearn(ATrack);

        // The window of this refresh; where the device refreshes all at once, the other
        // interfaces of the cycle (and of the one before) narrow it: those read before the
        // refresh had not changed yet.
        int64_t lo = a;
        int64_t hi = answered;
        // The cycle before's refresh reaches this one only where the observation before did
        // not show a refresh already (it was read before that refresh, in the same cycle).
        const TWindow* last = ATrack.ObsChanged ? nullptr : &FLastWindow;
        for (const TWindow* window : {AWindow, last}) {
            if (window != nullptr && window->Lo < window->Hi && std::max(lo, window->Lo) < std::min(hi, window->Hi)) {
                lo = std::max(lo, window->Lo);
                hi = std::min(hi, window->Hi);
            }
        }
        // The interface's own grid, where its polls (or quick reads) show its period.
        const int64_t rough = ATrack.Period > 0 ? ATrack.Period : ATrack.Seen.Count >= 1 ? ATrack.Seen.Values[0] : 0;
        // A window much wider than the period may hold two refreshes and tells little.
        if ((ATrack.Fine.Count >= 1 || !EveryCycle(ATrack)) && rough > 0 && (hi - lo) * 4 <= rough * 3) {
            // One that the gaps no longer bear out (the agent's period changed, and every
            // refresh seen is a whole number of the old periods apart) starts anew.
            if (ATrack.Grid.Known() && ATrack.Seen.Count >= 3) {
                const int64_t median = Median(std::span<const int64_t>(ATrack.Seen.Values.data(), ATrack.Seen.Count));
                const int64_t period = Ticks(ATrack.Grid.Period());
                if (std::llabs(median - period) > FIntervalTicks + period / 10)
                    ATrack.Grid.Clear();
            }
            ATrack.Grid.Add(Seconds(lo), Seconds(hi), Seconds(rough));
        } else if (!Borrows(ATrack) && ATrack.Fine.Count == 0) {
            ATrack.Grid.Clear();
        }
    }
    ATrack.ObsIn = AIn;
    ATrack.ObsOut = AOut;
    ATrack.ObsTick = ATick;
    ATrack.ObsChanged = changed;
    return changed;
}

bool TCounterRefresh::Steady(const TTrack& ATrack, int64_t ATick) const
{
    // Its latest gaps between changes each span one refresh (one poll, where the polls are
    // farther apart than the refreshes), and the latest is not long past. An interface with
    // sporadic traffic skips refreshes, and one unchanged says nothing of when they came.
    const int64_t step = std::max(FPeriod, FIntervalTicks);
    return FPeriod > 0 && ATrack.Moved && !ATrack.Idle && ATrack.Seen.Count >= 4 && ATrack.Seen.Longest * 2 <= step * 3 &&
           ATick - ATrack.LastChangeTick <= ATrack.Seen.Longest + FIntervalTicks;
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

void TCounterRefresh::TakeReading(TTrack& ATrack, const TPollResult& AResult, bool AChanged)
{
    ATrack.Idle = false;
    ATrack.Changed = AChanged;
    ATrack.In = AResult.InOctets;
    ATrack.Out = AResult.OutOctets;
    ATrack.TakenTick = AResult.Tick;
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
        track.Grid.Clear();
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
    for (TPollResult& result : AResults) {
        result.Unrefreshed = false;
        result.ReferenceOnly = false;
        result.Tentative = false;
        result.Settle = TSettle::None;
        result.SinceTickKnown = false;
    }

    // First the changes: whether an unchanged interface is idle depends on the others.
    bool anyChange = false;
    bool movedTwice = false;
    // Interfaces refreshed at regular gaps: whether they move together tells an agent that
    // refreshes all at once from one that refreshes each at its own moment.
    size_t regularMoved = 0;
    int64_t refreshLo = 0;   // where they say the device refreshed
    int64_t refreshHi = 0;
    int64_t cycleTick = 0;
    // The window of a refresh of all interfaces at once: after every reading that had not seen
    // it yet (the previous readings of the interfaces that now changed, and this cycle's
    // readings of steadily busy ones that did not change before the first change), up to the
    // first reading that saw it.
    TWindow window{0, 0};
    bool changes = false;
    for (size_t i = 0; i < count; ++i) {
        const TTrack& track = FTracks[i];
        const TPollResult& result = AResults[i];
        if (result.Valid && track.Observed && (result.InOctets != track.ObsIn || result.OutOctets != track.ObsOut)) {
            const int64_t answered = std::max(result.AnsweredTick, result.Tick);
            window.Hi = changes ? std::min(window.Hi, answered) : answered;
            window.Lo = changes ? std::max(window.Lo, track.ObsTick) : track.ObsTick;
            changes = true;
        }
    }
    for (size_t i = 0; i < count && changes; ++i) {
        const TTrack& track = FTracks[i];
        const TPollResult& result = AResults[i];
        if (result.Valid && result.Tick < window.Hi && result.InOctets == track.ObsIn && result.OutOctets == track.ObsOut &&
            Steady(track, result.Tick))
            window.Lo = std::max(window.Lo, result.Tick);
    }
    const bool allAtOnce = FChangeCycles >= 4 && !FPerPort;
    const TWindow* deviceWindow = allAtOnce && changes && window.Lo < window.Hi ? &window : nullptr;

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
        track.PrevObsTick = track.ObsTick;
        const bool observedChange =
            Observe(track, result.InOctets, result.OutOctets, result.Tick, result.AnsweredTick, deviceWindow);
        FLongestGap = std::max(FLongestGap, track.Seen.Longest);
        result.ValueTickKnown = true;
        if (!track.Valid) {
            track.Valid = true;
            TakeReading(track, result, false);
            track.FirstTick = result.Tick;
            track.RefSeenTick = std::max(result.AnsweredTick, result.Tick);
            result.ValueTick = Predicted(track, result.Tick).value_or(result.Tick);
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
        const TRefreshGrid* grid = UsableGrid(track);
        if (track.Moved && grid != nullptr && observedChange) {
            const auto span = grid->LatestBefore(Seconds(track.LastChangeAnswered));
            refreshLo = regularMoved > 0 ? std::max(refreshLo, Ticks(span.first)) : Ticks(span.first);
            refreshHi = regularMoved > 0 ? std::min(refreshHi, Ticks(span.second)) : Ticks(span.second);
            ++regularMoved;
        }
        // A first change waits until the interface shows whether it is refreshed at every
        // cycle (then the reading before it was fresh) or held between refreshes.
        if (track.Pending == TPending::IdleGuess || (track.Pending == TPending::FirstChange && EveryCycle(track))) {
            result.Settle = track.Pending == TPending::FirstChange ? TSettle::Take : TSettle::Drop;
            track.Pending = TPending::None;
        }
        if (grid != nullptr) {
            // Both ends of the rate on the grid: this refresh, and the last one that the
            // reading before it still showed (for an idle stretch: the one before the traffic).
            // Never later than the reading that saw the refresh: an agent that refreshes when
            // asked is measured exactly.
            // The refresh a reading saw lies before its answer: a request that waited in a busy
            // agent while it refreshed shows the new counters, though it went out before.
            const int64_t seen = track.LastChangeAnswered;
            const int64_t since = track.Idle ? track.ChangeAfter : track.RefSeenTick;
            result.ValueTick = std::min(Ticks(grid->LatestBefore(Seconds(seen)).second), seen);
            result.SinceTick = std::min(Ticks(grid->LatestBefore(Seconds(since)).second), since);
            result.SinceTickKnown = result.SinceTick < result.ValueTick;
        } else {
            // The first sighting stands for the refresh: exact for an agent that refreshes when
            // asked, within one window otherwise.
            result.ValueTick = track.LastChangeTick;
        }
        if (grid != nullptr) {
            track.HadGrid = true;
            track.SinceLost = 0;
        } else if (track.HadGrid && track.SinceLost < UINT8_MAX) {
            ++track.SinceLost;
        }
        if (Learning(track, grid)) {
            // Between polls this far apart a refresh is only known to lie somewhere in the
            // seconds between them: the rate waits for the grid that the quick reads are
            // laying, and the reading only starts the measurement.
            result.ReferenceOnly = true;
        } else if (track.Idle && track.Moved && !EveryCycle(track) && grid == nullptr) {
            // Traffic again after an idle stretch began after the refresh before this one;
            // without a grid that tells when that was, the reading only starts the measurement.
            result.ReferenceOnly = true;
        } else if (!track.Moved && !FLive) {
            result.Tentative = true;
            track.Pending = TPending::FirstChange;
        }
        track.RefSeenTick = track.LastChangeAnswered;
        track.Moved = true;
        TakeReading(track, result, true);
    }

    // Then the unchanged ones. One that never moved shows its zero when the device shows a
    // refresh, or at every cycle while no interface of the device is busy.
    const bool anyBusy = std::any_of(FTracks.begin(), FTracks.begin() + static_cast<std::ptrdiff_t>(count),
                                     [](const TTrack& ATrack) { return ATrack.Valid && ATrack.Moved && !ATrack.Idle; });
    const bool deviceEveryCycle = FPeriod > 0 && FPeriod * 2 <= FIntervalTicks * 3;
    size_t regularHeld = 0;
    for (const size_t i : FUnchanged) {
        const TTrack& track = FTracks[i];
        regularHeld += track.Moved && !track.Idle && UsableGrid(track) != nullptr ? 1 : 0;
    }
    // All at once: an interface whose last two readings lie around the refresh that the
    // regular ones saw is idle. (One read before it in the cycle only sees it next time.)
    const bool refreshKnown = allAtOnce && regularMoved > 0 && refreshLo <= refreshHi;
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
            // Live counters, or a refresh at every cycle that this reading came after: unchanged
            // is idle. (A cache as long as the interval, refreshed by a late cycle, is still
            // fresh at the prompt one after it: nothing of the device moves then.)
            const bool afterRefresh = changes && (!allAtOnce || tick >= window.Hi);
            idle = FLive || (EveryCycle(track) && afterRefresh) ||
                   (refreshKnown && track.PrevObsTick <= refreshLo && refreshHi <= tick) ||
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
        if (guess) {
            result.Tentative = true;
            track.Pending = TPending::IdleGuess;
        } else {
            track.Idle = true;
        }
    }

    if (changes)
        FLastWindow = deviceWindow != nullptr ? window : TWindow{};
    if (!allAtOnce)
        FLastWindow = {};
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
    if (!FAnyMoved && count > 0 && cycleTick != 0) {
        // Nothing has moved since the first cycle: when the first values come at the latest.
        const bool first = FStartTick == 0;
        FStartTick = first ? cycleTick : FStartTick;
        for (size_t i = 0; i < count && !first; ++i) {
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
    // To the hundredth: the estimate is no finer than the timing of the polls.
    const double period = std::round(PeriodSeconds().value_or(0) * 100) / 100;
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
    FPeriodsOf.clear();
    uint64_t busiest = 0;
    int64_t bestDelta = -1;
    FGridSource = SIZE_MAX;
    for (size_t i = 0; i < FTracks.size(); ++i) {
        const TTrack& track = FTracks[i];
        FLongestGap = std::max(FLongestGap, track.Seen.Longest);
        if (GridPeriod(track) > 0)
            FLongestRegularGap = std::max(FLongestRegularGap, track.Seen.Longest);
        // A period shorter than the interval shows in the grid that the quick reads pinned, not
        // in the gaps between the polls; where the polls cannot show an interface's period, the
        // quick reads' stands for it.
        const int64_t gridPeriod = track.Grid.Precise() ? Ticks(track.Grid.Period()) : 0;
        const int64_t period = gridPeriod > 0 && gridPeriod < FIntervalTicks ? gridPeriod
                               : Borrows(track)                              ? FTracks[FGridSource].Period
                                                                             : track.Period;
        if (period > 0) {
            FPeriodsOf.emplace_back(period, track.LastDelta);
            busiest = std::max(busiest, track.LastDelta);
        }
        // The grid of interfaces whose polls cannot show it: that of the busiest interface
        // whose refreshes quick reads have seen.
        if (track.Fine.Count >= 1 && track.Grid.Known() && static_cast<int64_t>(track.LastDelta) > bestDelta) {
            bestDelta = static_cast<int64_t>(track.LastDelta);
            FGridSource = i;
        }
    }
    // The typical period of the busy interfaces: one that carries a packet now and then skips
    // refreshes, and its gaps are multiples of the period.
    std::vector<int64_t>& periods = FPeriods;
    periods.clear();
    for (const auto& [period, delta] : FPeriodsOf) {
        if (delta >= busiest / 16)
            periods.push_back(period);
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
        // period is known (its phase). An interface that changes at every poll is read up to
        // the next cycle, whose reading then shows its next refresh within a narrow window too.
        const bool known = FGridSource < FTracks.size();
        const bool toTheCycle =
            std::any_of(FBurstPorts.begin(), FBurstPorts.end(), [&](size_t APort) { return EveryCycle(FTracks[APort]); });
        if (!toTheCycle && (seen(2) > 0 || (known && seen(1) > 0)))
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
        // Wanted where the interval is so long against the agent's period that the polls show
        // its refreshes only vaguely: until the busy interfaces lie on a grid, at most every
        // QuickReadEverySeconds once a burst has seen a refresh. Where every poll sees a
        // change, the polls never narrow the grid: the quick reads come at successive waits
        // until it pins the period (PinningBursts at most), then every QuickReadEverySeconds.
        if (!QuickReadsOn())
            return std::nullopt;
        const bool recent = FLastBurstEnd != 0 && ANow - FLastBurstEnd < Ticks(QuickReadEverySeconds);
        bool pinning = false;
        bool anyLearning = false;
        bool learningRead = false;
        for (size_t i = 0; i < FTracks.size(); ++i) {
            const TTrack& track = FTracks[i];
            const TRefreshGrid* grid = UsableGrid(track);
            const bool unpinned = EveryCycle(track) && (grid == nullptr || !grid->Precise()) && FPinningBursts < PinningBursts;
            // An interface (still or again) learning its grid is read at every wait, as one that
            // must be pinned; the bursts of one such stretch are counted apart.
            const bool learningNow = track.Valid && track.Moved && !track.Idle && Learning(track, grid);
            anyLearning = anyLearning || learningNow;
            const bool learning = learningNow && FLearningBursts < PinningBursts;
            const bool wanted = EveryCycle(track) ? unpinned || !recent : grid == nullptr && (learning || !recent);
            if (track.Valid && track.Moved && !track.Idle && wanted && track.LastDelta > 0) {
                candidates.emplace_back(track.LastDelta, i);
                pinning = pinning || unpinned;
                learningRead = learningRead || learning;
            }
        }
        FPinningBursts += pinning ? 1 : 0;
        FLearningBursts = anyLearning ? FLearningBursts + (learningRead ? 1 : 0) : 0;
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

void TCounterRefresh::ApplyQuickRead(size_t APosition, uint64_t AIn, uint64_t AOut, int64_t ATick, int64_t AAnsweredTick)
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
        changed = Observe(track, AIn, AOut, ATick, AAnsweredTick, nullptr);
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
