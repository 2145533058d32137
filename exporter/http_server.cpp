#include "exporter/http_server.h"

#include <array>
#include <civetweb.h>
#include <future>
#include <stdexcept>
#include <string>

namespace Exporter {

namespace {

// Query parameters read per request; the scrape URL has two.
constexpr unsigned kMaxQueryFields = 16;

THttpRequest ReadRequest(mg_connection* AConnection)
{
    const mg_request_info* info = mg_get_request_info(AConnection);
    THttpRequest request;
    request.Method = info->request_method != nullptr ? info->request_method : "";
    request.Path = info->local_uri != nullptr ? info->local_uri : "";
    if (info->query_string != nullptr) {
        std::string query = info->query_string;   // decoded in place
        std::array<mg_header, kMaxQueryFields> fields{};
        const int count = mg_split_form_urlencoded(query.data(), fields.data(), kMaxQueryFields);
        for (int i = 0; i < count; ++i) {
            const auto& field = fields[static_cast<size_t>(i)];
            request.Query.emplace(field.name, field.value != nullptr ? field.value : "");
        }
    }
    if (const char* timeout = mg_get_header(AConnection, "X-Prometheus-Scrape-Timeout-Seconds"))
        request.ScrapeTimeout = timeout;
    return request;
}

void WriteResponse(mg_connection* AConnection, const THttpResponse& AResponse)
{
    const std::string length = std::to_string(AResponse.Body.size());
    mg_response_header_start(AConnection, AResponse.Status);
    mg_response_header_add(AConnection, "Content-Type", AResponse.ContentType.c_str(), -1);
    mg_response_header_add(AConnection, "Content-Length", length.c_str(), -1);
    mg_response_header_add(AConnection, "X-Content-Type-Options", "nosniff", -1);
    mg_response_header_send(AConnection);
    mg_write(AConnection, AResponse.Body.data(), AResponse.Body.size());
}

int HandleRequest(mg_connection* AConnection, void* AServer)
{
    const auto& handler = *static_cast<const THttpHandler*>(AServer);
    // civetweb answers on the thread that took the request: it waits here for the answer.
    std::promise<THttpResponse> answer;
    std::future<THttpResponse> answered = answer.get_future();
    THttpResponse response;
    try {
        handler(ReadRequest(AConnection), [&answer](THttpResponse AResponse) { answer.set_value(std::move(AResponse)); });
        response = answered.get();
    } catch (const std::exception&) {
        response = {500, "text/plain; charset=utf-8", "Interner Fehler des Exporters.\n"};
    }
    WriteResponse(AConnection, response);
    return response.Status;
}

} // namespace

THttpServer::THttpServer(const THostPort& AListen, int32_t AThreads, THttpHandler AHandler)
    : FHandler(std::move(AHandler))
{
    mg_init_library(0);
    const std::string ports = HostPortText(AListen);
    const std::string threads = std::to_string(AThreads);
    const char* options[] = {"listening_ports", ports.c_str(), "num_threads", threads.c_str(),
                             "enable_keep_alive", "yes", nullptr};
    mg_callbacks callbacks{};
    mg_init_data init{&callbacks, nullptr, options};
    char errorText[256] = {};
    unsigned errorCode = 0;
    mg_error_data error{&errorCode, errorText, sizeof(errorText)};
    FContext = mg_start2(&init, &error);
    if (FContext == nullptr) {
        mg_exit_library();
        throw std::runtime_error("Kann nicht auf " + ports + " lauschen: " + errorText);
    }
    // One handler for every path: the service decides, so unknown paths get its German answer.
    mg_set_request_handler(FContext, "/", HandleRequest, &FHandler);
}

THttpServer::~THttpServer()
{
    mg_stop(FContext);
    mg_exit_library();
}

} // namespace Exporter
