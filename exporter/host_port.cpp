/*
 * Parses and prints host-and-port text in three shapes: a bracketed IPv6 literal with an optional
 * port, a bare IPv6 literal (more than one colon, so no port can follow), or a name or IPv4
 * address with an optional port. inet_pton decides what counts as IPv6, and a character whitelist
 * plus a length cap decides what counts as a name.
 */
#include "exporter/host_port.h"

#include "util/text_util.h"

#include <algorithm>
#include <arpa/inet.h>

namespace Exporter {

namespace {

constexpr size_t kMaxHostLength = 253;

bool IsNameCharacter(char AChar)
{
    return (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z') || (AChar >= '0' && AChar <= '9') ||
           AChar == '.' || AChar == '-' || AChar == '_';
}

} // namespace

bool IsIpv6Literal(const std::string& AHost)
{
    in6_addr address{};
    return ::inet_pton(AF_INET6, AHost.c_str(), &address) == 1;
}

// Example: "[::1]:9116" gives ::1 and 9116, "::1" gives ::1 with ADefaultPort, and "host" gives
// host with ADefaultPort; "host:" and "[::1]:" are refused rather than falling back to the default
// port.
std::optional<THostPort> ParseHostPort(std::string_view AText, uint16_t ADefaultPort)
{
    THostPort result{std::string(), ADefaultPort};
    std::string_view portText;
    if (AText.starts_with('[')) {
        const size_t close = AText.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        result.Host = std::string(AText.substr(1, close - 1));
        const std::string_view rest = AText.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return std::nullopt;
        if (rest == ":")
            return std::nullopt;
        if (!rest.empty())
            portText = rest.substr(1);
        if (!IsIpv6Literal(result.Host))
            return std::nullopt;
    } else if (std::count(AText.begin(), AText.end(), ':') > 1) {
        // With more than one colon and no brackets, the text can only be an IPv6 address, so
        // nothing is split off as a port.
        result.Host = std::string(AText);
        if (!IsIpv6Literal(result.Host))
            return std::nullopt;
    } else {
        const size_t colon = AText.find(':');
        result.Host = std::string(AText.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = AText.substr(colon + 1);
            if (portText.empty())
                return std::nullopt;
        }
        if (result.Host.empty() || result.Host.size() > kMaxHostLength ||
            !std::all_of(result.Host.begin(), result.Host.end(), IsNameCharacter))
            return std::nullopt;
    }
    if (!portText.empty()) {
        // Port 0 is refused here, and the 1..65535 range makes the cast to uint16_t lossless.
        const auto port = Util::IntegerInRange(portText, 1, 65535);
        if (!port)
            return std::nullopt;
        result.Port = static_cast<uint16_t>(*port);
    }
    return result;
}

std::string HostPortText(const THostPort& AValue)
{
    // Brackets keep an IPv6 address's colons apart from the port separator, so the text parses
    // back through ParseHostPort.
    const std::string host = IsIpv6Literal(AValue.Host) ? "[" + AValue.Host + "]" : AValue.Host;
    return host + ":" + std::to_string(AValue.Port);
}

} // namespace Exporter
