#pragma once

#include "exporter/device_scrape.h"

#include <string>

namespace Exporter {

// What /snmp answers for one reading, in the Prometheus text format (0.0.4): the device's
// figures, then one family per interface column, labelled if_index, if_name, if_descr and
// if_alias; counters as exact integers. A device that did not answer has tarnwell_device_up 0
// and the scrape's own figures only.
std::string DeviceMetricsText(const TDeviceReading& AReading, double ADurationSeconds);

} // namespace Exporter
