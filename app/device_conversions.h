#pragma once

#include "app/app_options.h"
#include "app/saved_device.h"
#include "snmp/snmp_settings.h"

#include <cstdint>
#include <string_view>

namespace App {

// The port that the text of a port field gives a device: an empty text is Snmp::DefaultPort, a
// whole number is itself, also outside 1..65535, and any other text is 0. ConnectionSettings
// passes on no port outside that range, so a text that is no port is refused when the device is
// used, never taken for the default port.
int32_t PortFromText(std::string_view AText);

// The settings to reach the device with, its texts as they stand, the time-out, retries and
// GETBULK rows from AOptions. An empty community is Snmp::DefaultCommunity; a port outside
// 1..65535 becomes 0, which Snmp::CheckSettings refuses with the range it allows.
Snmp::TSnmpSettings ConnectionSettings(const TSavedDevice& ADevice, const TAppOptions& AOptions);

// The device that settings reach; the SNMPv3 values only for v3, the defaults otherwise.
TSavedDevice SavedDevice(const Snmp::TSnmpSettings& ASettings);

} // namespace App
