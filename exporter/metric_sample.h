#pragma once

#include <prometheus/metric_family.h>

#include <string>
#include <vector>

namespace Exporter {

// One sample of a counter or a gauge.
prometheus::ClientMetric Sample(prometheus::MetricType AType, double AValue,
                                std::vector<prometheus::ClientMetric::Label> ALabels = {});
// A family of one sample without labels.
prometheus::MetricFamily SingleSampleFamily(const std::string& AName, const std::string& AHelp,
                                            prometheus::MetricType AType, double AValue);

} // namespace Exporter
