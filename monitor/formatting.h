#pragma once

#include "monitor/records.h"

#include <cstdint>
#include <string>

namespace Snmp {

// Texts with which rates, speeds, states and the uptime are shown. Stateless; any thread.

// "1.23 Mbit/s": unit chosen before rounding, decimal separator of the process-wide format.
std::string FormatRate(double ABitsPerSecond);
// "2.5 Gbit/s", "-" for 0; there is no bit/s unit (500 gives "0.5 kbit/s").
std::string FormatSpeed(uint64_t ABitsPerSecond);
// IF-MIB name of an ifOperStatus value, "?" for anything unknown (0 included).
std::string OperStatusText(int32_t AStatus);
// "14 Tage 06:56:07" from hundredths of a second.
std::string FormatUptime(uint64_t ATicks);
// "Gerät: name   |   Uptime: ...   |   description", the description on one line and cut to
// 140 characters.
std::string DeviceLine(const TDeviceInfo& ADevice);

} // namespace Snmp
