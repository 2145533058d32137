#include "tests/exporter/http_get.h"

#include <algorithm>
#include <atomic>
#include <civetweb.h>
#include <latch>
#include <thread>

namespace ExporterTest {

THttpResult HttpGet(uint16_t APort, const std::string& APathAndQuery, const std::map<std::string, std::string>& AHeaders)
{
    static const unsigned initialised = mg_init_library(0);
    (void)initialised;
    std::string headers;
    for (const auto& [name, value] : AHeaders)
        headers += name + ": " + value + "\r\n";
    char error[256] = {};
    mg_connection* connection = mg_download("127.0.0.1", APort, 0, error, sizeof(error),
                                            "GET %s HTTP/1.1\r\nHost: 127.0.0.1:%u\r\nConnection: close\r\n%s\r\n",
                                            APathAndQuery.c_str(), unsigned{APort}, headers.c_str());
    THttpResult result;
    if (connection == nullptr) {
        result.Body = error;
        return result;
    }
    const mg_response_info* info = mg_get_response_info(connection);
    result.Status = info->status_code;
    for (int i = 0; i < info->num_headers; ++i) {
        if (mg_strcasecmp(info->http_headers[i].name, "Content-Type") == 0)
            result.ContentType = info->http_headers[i].value;
    }
    char buffer[65536];
    for (int got; (got = mg_read(connection, buffer, sizeof(buffer))) > 0;)
        result.Body.append(buffer, static_cast<size_t>(got));
    mg_close_connection(connection);
    return result;
}

std::vector<THttpResult> ConcurrentGets(uint16_t APort, const std::vector<std::string>& APathsAndQueries,
                                        const std::map<std::string, std::string>& AHeaders, size_t AInFlight)
{
    const size_t workers = AInFlight == 0 ? APathsAndQueries.size() : std::min(AInFlight, APathsAndQueries.size());
    std::vector<THttpResult> answers(APathsAndQueries.size());
    std::latch started(static_cast<std::ptrdiff_t>(workers));
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            started.arrive_and_wait();
            for (size_t i; (i = next++) < APathsAndQueries.size();)
                answers[i] = HttpGet(APort, APathsAndQueries[i], AHeaders);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return answers;
}

std::string UrlEncode(const std::string& AText)
{
    std::string encoded(AText.size() * 3 + 1, '\0');
    const int length = mg_url_encode(AText.c_str(), encoded.data(), encoded.size());
    encoded.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return encoded;
}

} // namespace ExporterTest
