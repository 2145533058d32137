/*
 * Builds one prometheus-cpp sample. A Counter's value goes in the counter field and any other
 * type's value in the gauge field. A family is made of one such sample without labels.
 */
#include "exporter/metric_sample.h"

namespace Exporter {

prometheus::ClientMetric Sample(prometheus::MetricType AType, double AValue,
                                std::vector<prometheus::ClientMetric::Label> ALabels)
{
    prometheus::ClientMetric metric;
    metric.label = std::move(ALabels);
    if (AType == prometheus::MetricType::Counter)
        metric.counter.value = AValue;
    else
        metric.gauge.value = AValue;
    return metric;
}

prometheus::MetricFamily SingleSampleFamily(const std::string& AName, const std::string& AHelp,
                                            prometheus::MetricType AType, double AValue)
{
    return prometheus::MetricFamily{AName, AHelp, AType, {Sample(AType, AValue)}};
}

} // namespace Exporter
