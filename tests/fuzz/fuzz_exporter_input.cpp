// libFuzzer target: what reaches the exporter from outside as text. The first byte picks:
//   0: the query string of a request (/snmp?...);
//   1: the configuration file (auths, profiles with RE2 filters, allowed targets);
//   2: the web configuration file (TLS, passwords);
//   3: what a client sends the web server before its request is taken up (line and headers).
// Whatever the text, parsing ends with a result or a refusal, within bounded time and memory.
#include "exporter/exporter_config.h"
#include "exporter/http_request_head.h"
#include "exporter/query_string.h"
#include "exporter/web_config.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace {

// Files named in a configuration are looked for here, where there are none.
constexpr const char* kNoFolder = "/nonexistent/tarnwell-fuzz";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    if (ASize == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(AData + 1), ASize - 1);
    try {
        switch (AData[0] % 4) {
        case 0:
            Exporter::ParseQueryString(std::string_view(text));
            break;
        case 1:
            Exporter::ParseConfig(text, "fuzz.yml", kNoFolder);
            break;
        case 2:
            Exporter::ParseWebConfig(text, "fuzz-web.yml", kNoFolder);
            break;
        default:
            Exporter::ParseHttpHead(text, 8 * 1024, 4 * 1024);
            break;
        }
    } catch (const std::exception&) {
        // A refusal with its reason is the right end for broken input.
    }
    return 0;
}
