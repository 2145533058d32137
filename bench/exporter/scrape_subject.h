#pragma once

#include "bench/exporter/peer_exporter.h"
#include "tests/exporter/exporter_process.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace BenchExporter {

// An exporter under comparison as the benchmarks see it: its process, how a scrape of a
// target is asked for, and what its answer says.
struct TSubject {
    pid_t Pid = -1;
    uint16_t Port = 0;
    std::function<std::string(const std::string& ATarget)> Path;
    const char* RequestsMetric = "";   // PDUs sent, as the exporter reports them
};

// Empty when both exporters can be compared on a namespace device here, otherwise the reason.
std::string ComparisonUnavailable();

// tarnwell-exporter under the auth name "lab_v2" (StartNamespaceDeviceExporter).
TSubject TarnwellSubject(const ExporterTest::TExporterProcess& AExporter);
TSubject PeerSubject(const TPeerExporter& APeer);

// The interfaces an answer holds metrics of (none when the device did not answer).
size_t InterfacesIn(const std::string& AAnswer);

} // namespace BenchExporter
