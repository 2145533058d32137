#pragma once

#include <set>
#include <string>

namespace ExporterTest {

// What a PromQL expression (as Prometheus rules and Grafana panels hold them) refers to.
struct TPromqlNames {
    std::set<std::string> Metrics;     // selected metric names
    std::set<std::string> Labels;      // in label matchers and in by, without, on, ignoring, group_left/right
    std::set<std::string> Variables;   // Grafana's: "job" for $job and ${job}, "__rate_interval"
};

// Reads the names from the tokens: strings, numbers and durations are passed over; a name
// followed by "(" is a function or an aggregation; keywords are known. A scanner, not a
// parser: it takes the expression to be valid (promtool says whether it is).
TPromqlNames PromqlNames(const std::string& AExpr);

} // namespace ExporterTest
