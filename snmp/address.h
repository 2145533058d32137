#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <vector>

namespace Snmp {

// How a host with its port is written, in the window's host field, as a scrape target and as
// the exporter's listen address: "HOST:PORT", "[IPV6]:PORT", "[IPV6]", and a host without port
// ("HOST", a bare IPv6 address).

// The text cut at its port, the host not judged: "HOST:DIGITS" (HOST without ':', '[' and
// ']'), "[ADDRESS]:DIGITS" and "[ADDRESS]" give the host and the digits (none with brackets
// alone); any other text, a bare IPv6 address among it, is the host as it stands.
struct THostPortText {
    std::string Host;
    std::optional<std::string> Port;   // the digits after the colon
    bool Bracketed = false;            // the host stood in brackets
};
THostPortText SplitHostPort(std::string_view AText);

struct THostPort {
    std::string Host;   // name or address literal, IPv6 without brackets
    uint16_t Port = 0;
};

// SplitHostPort's host and port when both are valid: a port of 1 to 65535 (ADefaultPort when
// none is written), in brackets an IPv6 address, else a host name of letters, digits, '.',
// '-' and '_' (at most 253 characters, so that a host taken from a URL can be logged and
// passed on as it stands), an IPv4 address or a bare IPv6 address. Nothing otherwise.
std::optional<THostPort> ParseHostPort(std::string_view AText, uint16_t ADefaultPort);

// "HOST:PORT", with brackets around an IPv6 address.
std::string HostPortText(const THostPort& AValue);

bool IsIpv6Literal(const std::string& AHost);
// An IPv4 or IPv6 address, not a name.
bool IsAddressLiteral(const std::string& AHost);

// An address with port, as connect() and sendto() take it.
// An IPv4 or IPv6 socket address in the room of the larger one (a scrape holds one per device).
union TSocketAddress {
    sockaddr Any;
    sockaddr_in V4;
    sockaddr_in6 V6;
};

struct TEndpoint {
    TSocketAddress Address{};
    socklen_t Length = 0;
};

// The addresses of a host (a name or an address literal, an IPv6 literal also in brackets)
// with APort, in the order getaddrinfo gives them; none, with the German reason in AError,
// when the host does not resolve.
//
// Where a program picks one of them, it takes the first (the exporter: the first that its
// allowed targets admit, which it then scrapes). That order is the system's preference among
// the addresses (RFC 6724, as /etc/gai.conf sets it), so the window, the CLI and the exporter
// reach a device over the same address, and an administrator who wants IPv4 or IPv6 first
// says so in one place for all programs.
std::vector<TEndpoint> ResolveAddresses(const std::string& AHost, uint16_t APort, std::string& AError);
// An address as a resolver gives it (IPv4 or IPv6; one written as IPv4-mapped IPv6 becomes IPv4)
// with APort; nothing for another family.
std::optional<TEndpoint> EndpointOf(const sockaddr* AAddress, uint16_t APort);
// The first of them.
std::optional<TEndpoint> ResolveEndpoint(const std::string& AHost, uint16_t APort, std::string& AError);

// The address without the port: "10.0.0.1", "fd00::1".
std::string AddressText(const TEndpoint& AEndpoint);

} // namespace Snmp
