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

// One GET per path, all sent at the same moment from threads of their own; the answers in
// the order of the paths.
std::vector<THttpResult> ConcurrentGets(uint16_t APort, const std::vector<std::string>& APathsAndQueries,
                                        const std::map<std::string, std::string>& AHeaders = {});

// Percent-encodes a query value.
std::string UrlEncode(const std::string& AText);

} // namespace ExporterTest
