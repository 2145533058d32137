/*
 * Describes tarnwell-exporter and the peer in the same form so that benchmarks can drive either
 * one, and counts the interfaces a scrape answer reports.
 */
#include "bench/exporter/scrape_subject.h"

#include "tests/monitor/netns_device.h"

#include <filesystem>

namespace BenchExporter {

std::string ComparisonUnavailable()
{
    // The device's reason comes first, and the peer's program is checked only when the device is
    // available.
    if (std::string reason = MonitorTest::TNetnsDevice::Unavailable(); !reason.empty())
        return reason;
    if (!std::filesystem::exists(TPeerExporter::Program))
        return std::string(TPeerExporter::Program) + " is missing";
    return {};
}

TSubject TarnwellSubject(const ExporterTest::TExporterProcess& AExporter)
{
    return {AExporter.Pid(), AExporter.Port(),
            [](const std::string& ATarget) { return ExporterTest::ScrapePath(ATarget, "lab_v2"); },
            "tarnwell_scrape_requests"};
}

TSubject PeerSubject(const TPeerExporter& APeer)
{
    return {APeer.Pid(), APeer.Port(), TPeerExporter::ScrapePath, "snmp_scrape_packets_sent"};
}

size_t InterfacesIn(const std::string& AAnswer)
{
    size_t interfaces = 0;
    // The leading newline and the brace match only sample lines, not the # HELP or # TYPE lines.
    // ++at resumes the search past each match. Both exporters emit this metric name.
    for (size_t at = 0; (at = AAnswer.find("\ntarnwell_if_in_octets_total{", at)) != std::string::npos; ++at)
        ++interfaces;
    return interfaces;
}

} // namespace BenchExporter
