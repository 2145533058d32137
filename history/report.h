#pragma once

#include "history/history_store.h"
#include "history/minute_rollup.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// The figures of one recorded interface over a range.
struct TReportRow {
    std::string Name;
    int32_t IfIndex = 0;
    TFigures Figures;
};

// The figures of each interface from AFromMs to AToMs; its alarm lies at AAlarmPercent of its
// speed (none where the speed is unknown).
std::vector<TReportRow> ReportRows(THistoryStore& AStore, std::span<const TRecordedInterface> AInterfaces,
                                   int64_t AFromMs, int64_t AToMs, int32_t AAlarmPercent);

// The rows as CSV in the export's notation: a BOM, the separator, the user's decimal separator
// ('.' where the separator is a comma), CRLF. Rates in whole bit/s, volumes in GB (10^9 bytes)
// with three decimals, the time above the alarm in whole seconds.
std::string ReportCsv(std::span<const TReportRow> ARows, char ASeparator);

} // namespace History
