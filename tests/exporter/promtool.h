#pragma once

#include <string>

namespace ExporterTest {

// What `promtool check metrics` (from Debian's prometheus) says of a metrics text: empty when
// it finds nothing, else its findings or why it could not run.
std::string RunPromtoolCheckMetrics(const std::string& AText);

} // namespace ExporterTest
