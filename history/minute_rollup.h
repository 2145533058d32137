#pragma once

#include "history/sample_block.h"

#include <cstdint>
#include <span>
#include <vector>

namespace History {

// What the samples of one interface in one minute add up to: enough that averages, maxima and
// volumes over any range of whole minutes come out as they would from the samples themselves.
struct TMinute {
    int64_t Minute = 0;     // minutes since 1970, UTC
    int64_t Count = 0;
    double InSum = 0;       // of the rates, bit/s
    double OutSum = 0;
    uint64_t InMin = 0;
    uint64_t InMax = 0;
    uint64_t OutMin = 0;
    uint64_t OutMax = 0;
    double InBytes = 0;     // volume: each rate over the time its sample covers
    double OutBytes = 0;
    double Seconds = 0;     // the time the samples cover

    bool operator==(const TMinute&) const = default;
};

// The time each sample covers, in ms: the gap to the sample before, but never more than the
// typical (median) gap of the run, so that the first sample after an outage, which measured
// one interval, does not stand for the outage too. The first sample covers the typical gap.
std::vector<int64_t> SampleSpans(std::span<const TSample> ASamples);

// The minutes of samples in time order (one interface), with the spans SampleSpans gives.
std::vector<TMinute> RollUpMinutes(std::span<const TSample> ASamples);

} // namespace History
