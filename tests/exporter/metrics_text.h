#pragma once

#include <optional>
#include <string>

namespace ExporterTest {

// The value of the first sample of metric AName whose line holds ALabels (such as
// "if_name=\"lo\""), in a text as /snmp and /metrics answer it.
std::optional<double> SampleValue(const std::string& AText, const std::string& AName, const std::string& ALabels = {});

} // namespace ExporterTest
