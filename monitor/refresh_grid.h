#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace Snmp {

// The moments at which an agent refreshes a counter that it copies from the hardware on a
// timer: Phase + k × Period. Each refresh seen is known to lie in a window (after the reading
// that did not show it, at or before the one that did); every phase and period that put the
// k-th refresh into the k-th window are still possible. They form a convex region of the
// (phase, period) plane, cut by two lines per window, which shrinks as the windows of many
// refreshes slide against the polls. Times are seconds on any monotonic scale.
class TRefreshGrid {
public:
    // Lays the next refresh seen into the window (ALo, AHi]. ARoughPeriod, the mean gap so far,
    // tells how many periods passed since the refresh before. Where the window does not fit the
    // grid (the timer changed) the grid starts anew from it.
    void Add(double ALo, double AHi, double ARoughPeriod);
    // Three refreshes or more lie on one grid.
    bool Known() const noexcept { return FCount >= 3 && !FRegion.empty(); }
    double Period() const;
    // The period is pinned to a hundredth: refreshes far from the latest window are placed
    // without doubt about how many periods lie between.
    bool Precise() const;
    // Where the refresh that the latest window holds lies, as the grid narrows it.
    std::pair<double, double> Latest() const { return Span(FIndex); }
    // Where the last refresh at or before AAt lies.
    std::pair<double, double> LatestBefore(double AAt) const;
    void Clear() noexcept;

private:
    using TPoint = std::pair<double, double>;   // phase, period
    // Keeps the part of the region where A·phase + B·period <= C.
    void Clip(double A, double B, double C);
    std::pair<double, double> Span(int64_t AIndex) const;
    std::pair<double, double> PeriodRange() const;

    std::vector<TPoint> FRegion;
    std::vector<TPoint> FScratch;
    std::vector<TPoint> FSaved;    // the region before a window is tried with another count
    int64_t FIndex = 0;         // of the latest refresh
    double FLatestHi = 0;       // the end of its window
    int32_t FCount = 0;         // refreshes on the grid
};

} // namespace Snmp
