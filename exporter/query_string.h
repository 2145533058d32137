#pragma once

#include <map>
#include <string>
#include <string_view>

namespace Exporter {

struct TQueryString {
    std::map<std::string, std::string> Values;   // decoded names and values
    std::string Error;                            // German, one line; empty when the query is good
};

// Reads a URL's query ("target=10.0.0.1&auth=lab"): every parameter, '+' as a blank and
// percent escapes decoded. A name given twice, a NUL byte or a broken escape makes the query
// unusable: a scrape must not quietly take one of two targets, nor a target cut short.
TQueryString ParseQueryString(std::string_view ARaw);

} // namespace Exporter
