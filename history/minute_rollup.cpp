/*
 * Turns one interface's samples into per-minute rows. SampleSpans first weighs each sample by the
 * time it covers. RollUpMinutes then opens a row whenever the minute changes and folds each
 * sample's rate, extremes and volume into it. Samples must come in time order: a minute met again
 * later, after another, opens a second row.
 */
#include "history/minute_rollup.h"

#include <algorithm>

namespace History {

std::vector<int64_t> SampleSpans(std::span<const TSample> ASamples)
{
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < ASamples.size(); ++i)
        gaps.push_back(ASamples[i].TimeMs - ASamples[i - 1].TimeMs);
    // With fewer than two samples there is no gap, so each sample covers one second.
    int64_t typical = 1000;
    if (!gaps.empty()) {
        std::vector<int64_t> sorted = gaps;
        // The lower median: of gaps 1, 1, 21 and 37 s, one second is typical.
        const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>((sorted.size() - 1) / 2);
        std::nth_element(sorted.begin(), middle, sorted.end());
        // The floor of 1 ms keeps a run of duplicate timestamps from making every span zero.
        typical = std::max<int64_t>(*middle, 1);
    }
    std::vector<int64_t> spans(ASamples.size(), typical);
    for (size_t i = 1; i < ASamples.size(); ++i)
        spans[i] = std::min(gaps[i - 1], typical);
    return spans;
}

std::vector<TMinute> RollUpMinutes(std::span<const TSample> ASamples)
{
    const std::vector<int64_t> spans = SampleSpans(ASamples);
    std::vector<TMinute> minutes;
    for (size_t i = 0; i < ASamples.size(); ++i) {
        const TSample& sample = ASamples[i];
        // Floors toward negative infinity: -1 ms falls in minute -1, where plain division would
        // give 0.
        const int64_t minute = sample.TimeMs >= 0 ? sample.TimeMs / 60'000 : (sample.TimeMs - 59'999) / 60'000;
        if (minutes.empty() || minutes.back().Minute != minute)
            minutes.push_back({minute, 0, 0, 0, sample.InBps, sample.InBps, sample.OutBps, sample.OutBps, 0, 0, 0});
        TMinute& m = minutes.back();
        const double seconds = static_cast<double>(spans[i]) / 1000.0;
        ++m.Count;
        m.InSum += static_cast<double>(sample.InBps);
        m.OutSum += static_cast<double>(sample.OutBps);
        m.InMin = std::min(m.InMin, sample.InBps);
        m.InMax = std::max(m.InMax, sample.InBps);
        m.OutMin = std::min(m.OutMin, sample.OutBps);
        m.OutMax = std::max(m.OutMax, sample.OutBps);
        // Bit/s times seconds, divided by 8, gives bytes: 8000 bit/s over 2 s is 2000 bytes.
        m.InBytes += static_cast<double>(sample.InBps) * seconds / 8;
        m.OutBytes += static_cast<double>(sample.OutBps) * seconds / 8;
        m.Seconds += seconds;
    }
    return minutes;
}

} // namespace History
