#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ExporterTest {

struct THttpResult {
    int Status = 0;              // 0: no answer (the text says why)
    std::string ContentType;
    std::string Body;
};

// One GET to 127.0.0.1 through civetweb's client, with extra request headers.
THttpResult HttpGet(uint16_t APort, const std::string& APathAndQuery,
                    const std::map<std::string, std::string>& AHeaders = {});

// One GET per path from AInFlight threads (0: one per path) that start at the same moment,
// each asking for the next path not yet asked for as soon as its answer came, so that
// AInFlight requests are in flight at a time; the answers in the order of the paths.
std::vector<THttpResult> ConcurrentGets(uint16_t APort, const std::vector<std::string>& APathsAndQueries,
                                        const std::map<std::string, std::string>& AHeaders = {},
                                        size_t AInFlight = 0);

// Percent-encodes a query value.
std::string UrlEncode(const std::string& AText);

} // namespace ExporterTest
