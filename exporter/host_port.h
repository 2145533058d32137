#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Exporter {

// A host with a UDP or TCP port, as scrape targets and the listen address are written:
// "HOST", "HOST:PORT", "[IPV6]:PORT", "[IPV6]" or a bare IPv6 address without port.
struct THostPort {
    std::string Host;   // name or address literal, IPv6 without brackets
    uint16_t Port = 0;
};

// Nothing when the text is not of that form. Host names may hold letters, digits, '.', '-'
// and '_' only, so a host taken from a URL can be logged and passed on as it stands.
std::optional<THostPort> ParseHostPort(std::string_view AText, uint16_t ADefaultPort);

// "HOST:PORT", with brackets around an IPv6 address.
std::string HostPortText(const THostPort& AValue);

bool IsIpv6Literal(const std::string& AHost);

} // namespace Exporter
