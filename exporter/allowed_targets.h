#pragma once

#include "snmp/address.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Exporter {

// The hosts that may be scraped: address ranges and host names from the configuration.
// The rule:
// - an address literal may be scraped when it lies in a listed range (a listed address is a
//   range of one address);
// - a host name may be scraped when it is listed (compared without regard to letter case),
//   and is then handed to the engine as it stands;
// - any other host name is resolved once, and may be scraped when one of its addresses lies
//   in a listed range (the first such in the resolver's order); the
//   engine is then given that checked address instead of the name, so that a second lookup
//   answering differently cannot lead it anywhere else.
//   A name without such an address may not be scraped.
// With nothing listed, nothing may be scraped.
class TAllowedTargets {
public:
    // Throws std::invalid_argument with a German text for an entry that is neither a range
    // ("10.20.0.0/16", "fd00:20::/48"), an address nor a host name.
    void Add(const std::string& AEntry);
    bool Empty() const noexcept { return FRanges.empty() && FNames.empty(); }

    // The rule in two steps, the caller looking names up: what the host as written decides
    // (Host: the host the engine is to send to; NeedsLookup: a name whose addresses decide),
    // then the first of a name's addresses that a range admits.
    struct TAsWritten {
        std::optional<std::string> Host;
        bool NeedsLookup = false;
    };
    TAsWritten AdmitAsWritten(const std::string& AHost) const;
    std::optional<Snmp::TEndpoint> AdmitAddresses(const std::vector<Snmp::TEndpoint>& AEndpoints) const;

private:
    struct TRange {
        int Family = 0;                  // AF_INET or AF_INET6
        std::array<uint8_t, 16> Bytes{};
        int32_t PrefixLength = 0;
    };
    struct TAddress {
        int Family = 0;
        std::array<uint8_t, 16> Bytes{};
    };

    static std::optional<TAddress> ParseAddress(const std::string& AText);
    bool Contains(const TAddress& AAddress) const;

    std::vector<TRange> FRanges;
    std::vector<std::string> FNames;   // lower case
};

} // namespace Exporter
