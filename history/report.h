#pragma once

#include "history/minute_rollup.h"

#include <cstdint>
#include <span>

namespace History {

// The figures of one direction of an interface over a range.
struct TDirectionFigures {
    double AvgBps = 0;             // of all samples
    double MaxBps = 0;             // the largest sample
    double P95Bps = 0;             // 95th percentile of the 5-minute averages
    double Bytes = 0;              // volume
    double SecondsAboveAlarm = 0;  // time in minutes whose average lay above the alarm rate
};

struct TFigures {
    int64_t Samples = 0;
    TDirectionFigures In;
    TDirectionFigures Out;
};

// The figures of an interface from its minutes (in time order). The 95th percentile is the
// nearest-rank one over the 5-minute windows (aligned to 5 minutes since 1970) that hold
// samples, each the average of its samples: the figure carriers bill. AAlarmBps 0: no alarm.
TFigures Evaluate(std::span<const TMinute> AMinutes, double AAlarmBps);

} // namespace History
