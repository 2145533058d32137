/*
 * Holds the ranges and names of TAllowedTargets and applies them. Add turns each entry into a
 * prefix range or a normalised name. AdmitAsWritten decides on the host text alone, and
 * AdmitAddresses decides on a name's resolved addresses. Addresses compare as raw bytes together
 * with their family, so an IPv4 range never matches an IPv6 address.
 */
#include "exporter/allowed_targets.h"

#include "snmp/address.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace Exporter {

namespace {

std::string Lower(std::string AText)
{
    std::transform(AText.begin(), AText.end(), AText.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return AText;
}

// Host names compare without letter case and without the root's trailing dot.
std::string NameKey(const std::string& AName)
{
    std::string key = Lower(AName);
    // A lone "." is kept as it is; only a longer name loses its trailing dot, so "Switch.Lan."
    // becomes "switch.lan".
    if (key.size() > 1 && key.back() == '.')
        key.pop_back();
    return key;
}

bool PrefixMatches(const std::array<uint8_t, 16>& A, const std::array<uint8_t, 16>& B, int32_t ABits)
{
    // For /20, two whole bytes must be equal, then the top 4 bits of the third byte under mask
    // 0xF0; with 0 bits nothing is compared and every address of the family matches.
    const auto fullBytes = static_cast<size_t>(ABits / 8);
    if (!std::equal(A.begin(), A.begin() + static_cast<std::ptrdiff_t>(fullBytes), B.begin()))
        return false;
    const int32_t rest = ABits % 8;
    if (rest == 0)
        return true;
    const auto mask = static_cast<uint8_t>(0xFF << (8 - rest));
    return (A[fullBytes] & mask) == (B[fullBytes] & mask);
}

} // namespace

std::optional<TAllowedTargets::TAddress> TAllowedTargets::ParseAddress(const std::string& AText)
{
    TAddress address;
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, AText.c_str(), &v4) == 1) {
        address.Family = AF_INET;
        std::memcpy(address.Bytes.data(), &v4, sizeof(v4));
        return address;
    }
    if (::inet_pton(AF_INET6, AText.c_str(), &v6) != 1)
        return std::nullopt;
    // An IPv4 address written as IPv6 (::ffff:10.20.0.1) is the IPv4 address.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        address.Family = AF_INET;
        std::memcpy(address.Bytes.data(), v6.s6_addr + 12, 4);
        return address;
    }
    address.Family = AF_INET6;
    std::memcpy(address.Bytes.data(), &v6, sizeof(v6));
    return address;
}

void TAllowedTargets::Add(const std::string& AEntry)
{
    const size_t slash = AEntry.find('/');
    const auto address = ParseAddress(AEntry.substr(0, slash));
    if (!address) {
        // An entry that is no address must be a plain host name: it has no prefix, and
        // ParseHostPort returns the entry unchanged as its host, which excludes a trailing port.
        const auto name = Snmp::ParseHostPort(AEntry, 1);
        if (slash != std::string::npos || !name || name->Host != AEntry)
            throw std::invalid_argument("\"" + AEntry + "\" ist weder ein Adressbereich (CIDR) noch eine Adresse "
                                        "noch ein Hostname");
        FNames.push_back(NameKey(AEntry));
        return;
    }
    const int32_t maxBits = address->Family == AF_INET ? 32 : 128;
    // Without a slash, a single address becomes a full-length prefix: /32 for IPv4 and /128 for
    // IPv6.
    int32_t bits = maxBits;
    if (slash != std::string::npos) {
        const std::string text = AEntry.substr(slash + 1);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bits);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || bits < 0 || bits > maxBits)
            throw std::invalid_argument("\"" + AEntry + "\": Präfixlänge muss zwischen 0 und " +
                                        std::to_string(maxBits) + " liegen");
    }
    FRanges.push_back({address->Family, address->Bytes, bits});
}

bool TAllowedTargets::Contains(const TAddress& AAddress) const
{
    return std::any_of(FRanges.begin(), FRanges.end(), [&](const TRange& ARange) {
        return ARange.Family == AAddress.Family && PrefixMatches(ARange.Bytes, AAddress.Bytes, ARange.PrefixLength);
    });
}

TAllowedTargets::TAsWritten TAllowedTargets::AdmitAsWritten(const std::string& AHost) const
{
    if (const auto literal = ParseAddress(AHost))
        return {Contains(*literal) ? std::optional<std::string>(AHost) : std::nullopt, false};
    // A listed name is passed on as the caller wrote it, not as its lower-case key.
    if (std::find(FNames.begin(), FNames.end(), NameKey(AHost)) != FNames.end())
        return {AHost, false};
    // A lookup is only asked for when some range exists for its addresses to fall in; with names
    // alone, an unlisted name is refused at once.
    return {std::nullopt, !FRanges.empty()};
}

std::optional<Snmp::TEndpoint> TAllowedTargets::AdmitAddresses(const std::vector<Snmp::TEndpoint>& AEndpoints) const
{
    // The first address in the resolver's order that a range admits (where the engine takes
    // the first of all).
    for (const Snmp::TEndpoint& endpoint : AEndpoints) {
        // Each endpoint is turned back into text and parsed again, so that a mapped IPv4 address
        // compares as IPv4.
        const auto address = ParseAddress(Snmp::AddressText(endpoint));
        if (address && Contains(*address))
            return endpoint;
    }
    return std::nullopt;
}

} // namespace Exporter
