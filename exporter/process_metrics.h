#pragma once

#include <prometheus/metric_family.h>

#include <vector>

namespace Exporter {

// The usual process_* families of Prometheus exporters (CPU time, memory, file descriptors,
// start time), read from /proc/self.
std::vector<prometheus::MetricFamily> ProcessMetricFamilies();

} // namespace Exporter
