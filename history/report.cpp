/*
 * Turns stored per-minute rollups into report figures and a CSV table. ReportRows fetches each
 * interface's minutes for the range from the store and passes them to Evaluate with an alarm rate
 * derived from the interface's speed. Evaluate walks the minutes once, grouping consecutive ones
 * into 5-minute windows, and ReportCsv formats the resulting rows.
 */
#include "history/report.h"

#include "monitor/csv_export.h"
#include "util/number_format.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace History {

namespace {

// Nearest rank on a sorted copy: with 10 window averages the rank is ceil(9.5) = 10, so the
// largest is returned; an empty list gives 0.
double Percentile95(std::vector<double> AValues)
{
    if (AValues.empty())
        return 0;
    std::sort(AValues.begin(), AValues.end());
    const auto rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(AValues.size())));
    return AValues[std::max<size_t>(rank, 1) - 1];
}

// The 5-minute window a minute belongs to, counted from 1970.
int64_t FiveMinutes(int64_t AMinute)
{
    // Floors toward minus infinity, so minutes before 1970 also fall into windows five wide:
    // minutes -1 and -5 give window -1, minute -6 gives -2.
    return AMinute >= 0 ? AMinute / 5 : (AMinute - 4) / 5;
}

} // namespace

TFigures Evaluate(std::span<const TMinute> AMinutes, double AAlarmBps)
{
    TFigures figures;
    double inSum = 0;
    double outSum = 0;
    std::vector<double> in5;
    std::vector<double> out5;
    // A window is a run of consecutive minutes, so the input must be in time order, or minutes of
    // one window would form separate windows.
    for (size_t i = 0; i < AMinutes.size();) {
        // One 5-minute window.
        const int64_t window = FiveMinutes(AMinutes[i].Minute);
        int64_t count = 0;
        double in = 0;
        double out = 0;
        for (; i < AMinutes.size() && FiveMinutes(AMinutes[i].Minute) == window; ++i) {
            const TMinute& m = AMinutes[i];
            count += m.Count;
            in += m.InSum;
            out += m.OutSum;
            // Maximum and volume take every minute, including minutes without samples, which count
            // nowhere else.
            figures.In.MaxBps = std::max(figures.In.MaxBps, static_cast<double>(m.InMax));
            figures.Out.MaxBps = std::max(figures.Out.MaxBps, static_cast<double>(m.OutMax));
            figures.In.Bytes += m.InBytes;
            figures.Out.Bytes += m.OutBytes;
            if (AAlarmBps > 0 && m.Count > 0) {
                // A minute counts with its Seconds when its own average, not the window's, lies
                // above the alarm rate.
                figures.In.SecondsAboveAlarm += m.InSum / static_cast<double>(m.Count) > AAlarmBps ? m.Seconds : 0;
                figures.Out.SecondsAboveAlarm += m.OutSum / static_cast<double>(m.Count) > AAlarmBps ? m.Seconds : 0;
            }
        }
        // A window without samples adds no 5-minute average, so empty stretches do not pull the
        // percentile down.
        if (count == 0)
            continue;
        figures.Samples += count;
        inSum += in;
        outSum += out;
        in5.push_back(in / static_cast<double>(count));
        out5.push_back(out / static_cast<double>(count));
    }
    if (figures.Samples > 0) {
        // Averaged over samples, not windows: a window with more samples weighs more.
        figures.In.AvgBps = inSum / static_cast<double>(figures.Samples);
        figures.Out.AvgBps = outSum / static_cast<double>(figures.Samples);
    }
    figures.In.P95Bps = Percentile95(std::move(in5));
    figures.Out.P95Bps = Percentile95(std::move(out5));
    return figures;
}

std::vector<TReportRow> ReportRows(THistoryStore& AStore, std::span<const TRecordedInterface> AInterfaces,
                                   int64_t AFromMs, int64_t AToMs, int32_t AAlarmPercent)
{
    std::vector<TReportRow> rows;
    for (const TRecordedInterface& interface : AInterfaces) {
        // For example, 1,000,000,000 bit/s at 80 % gives an alarm at 800,000,000 bit/s; a speed of
        // 0 gives 0, which Evaluate treats as no alarm.
        const double alarm = static_cast<double>(interface.SpeedBps) * AAlarmPercent / 100;
        rows.push_back({interface.Name, interface.IfIndex, Evaluate(AStore.Minutes(interface.Id, AFromMs, AToMs), alarm)});
    }
    return rows;
}

std::string ReportCsv(std::span<const TReportRow> ARows, char ASeparator)
{
    const std::string decimal = ASeparator == ',' ? "." : Util::NumberFormat().DecimalSeparator;
    std::string out = "\xEF\xBB\xBF";
    const char* const header[] = {"Name",           "IfIndex",         "In Mittel (bit/s)", "In Max (bit/s)",
                                  "In 95 % (bit/s)", "In Volumen (GB)", "In über Alarm (s)", "Out Mittel (bit/s)",
                                  "Out Max (bit/s)", "Out 95 % (bit/s)", "Out Volumen (GB)", "Out über Alarm (s)"};
    for (size_t i = 0; i < std::size(header); ++i)
        out += (i > 0 ? std::string(1, ASeparator) : std::string()) + header[i];
    out += "\r\n";
    for (const TReportRow& row : ARows) {
        out += Snmp::CsvQuote(row.Name) + ASeparator + std::to_string(row.IfIndex);
        for (const TDirectionFigures* d : {&row.Figures.In, &row.Figures.Out}) {
            for (const double rate : {d->AvgBps, d->MaxBps, d->P95Bps})
                out += ASeparator + Util::FormatFixed(rate, 0, decimal);
            out += ASeparator + Util::FormatFixed(d->Bytes / 1e9, 3, decimal);
            out += ASeparator + Util::FormatFixed(d->SecondsAboveAlarm, 0, decimal);
        }
        out += "\r\n";
    }
    return out;
}

} // namespace History
