#pragma once

#include "monitor/records.h"
#include "monitor/refresh_grid.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Snmp {

// Agents read their interface counters into a cache and answer from it until it is refreshed,
// typically every 2 to 10 s: all at once, or each line card or port at a moment of its own. A
// reading stands for the moment of the last refresh, not for the moment of the poll. This
// tells refreshed readings from unrefreshed ones, interface by interface, learns when each
// interface is refreshed, and estimates the moment each reading stands for.
//
// Per interface: a reading whose octet counters moved since the last one shows a refresh
// somewhere between the two observations (polls, or quick reads between them). One that did
// not move is held (no sample) while the interface's own refresh period has not passed, and
// counts as idle after it. An interface never seen moving is idle once another interface of
// the device has shown a whole refresh period. The first refresh after the first reading is a
// tentative sample: taken when the next reading shows that the agent refreshes at every
// cycle, dropped when it shows a cache (the first reading then was of unknown age).
//
// The refresh moments: each change lies in the window between the observation before it and
// the one that saw it. The windows of successive refreshes are laid on one grid of phase and
// period (TRefreshGrid) and narrowed against each other, so that the estimate converges on the
// agent's timer. At intervals of 2 s and more the poll thread also reads a few busy counters
// quickly between cycles (NextQuickRead) until they lie on a grid, which shows the refresh
// moments within a fraction of a second. Where the interval is longer than the period, every
// poll sees a change and only these reads show when the refreshes were: they go on at every
// wait until the grid pins the period, then every QuickReadEverySeconds.
class TCounterRefresh {
public:
    static constexpr double UnknownHoldSeconds = 40;
    static constexpr size_t GapsKept = 8;
    // Quick reads: their spacing, how many interfaces they read, how often they come back.
    static constexpr double QuickReadSeconds = 0.2;
    static constexpr double ProbeSeconds = 0.1;
    static constexpr size_t QuickReadPorts = 4;
    static constexpr double QuickReadEverySeconds = 30;
    static constexpr size_t PinningBursts = 16;
    // At intervals of 2 s and more, the refreshes an interface shows before its grid is known
    // give no rate (and bring quick reads at every wait), up to this many.
    static constexpr uint8_t LearningRefreshes = 4;

    explicit TCounterRefresh(int32_t AIntervalMs);

    // Marks the valid results of one cycle (target order): Unrefreshed, ReferenceOnly,
    // Tentative and Settle, the moment each reading stands for, and the cycle's figures of the
    // device. A cycle of a restarted device starts the interfaces afresh; what they taught of
    // the agent's habit stays.
    void Apply(std::span<const TPollTarget> ATargets, std::vector<TPollResult>& AResults);

    // Quick reads between cycles: the target positions to read after a pause of Spacing
    // seconds, while the refresh check wants them (nullopt: not now, or enough). The reads
    // between two cycles end with EndQuickReads.
    struct TQuickRead {
        std::vector<size_t> Positions;
        double Spacing = 0;
    };
    std::optional<TQuickRead> NextQuickRead(int64_t ANow);
    // ATick: when the read went out; AAnsweredTick: when its answer came (0: at ATick).
    void ApplyQuickRead(size_t APosition, uint64_t AIn, uint64_t AOut, int64_t ATick, int64_t AAnsweredTick = 0);
    void EndQuickReads(int64_t ANow);

    // The typical refresh period of the device's interfaces, in seconds, once known.
    std::optional<double> PeriodSeconds() const;

private:
    // The latest first-seen gaps between refreshes, in ticks.
    struct TGaps {
        std::array<int64_t, GapsKept> Values{};
        uint8_t Count = 0;
        uint8_t Next = 0;
        int64_t Longest = 0;
        int64_t Shortest = 0;
        int64_t Sum = 0;
        void Push(int64_t AGap);
        // Their mean, leaving out those that span a skipped refresh.
        int64_t Mean() const;
        void Clear() noexcept { *this = {}; }
    };
    enum class TPending : uint8_t { None, FirstChange, IdleGuess };
    struct TTrack {
        // The last reading of a cycle.
        bool Valid = false;
        bool Moved = false;      // a refresh was seen since the (re)start
        bool Idle = false;
        TPending Pending = TPending::None;
        bool Changed = false;    // the last reading was a refresh
        uint64_t In = 0;
        uint64_t Out = 0;
        int64_t FirstTick = 0;   // the first reading since the (re)start
        int64_t TakenTick = 0;   // the last reading that was not held
        // Every observation, quick reads included.
        bool Observed = false;
        uint64_t ObsIn = 0;
        uint64_t ObsOut = 0;
        int64_t ObsTick = 0;
        bool ObsChanged = false;    // the last observation showed a refresh
        bool HadGrid = false;       // its refreshes lay on a usable grid once
        uint8_t SinceLost = 0;      // refreshes since that grid was lost
        int64_t PrevObsTick = 0;    // the observation before the last reading
        uint64_t LastDelta = 0;     // octets of the latest change: picks the busy ones to read quickly
        int64_t LastChangeTick = 0;    // the observation that saw the latest change
        int64_t LastChangeAnswered = 0;   // ... and when its answer came
        int64_t ChangeAfter = 0;       // ... and the one before it
        int64_t RefSeenTick = 0;       // the answer that saw the refresh of the reading handed on last
        int64_t LastChangeWidth = 0;
        TRefreshGrid Grid;          // of the refreshes
        TGaps Seen;                 // between first sightings of changes
        TGaps Fine;                 // between changes both seen within a quick read's spacing
        int64_t Period = 0;         // ticks; 0 while unknown: the grid's where known, else the mean gap
    };

    // A span of ticks a refresh lies in: after Lo, at or before Hi.
    struct TWindow {
        int64_t Lo = 0;
        int64_t Hi = 0;
    };
    // Folds one observation in (asked at ATick, answered at AAnswered); true when the counters
    // moved. AWindow: where the other interfaces of the cycle say the device refreshed, if it
    // refreshes all at once.
    bool Observe(TTrack& ATrack, uint64_t AIn, uint64_t AOut, int64_t ATick, int64_t AAnswered, const TWindow* AWindow);
    void Relearn(TTrack& ATrack) const;
    // The period a track's refreshes are laid on: its own once its predictions hold, else,
    // where its polls cannot show it, the one quick reads found; 0 when neither.
    int64_t GridPeriod(const TTrack& ATrack) const;
    bool Borrows(const TTrack& ATrack) const;
    // The grid the readings of a track are laid on: its own once known, else the borrowed one.
    const TRefreshGrid* UsableGrid(const TTrack& ATrack) const;
    // The latest refresh at or before ATick on the track's grid; nullopt without a grid.
    std::optional<int64_t> Predicted(const TTrack& ATrack, int64_t ATick) const;
    // Quick reads are wanted: the counters are cached and the polls are 2 s apart or more.
    bool QuickReadsOn() const;
    // A refresh of the track gives no rate yet: quick reads are laying its grid (AGrid: the one
    // usable now).
    bool Learning(const TTrack& ATrack, const TRefreshGrid* AGrid) const;
    // The track's refresh is seen at every cycle: an unchanged reading is idle at once.
    bool EveryCycle(const TTrack& ATrack) const;
    int64_t HoldLimit(const TTrack& ATrack) const;
    // The track's traffic moves it at every refresh: read unchanged at ATick, the refresh had
    // not come yet.
    bool Steady(const TTrack& ATrack, int64_t ATick) const;
    // A reading that becomes the interface's last one (AChanged: a refresh of it).
    static void TakeReading(TTrack& ATrack, const TPollResult& AResult, bool AChanged);
    void Restart();
    void UpdateDevice();

    const int64_t FIntervalTicks;
    std::vector<TTrack> FTracks;   // by target position
    // Of the device.
    int64_t FLongestGap = 0;       // the longest first-seen gap of any interface
    int64_t FLongestRegularGap = 0;   // ... of those refreshed at regular gaps
    int64_t FPeriod = 0;           // typical period of the interfaces
    // The interface whose grid, found by quick reads, serves those whose polls cannot show theirs.
    size_t FGridSource = SIZE_MAX;
    bool FPerPort = false;
    bool FAnyMoved = false;
    bool FMovedTwice = false;      // some interface moved at two successive cycles
    int64_t FStartTick = 0;
    int64_t FLastBurstEnd = 0;
    // After the first cycle two quick reads probe whether the counters are live.
    enum class TProbe : uint8_t { Due, Running, Done } FProbe = TProbe::Due;
    // The agent's counters moved between two requests a tenth of a second apart: every
    // reading is fresh, so the first one is a reference at once.
    bool FLive = false;
    bool FBurst = false;
    size_t FPinningBursts = 0;    // quick reads at successive waits, to pin a grid
    size_t FLearningBursts = 0;   // ... to learn one, since interfaces began (again) to learn
    size_t FBurstReads = 0;
    std::vector<size_t> FBurstPorts;
    std::vector<uint8_t> FBurstChanges;   // per burst port: changes seen in this burst
    std::vector<std::pair<uint64_t, uint64_t>> FProbeLast;
    std::vector<size_t> FUnchanged;   // of the cycle being applied
    std::vector<std::pair<int64_t, uint64_t>> FPeriodsOf;   // of the interfaces, with their latest change
    std::vector<int64_t> FPeriods;    // of the busy ones, for the device's median
    TWindow FLastWindow;              // of the last refresh of the device as a whole
    size_t FPartialCycles = 0;     // cycles of the recent ones in which only part of the busy interfaces moved
    size_t FChangeCycles = 0;
};

} // namespace Snmp
