#include "monitor/refresh_grid.h"

#include <algorithm>
#include <cmath>

namespace Snmp {

namespace {

// The counts of periods tried for one window, beyond the fewest possible.
constexpr int64_t kMostCounts = 8;

} // namespace

void TRefreshGrid::Clear() noexcept
{
    FRegion.clear();
    FCount = 0;
    FIndex = 0;
}

void TRefreshGrid::Add(double ALo, double AHi, double ARoughPeriod)
{
    if (ARoughPeriod <= 0)
        return;
    // Timers wander a little: an agent refreshes when its loop comes to it, tens of
    // milliseconds late while it answers other managers' requests.
    const double slack = 0.04 + 0.002 * ARoughPeriod;
    const double lo = ALo - slack;
    const double hi = AHi + slack;
    if (FCount > 0 && !FRegion.empty()) {
        // How many periods passed since the latest window: of the counts that the periods still
        // possible allow, the one nearest to the estimate's that the window fits. (Taking the
        // estimate's count alone, a window far from the latest one would start the grid anew
        // whenever the period is not yet narrow.) One that no count fits starts anew.
        const auto [shortest, longest] = FCount >= 3 ? PeriodRange() : std::pair{ARoughPeriod, ARoughPeriod};
        const double gap = hi - FLatestHi;
        const int64_t fewest = std::max<int64_t>(1, std::llround(gap / longest));
        const int64_t most = std::min(std::max<int64_t>(fewest, std::llround(gap / shortest)), fewest + kMostCounts);
        const int64_t estimate =
            std::clamp<int64_t>(std::llround(gap / (FCount >= 3 ? Period() : ARoughPeriod)), fewest, most);
        if (most > fewest)
            FSaved.assign(FRegion.begin(), FRegion.end());
        for (int64_t distance = 0; distance <= most - fewest; ++distance) {
            for (const int64_t side : {-1, 1}) {
                const int64_t steps = estimate + side * distance;
                if (steps < fewest || steps > most || (distance == 0 && side > 0))
                    continue;
                if (most > fewest)
                    FRegion.assign(FSaved.begin(), FSaved.end());
                const auto k = static_cast<double>(FIndex + steps);
                Clip(-1, -k, -lo);   // after lo
                Clip(1, k, hi);      // at or before hi
                if (!FRegion.empty()) {
                    FIndex += steps;
                    FLatestHi = hi;
                    ++FCount;
                    return;
                }
            }
        }
    }
    // The first window, or one that no phase and period of the grid reach: start from it. The
    // gaps seen so far may fall short of the period (a 3 s timer polled every 2 s shows gaps of
    // 2 s first), so periods up to twice the rough one stay possible.
    FRegion = {{lo, 0.5 * ARoughPeriod}, {hi, 0.5 * ARoughPeriod}, {hi, 2 * ARoughPeriod}, {lo, 2 * ARoughPeriod}};
    FIndex = 0;
    FLatestHi = hi;
    FCount = 1;
}

void TRefreshGrid::Clip(double A, double B, double C)
{
    FScratch.clear();
    const size_t n = FRegion.size();
    for (size_t i = 0; i < n; ++i) {
        const TPoint& p = FRegion[i];
        const TPoint& q = FRegion[(i + 1) % n];
        const double fp = A * p.first + B * p.second - C;
        const double fq = A * q.first + B * q.second - C;
        if (fp <= 0)
            FScratch.push_back(p);
        if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
            const double t = fp / (fp - fq);
            FScratch.emplace_back(p.first + t * (q.first - p.first), p.second + t * (q.second - p.second));
        }
    }
    FRegion.swap(FScratch);
}

std::pair<double, double> TRefreshGrid::PeriodRange() const
{
    if (FRegion.empty())
        return {0, 0};
    const auto [low, high] = std::minmax_element(FRegion.begin(), FRegion.end(),
                                                 [](const TPoint& A, const TPoint& B) { return A.second < B.second; });
    return {low->second, high->second};
}

double TRefreshGrid::Period() const
{
    const auto [shortest, longest] = PeriodRange();
    return (shortest + longest) / 2;
}

bool TRefreshGrid::Precise() const
{
    const auto [shortest, longest] = PeriodRange();
    return Known() && (longest - shortest) * 100 <= longest + shortest;
}

std::pair<double, double> TRefreshGrid::Span(int64_t AIndex) const
{
    const auto k = static_cast<double>(AIndex);
    double lo = 0;
    double hi = 0;
    for (size_t i = 0; i < FRegion.size(); ++i) {
        const double moment = FRegion[i].first + k * FRegion[i].second;
        lo = i == 0 ? moment : std::min(lo, moment);
        hi = i == 0 ? moment : std::max(hi, moment);
    }
    return {lo, hi};
}

std::pair<double, double> TRefreshGrid::LatestBefore(double AAt) const
{
    const auto [lo, hi] = Span(FIndex);
    const double period = Period();
    if (period <= 0)
        return {lo, hi};
    const auto steps = static_cast<int64_t>(std::floor((AAt - (lo + hi) / 2) / period));
    return Span(FIndex + steps);
}

} // namespace Snmp
