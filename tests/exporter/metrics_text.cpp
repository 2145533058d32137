/*
 * Finds the first sample of a metric in Prometheus text whose line contains a label text, and
 * returns the number after the line's last space.
 */
#include "tests/exporter/metrics_text.h"

#include <sstream>

namespace ExporterTest {

std::optional<double> SampleValue(const std::string& AText, const std::string& AName, const std::string& ALabels)
{
    std::istringstream lines(AText);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(AName) || line.size() <= AName.size())
            continue;
        const char next = line[AName.size()];
        // The character after the name must be a space or '{', so "up" does not match a line of
        // "up_total".
        if ((next != ' ' && next != '{') || line.find(ALabels) == std::string::npos)
            continue;
        return std::stod(line.substr(line.rfind(' ') + 1));
    }
    return std::nullopt;
}

} // namespace ExporterTest
