#pragma once

#include "exporter/device_scrape.h"

#include <prometheus/metric_family.h>

#include <vector>

namespace Exporter {

// The metric families that /snmp answers for one reading: the device's, then one family per
// interface column, labelled if_index, if_name, if_descr and if_alias. A device that did not
// answer has tarnwell_device_up 0 and the scrape's own figures only.
std::vector<prometheus::MetricFamily> DeviceMetricFamilies(const TDeviceReading& AReading, double ADurationSeconds);

} // namespace Exporter
