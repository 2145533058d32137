#pragma once

#include "monitor/interface_description.h"
#include "monitor/records.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Snmp {

// Delta of a counter between two readings. A 32-bit counter (AIs64 false, previous reading
// within 32 bits) that went backwards wrapped once; anything else that went backwards is a
// discontinuity and gives false.
bool CounterDelta(uint64_t APrevious, uint64_t ACurrent, bool AIs64, uint64_t& ADelta) noexcept;
// The same for octet counters, where a wrap must also be possible: the octets it implies over
// ASeconds fit ALimitBps (with a tenth to spare; 0: no limit is known). A 32-bit counter that
// steps back by a little (a bond that lost a member, an agent's fault) is a discontinuity,
// not a wrap that would read as tens of Gbit/s.
bool OctetDelta(uint64_t APrevious, uint64_t ACurrent, bool AIs64, double ASeconds, uint64_t ALimitBps,
                uint64_t& ADelta) noexcept;

// One interface of the device: what discovery found (all but IfType), and the statistics of
// the measurement, fed with the poll results on the UI thread. Not synchronised.
class TPortInfo : public TInterfaceDescription {
public:
    // Oldest first, at most HistoryLimit samples. A deque so that appending and dropping the
    // oldest never copy the rest: 500 interfaces at 86 400 samples stay near 24 bytes a sample.
    using THistory = std::deque<TTrafficSample>;

    std::vector<std::string> IpAddresses;   // "192.168.1.1/24", in the order added, no duplicates
    double InBps = 0;
    double OutBps = 0;
    uint64_t InErrDelta = 0;
    uint64_t OutErrDelta = 0;
    // The discards of the last sample, where the cycles read them (TCycleOptions::Columns).
    uint64_t DiscardDelta = 0;
    double PeakIn = 0;
    double PeakOut = 0;
    double SumIn = 0;
    double SumOut = 0;
    int32_t SampleCount = 0;
    // Readings whose octet counters jumped back without a possible wrap, or broke off as the
    // agent said: no sample, only a new reference.
    int32_t Discontinuities = 0;
    // No interface of the device bears this one's name since it renumbered its interfaces.
    bool Gone = false;
    THistory History;
    // Samples kept after every append; the window and "watch" set it from their options
    // (60 to 86 400, by default 3600).
    int32_t HistoryLimit = 3600;
    // The times of the first sample of each measurement (after ResetCounters) that the history
    // still holds, oldest first: a gap in the history that ends at one is time nothing was
    // measured, not an outage.
    std::vector<double> MeasurementStarts;
    // Set while packets, errors and discards are to be drawn: each sample then also gives its
    // counts per second (from the readings that carry those columns), kept in Counts up to the
    // history limit.
    bool KeepCounts = false;
    std::deque<TCountSample> Counts;
    // Set by those who record the samples: each new one (a late one too) is also kept in
    // Recorded until they take it.
    bool Recording = false;
    std::vector<TTrafficSample> Recorded;
    // The newest samples of History that were recorded after the last export (MarkExported);
    // never more than History holds, because what the limit dropped is gone anyway.
    int32_t UnexportedSamples = 0;

    std::string DisplayName() const;
    std::string Description() const;
    // ifOperStatus is up(1).
    bool IsUp() const noexcept;
    // Appends unless the same text (A-Z case ignored) is there.
    void AddIp(const std::string& AIp);
    std::string IpText() const;
    // Empty without addresses, "4 010.000.000.005" for the first IPv4 address, else "6 " and
    // the first entry: compared case-insensitively, this orders by address.
    std::string IpSortKey() const;
    // The speed is known: without it there is no utilisation.
    bool HasSpeed() const noexcept { return SpeedBps > 0; }
    double InPct() const noexcept;
    double OutPct() const noexcept;
    double AvgIn() const noexcept;
    double AvgOut() const noexcept;

    // Folds one poll result into rates, error deltas, peaks, sums and history. Rates divide by
    // the time between the moments the readings stand for (ValueTick where known). A reading
    // not more than half of AIntervalMs (and at least 50 ms) after the reference makes no
    // sample, only a new reference; an unrefreshed one only updates the operational state, so
    // the next refreshed reading gives the rate over the whole time since the reference. A
    // tentative sample is kept aside until a later result takes or drops it. ALargestSpeedBps:
    // the largest speed of the device's interfaces, the limit of a wrap where SpeedBps is 0.
    void ApplyResult(const TPollResult& AResult, int32_t AIntervalMs = 0, uint64_t ALargestSpeedBps = 0);
    // Forgets the reference reading: the next valid result only becomes the new one.
    void ResetCounters() noexcept;
    // Clears the statistics and the history (exported or not); the reference reading stays.
    void ResetStats() noexcept;
    // Puts what was measured before (recorded earlier, oldest first) in front of the history:
    // the samples older than its first, as many as the limit leaves room for. They are no
    // statistics of this measurement, nor new to record or export.
    void PrependHistory(std::span<const TTrafficSample> APast);

private:
    struct TPendingSample {
        bool Valid = false;
        TTrafficSample Sample;
        bool ErrValid = false;
        uint64_t InErrDelta = 0;
        uint64_t OutErrDelta = 0;
        bool DiscardsValid = false;
        uint64_t DiscardDelta = 0;   // in and out
        std::optional<TCountSample> Counts;
    };
    // The counts per second since the previous reading, ASeconds ago.
    TCountSample CountsSince(const TPollResult& AResult, double ASeconds) const;
    void AddSample(const TPendingSample& ASample, bool ALate = false);

    TPendingSample FPending;
    bool FHasPrev = false;
    bool FFreshStart = true;   // the next sample is the first of a measurement
    bool FPrevErrValid = false;
    uint64_t FPrevIn = 0;
    uint64_t FPrevOut = 0;
    uint64_t FPrevInErr = 0;
    uint64_t FPrevOutErr = 0;
    int64_t FPrevTick = 0;
    bool FPrevDiscardsValid = false;
    uint64_t FPrevInDiscards = 0;
    uint64_t FPrevOutDiscards = 0;
    TPollResult FPrevCounts;   // the reference reading's counters, while KeepCounts
};

// Sets the history limit of every interface of the list.
void SetHistoryLimit(std::vector<TPortInfo>& APorts, int32_t ALimit) noexcept;

// What dropping the histories of a list would lose: the most unexported samples of any one
// interface, and the time from the first of them to the last, in seconds (the longest of any
// interface).
struct TUnexportedHistory {
    int32_t Samples = 0;
    double Seconds = 0;
};
TUnexportedHistory UnexportedHistory(std::span<const TPortInfo> APorts) noexcept;
// Every sample now held counts as exported.
void MarkExported(std::span<TPortInfo> APorts) noexcept;

} // namespace Snmp
