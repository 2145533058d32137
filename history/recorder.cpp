#include "history/recorder.h"

#include "util/ole_date.h"

#include <cmath>

namespace History {

namespace {

// The local wall clock's offset: milliseconds since 1970 now, and the OLE date now.
struct TClock {
    int64_t EpochMs;
    double OleDate;
};

TClock ClockNow()
{
    // One reading of the clock for both.
    const int64_t now = Util::NowUnixMs();
    return {now, Util::OleDateOfUnixMs(now)};
}

// A sample's local wall-clock time (OLE date) as milliseconds since 1970, by the clock's offset
// now: exact for the samples of the last hours, whatever the time zone did since.
int64_t EpochMs(const TClock& AClock, double AOleDate)
{
    return AClock.EpochMs - std::llround((AClock.OleDate - AOleDate) * 86'400'000.0);
}

} // namespace

std::vector<TPortSamples> TakeSamples(std::span<Snmp::TPortInfo> APorts)
{
    std::vector<TPortSamples> taken;
    taken.reserve(APorts.size());
    for (Snmp::TPortInfo& port : APorts) {
        taken.push_back({port.DisplayName(), port.IfIndex, port.SpeedBps, port.Gone, std::move(port.Recorded)});
        port.Recorded.clear();
        port.Recording = true;
    }
    return taken;
}

TRecorder::TRecorder(THistoryStore& AStore, const std::string& AHost, uint16_t APort, std::span<const TPortSamples> APorts)
    : FStore(AStore), FDevice(*AStore.Device(AHost, APort, true))
{
    for (const TPortSamples& port : APorts)
        FInterfaces.emplace_back(FStore.Interface(FDevice, port.Name, port.IfIndex, port.SpeedBps), port.IfIndex);
}

std::string TRecorder::Record(std::span<const TPortSamples> APorts)
{
    // Read once a cycle, not once a sample.
    const TClock clock = ClockNow();
    for (size_t i = 0; i < APorts.size() && i < FInterfaces.size(); ++i) {
        for (const Snmp::TTrafficSample& sample : APorts[i].Samples) {
            FWaiting.push_back({FInterfaces[i].first,
                                {EpochMs(clock, sample.Time), static_cast<uint64_t>(std::llround(std::max(sample.InBps, 0.0))),
                                 static_cast<uint64_t>(std::llround(std::max(sample.OutBps, 0.0)))}});
        }
    }
    if (FWaiting.size() > MaxWaiting)
        FWaiting.erase(FWaiting.begin(), FWaiting.begin() + static_cast<std::ptrdiff_t>(FWaiting.size() - MaxWaiting));
    try {
        // A renumbered interface keeps its past under its name, with its new number beside it.
        for (size_t i = 0; i < APorts.size() && i < FInterfaces.size(); ++i) {
            if (APorts[i].IfIndex != FInterfaces[i].second && !APorts[i].Gone) {
                FStore.Interface(FDevice, APorts[i].Name, APorts[i].IfIndex, APorts[i].SpeedBps);
                FInterfaces[i].second = APorts[i].IfIndex;
            }
        }
        FStore.Append(FWaiting);
        FWaiting.clear();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace History
