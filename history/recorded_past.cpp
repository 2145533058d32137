/*
 * Looks up what a THistoryStore recorded of one device by its interfaces' names, and converts
 * samples for the window. RecordedIds asks for the device without creating it, maps each recorded
 * name to its id, and answers per requested name. RecordedSamples reads each interface found and
 * keeps only the newest samples. Both results match ANames in size and order, with empty entries
 * for unknown names.
 */
#include "history/recorded_past.h"

#include "util/ole_date.h"

#include <map>

namespace History {

std::vector<std::optional<int64_t>> RecordedIds(THistoryStore& AStore, const std::string& AHost, uint16_t APort,
                                                std::span<const std::string> ANames)
{
    std::vector<std::optional<int64_t>> found(ANames.size());
    // AMake false: reading never adds a device.
    const std::optional<int64_t> device = AStore.Device(AHost, APort, false);
    if (!device)
        return found;
    std::map<std::string, int64_t> ids;
    for (const TRecordedInterface& interface : AStore.Interfaces(*device))
        ids.emplace(interface.Name, interface.Id);
    for (size_t i = 0; i < ANames.size(); ++i) {
        if (const auto id = ids.find(ANames[i]); id != ids.end())
            found[i] = id->second;
    }
    return found;
}

std::vector<std::vector<TSample>> RecordedSamples(THistoryStore& AStore, const std::string& AHost, uint16_t APort,
                                                  std::span<const std::string> ANames, int64_t AFromMs, int64_t AToMs,
                                                  size_t AMost)
{
    const std::vector<std::optional<int64_t>> ids = RecordedIds(AStore, AHost, APort, ANames);
    std::vector<std::vector<TSample>> past(ANames.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i])
            continue;
        std::vector<TSample> samples = AStore.Samples(*ids[i], AFromMs, AToMs);
        if (samples.size() > AMost)
            samples.erase(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(AMost));
        past[i] = std::move(samples);
    }
    return past;
}

std::vector<Snmp::TTrafficSample> ToTrafficSamples(std::span<const TSample> ASamples)
{
    std::vector<Snmp::TTrafficSample> samples;
    samples.reserve(ASamples.size());
    for (const TSample& sample : ASamples)
        samples.push_back({Util::OleDateOfUnixMs(sample.TimeMs), static_cast<double>(sample.InBps),
                           static_cast<double>(sample.OutBps)});
    return samples;
}

} // namespace History
