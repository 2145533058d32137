#pragma once

#include <chrono>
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

// One HTTP/1.1 connection over plain TCP to a numeric address; requests go one after the other.
class THttpConnection {
public:
    // Connects at once (from ASource where given, an address of this machine); when that
    // fails, every answer has Status 0, and so has an answer that does not come within ATimeout.
    THttpConnection(const std::string& AHost, uint16_t APort, std::chrono::seconds ATimeout = std::chrono::seconds(60),
                    const std::string& ASource = {});
    ~THttpConnection();
    THttpConnection(const THttpConnection&) = delete;
    THttpConnection& operator=(const THttpConnection&) = delete;

    // A GET and its answer; with AKeepOpen false the server is asked to close afterwards.
    THttpResult Get(const std::string& APathAndQuery, const std::map<std::string, std::string>& AHeaders = {},
                    bool AKeepOpen = true);
    // A request without a body in any method, and its answer.
    THttpResult Request(const std::string& AMethod, const std::string& APathAndQuery,
                        const std::map<std::string, std::string>& AHeaders = {}, bool AKeepOpen = true);
    // Only the request: for a client that leaves before the answer, or reads it later
    // (ReadAnswer).
    void SendGet(const std::string& APathAndQuery, const std::map<std::string, std::string>& AHeaders = {});
    THttpResult ReadAnswer();
    // A request written out in full, as a client that breaks the rules sends it, and its answer.
    THttpResult Raw(const std::string& ARequest);

private:
    bool Send(const std::string& AText);
    // Reads until FBuffer holds ASize bytes or the peer closes; false when it closed first.
    bool Fill(size_t ASize);

    int FSocket = -1;
    std::string FError;    // why the connection failed
    std::string FBuffer;   // received, not yet taken
};

// The Authorization header of HTTP basic authentication for a user and password.
std::pair<std::string, std::string> BasicAuthorization(const std::string& AUser, const std::string& APassword);

// One GET to 127.0.0.1 on a connection of its own, with extra request headers.
THttpResult HttpGet(uint16_t APort, const std::string& APathAndQuery,
                    const std::map<std::string, std::string>& AHeaders = {});

// One POST without a body to 127.0.0.1 on a connection of its own.
THttpResult HttpPost(uint16_t APort, const std::string& APath);

// One GET per path from AInFlight threads (0: one per path) that start at the same moment,
// each asking for the next path not yet asked for as soon as its answer came, so that
// AInFlight requests are in flight at a time; the answers in the order of the paths.
std::vector<THttpResult> ConcurrentGets(uint16_t APort, const std::vector<std::string>& APathsAndQueries,
                                        const std::map<std::string, std::string>& AHeaders = {},
                                        size_t AInFlight = 0);

// Percent-encodes a query value.
std::string UrlEncode(const std::string& AText);

} // namespace ExporterTest
