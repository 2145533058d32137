/*
 * Parses and formats host-and-port text and turns a host into socket endpoints. SplitHostPort cuts
 * text into a host and an optional port, with brackets around IPv6. ParseHostPort checks both
 * parts and HostPortText writes them back. ResolveAddresses asks getaddrinfo for UDP addresses,
 * and EndpointOf turns each into a TEndpoint carrying the port, with IPv4-mapped IPv6 addresses
 * made plain IPv4. ResolveEndpoint takes the first of them, and resolver failures come back as
 * text in AError.
 */
#include "snmp/address.h"

#include "snmp/errors.h"
#include "util/text_util.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>

namespace Snmp {

namespace {

// ParseHostPort rejects a name longer than this, the longest a DNS name can be written.
constexpr size_t kMaxHostLength = 253;

// Only these characters make up a name. A colon is not among them, so IPv6 literals are checked by
// IsIpv6Literal instead.
bool IsNameCharacter(char AChar)
{
    return (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z') || (AChar >= '0' && AChar <= '9') ||
           AChar == '.' || AChar == '-' || AChar == '_';
}

// Empty text is no digits. So "host:" keeps its colon in the host, and ParseHostPort then rejects
// it.
bool IsDigits(std::string_view AText)
{
    return !AText.empty() && std::all_of(AText.begin(), AText.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Turns a getaddrinfo error code into a message. EAI_SYSTEM means the reason is in errno.
std::string ResolverText(int ACode)
{
    switch (ACode) {
    case EAI_NONAME: return "unbekannter Hostname";
#ifdef EAI_NODATA
    case EAI_NODATA: return "keine Adresse zu diesem Namen";
#endif
    case EAI_ADDRFAMILY: return "keine Adresse zu diesem Namen";
    case EAI_AGAIN: return "Namensdienst vorübergehend nicht erreichbar";
    case EAI_FAIL: return "Namensdienst meldet einen Fehler";
    case EAI_SYSTEM: return SocketErrorText(errno);
    default: return gai_strerror(ACode);
    }
}

} // namespace

// "[fd00::2]:161" gives host "fd00::2", port "161" and Bracketed. "fd00::2" has ":2" after its
// first colon, which is not digits, so the whole text stays the host. "::1" starts with a colon
// and stays whole too.
THostPortText SplitHostPort(std::string_view AText)
{
    THostPortText result;
    if (AText.starts_with('[')) {
        // A colon inside the brackets belongs to the address.
        const size_t close = AText.find(']');
        const std::string_view rest = close == std::string_view::npos ? std::string_view() : AText.substr(close + 1);
        // After the closing bracket there must be nothing, or a colon and digits only. Otherwise
        // the text falls through and becomes the host unchanged.
        if (close != std::string_view::npos && (rest.empty() || (rest[0] == ':' && IsDigits(rest.substr(1))))) {
            result.Host = std::string(AText.substr(1, close - 1));
            if (!rest.empty())
                result.Port = std::string(rest.substr(1));
            result.Bracketed = true;
            return result;
        }
    } else if (const size_t colon = AText.find(':'); colon != std::string_view::npos && colon > 0) {
        // Outside brackets only one colon may stand.
        const std::string_view host = AText.substr(0, colon);
        const std::string_view port = AText.substr(colon + 1);
        if (host.find_first_of("[]") == std::string_view::npos && IsDigits(port)) {
            result.Host = std::string(host);
            result.Port = std::string(port);
            return result;
        }
    }
    result.Host = std::string(AText);
    return result;
}

std::optional<THostPort> ParseHostPort(std::string_view AText, uint16_t ADefaultPort)
{
    const THostPortText text = SplitHostPort(AText);
    // Without a port in the text, ADefaultPort stands.
    THostPort result{text.Host, ADefaultPort};
    if (text.Port) {
        // Port 0, anything above 65535 and non-numeric text all reject the whole input.
        const auto port = Util::IntegerInRange(*text.Port, 1, 65535);
        if (!port)
            return std::nullopt;
        result.Port = static_cast<uint16_t>(*port);
    }
    const bool name = !result.Host.empty() && result.Host.size() <= kMaxHostLength &&
                      std::all_of(result.Host.begin(), result.Host.end(), IsNameCharacter);
    const bool bareIpv6 = std::count(result.Host.begin(), result.Host.end(), ':') > 1;
    // A bracketed host, or one with two or more colons, must be an IPv6 literal. Any other host
    // must consist of name characters, which lets IPv4 literals through as names.
    if (text.Bracketed || bareIpv6 ? IsIpv6Literal(result.Host) : name)
        return result;
    return std::nullopt;
}

std::string HostPortText(const THostPort& AValue)
{
    // The brackets keep the port's colon apart from the address: "fd00::2" and 161 give
    // "[fd00::2]:161".
    const std::string host = IsIpv6Literal(AValue.Host) ? "[" + AValue.Host + "]" : AValue.Host;
    return host + ":" + std::to_string(AValue.Port);
}

bool IsIpv6Literal(const std::string& AHost)
{
    in6_addr address{};
    return ::inet_pton(AF_INET6, AHost.c_str(), &address) == 1;
}

bool IsAddressLiteral(const std::string& AHost)
{
    in_addr address{};
    return ::inet_pton(AF_INET, AHost.c_str(), &address) == 1 || IsIpv6Literal(AHost);
}

std::vector<TEndpoint> ResolveAddresses(const std::string& AHost, uint16_t APort, std::string& AError)
{
    // An IPv6 literal may come in the brackets of an address with port ("[fd00::2]").
    std::string name = AHost;
    // "[]" is only two characters, so it is not stripped.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    // No service is asked for, because EndpointOf puts APort into every address. SOCK_DGRAM with
    // UDP keeps getaddrinfo from listing each address once per socket type.
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        AError = "Host \"" + AHost + "\" kann nicht aufgelöst werden: " + ResolverText(rc);
        return {};
    }
    // Frees the list on every path from here on, including the return below.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    std::vector<TEndpoint> endpoints;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        // Entries of families other than IPv4 and IPv6 are left out.
        if (const auto endpoint = EndpointOf(entry->ai_addr, APort))
            endpoints.push_back(*endpoint);
    }
    return endpoints;
}

std::optional<TEndpoint> EndpointOf(const sockaddr* AAddress, uint16_t APort)
{
    TEndpoint endpoint;
    if (AAddress->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(AAddress);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            // An IPv4 address written as IPv6 (::ffff:10.20.0.1) is an IPv4 peer.
            auto* v4 = reinterpret_cast<sockaddr_in*>(&endpoint.Address);
            v4->sin_family = AF_INET;
            // The last four bytes of a mapped address hold the IPv4 address.
            std::memcpy(&v4->sin_addr, v6->sin6_addr.s6_addr + 12, 4);
            v4->sin_port = htons(APort);
            endpoint.Length = sizeof(sockaddr_in);
            return endpoint;
        }
        std::memcpy(&endpoint.Address, v6, sizeof(sockaddr_in6));
        reinterpret_cast<sockaddr_in6*>(&endpoint.Address)->sin6_port = htons(APort);
        endpoint.Length = sizeof(sockaddr_in6);
        return endpoint;
    }
    if (AAddress->sa_family != AF_INET)
        return std::nullopt;
    std::memcpy(&endpoint.Address, AAddress, sizeof(sockaddr_in));
    reinterpret_cast<sockaddr_in*>(&endpoint.Address)->sin_port = htons(APort);
    endpoint.Length = sizeof(sockaddr_in);
    return endpoint;
}

std::optional<TEndpoint> ResolveEndpoint(const std::string& AHost, uint16_t APort, std::string& AError)
{
    std::vector<TEndpoint> endpoints = ResolveAddresses(AHost, APort, AError);
    // The list is empty when getaddrinfo failed (AError is then set) or when it gave no IPv4 or
    // IPv6 entry.
    if (endpoints.empty())
        return std::nullopt;
    // The first address in getaddrinfo's order is used.
    return endpoints.front();
}

std::string AddressText(const TEndpoint& AEndpoint)
{
    char text[INET6_ADDRSTRLEN] = {};
    // Any family other than IPv6 is read as IPv4.
    const void* raw =
        AEndpoint.Address.Any.sa_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&AEndpoint.Address)->sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&AEndpoint.Address)->sin_addr);
    // Gives an empty string when inet_ntop cannot format the address.
    return ::inet_ntop(AEndpoint.Address.Any.sa_family, raw, text, sizeof(text)) != nullptr ? text : "";
}

} // namespace Snmp
