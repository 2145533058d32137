#pragma once

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

// One JSON value per line, as the command-line tool prints them with --json.
inline std::vector<nlohmann::json> JsonLines(const std::string& AText)
{
    std::vector<nlohmann::json> lines;
    std::istringstream stream(AText);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

} // namespace TestSupport
