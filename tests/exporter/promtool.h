#pragma once

#include <string>
#include <vector>

namespace ExporterTest {

// Whether Debian's promtool is there; tests that need it skip with NoPromtool without it.
bool HasPromtool();
inline constexpr const char* NoPromtool = "promtool is not installed (scripts/install-deps.sh installs prometheus)";

// What `promtool AArgs...` says: empty when it succeeds, else its exit code and output.
std::string RunPromtool(const std::vector<std::string>& AArgs);

// What `promtool check metrics` (from Debian's prometheus) says of a metrics text: empty when
// it finds nothing, else its findings or why it could not run.
std::string RunPromtoolCheckMetrics(const std::string& AText);

} // namespace ExporterTest
