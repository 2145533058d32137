#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Snmp {

// Prefix length of a dotted IPv4 mask: the one bits of the four parts, not checked for
// contiguity (255.0.255.0 gives 16); -1 unless there are exactly four parts.
int32_t MaskToPrefixLength(std::string_view AMask);
// RFC 5952 text of an IPv6 address: lower case, the first longest run of two or more zero
// groups compressed; embedded IPv4 addresses stay hexadecimal.
std::string Ipv6ToText(std::span<const uint8_t, 16> AAddress);

} // namespace Snmp
