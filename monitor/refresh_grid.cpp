#include "monitor/refresh_grid.h"

#include <algorithm>
#include <cmath>

namespace Snmp {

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
    // Timers wander a little, and a reading stands for the moment its request went out.
    const double slack = 0.01 + 0.002 * ARoughPeriod;
    const double lo = ALo - slack;
    const double hi = AHi + slack;
    if (FCount > 0 && !FRegion.empty()) {
        const double period = FCount >= 3 ? Period() : ARoughPeriod;
        const auto steps = std::max<int64_t>(1, std::llround((hi - FLatestHi) / period));
        const int64_t index = FIndex + steps;
        const auto k = static_cast<double>(index);
        Clip(-1, -k, -lo);   // after lo
        Clip(1, k, hi);      // at or before hi
        if (!FRegion.empty()) {
            FIndex = index;
            FLatestHi = hi;
            ++FCount;
            return;
        }
    }
    // The first window, or one that no phase and period of the grid reach: start from it.
    FRegion = {{lo, 0.5 * ARoughPeriod}, {hi, 0.5 * ARoughPeriod}, {hi, 1.5 * ARoughPeriod}, {lo, 1.5 * ARoughPeriod}};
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

double TRefreshGrid::Period() const
{
    if (FRegion.empty())
        return 0;
    const auto [low, high] = std::minmax_element(FRegion.begin(), FRegion.end(),
                                                 [](const TPoint& A, const TPoint& B) { return A.second < B.second; });
    return (low->second + high->second) / 2;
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
