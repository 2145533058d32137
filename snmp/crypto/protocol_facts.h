#pragma once

#include "snmp/protocols.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Snmp {

// How a localised key that is shorter than the cipher key is lengthened.
enum class TKeyExtension : uint8_t {
    keHash,       // append the digest of the whole key so far
    keRelocalize  // append the localised password-to-key of the last block
};

struct TAuthProtocolFacts {
    const char* DigestName;  // OpenSSL's name of the hash; nullptr when there is none
    uint8_t DigestLength;
    uint8_t BlockSize;       // HMAC block size
    uint8_t ParamLength;     // length of msgAuthenticationParameters
};

struct TPrivProtocolFacts {
    uint8_t KeyLength;
    TKeyExtension Extension;
};

// Indexed by the ordinals of TSnmpAuthProtocol and TSnmpPrivProtocol.
inline constexpr std::array<TAuthProtocolFacts, 7> AuthProtocolFacts = {{
    {nullptr, 0, 64, 0},
    {"MD5", 16, 64, 12},
    {"SHA1", 20, 64, 12},
    {"SHA224", 28, 64, 16},
    {"SHA256", 32, 64, 24},
    {"SHA384", 48, 128, 32},
    {"SHA512", 64, 128, 48},
}};

// DES and AES-128 keys are never longer than a digest, so their extension never runs.
inline constexpr std::array<TPrivProtocolFacts, 7> PrivProtocolFacts = {{
    {0, TKeyExtension::keHash},
    {16, TKeyExtension::keHash},
    {16, TKeyExtension::keHash},
    {24, TKeyExtension::keHash},
    {32, TKeyExtension::keHash},
    {24, TKeyExtension::keRelocalize},
    {32, TKeyExtension::keRelocalize},
}};

inline constexpr size_t MaxDigestLength = 64;
inline constexpr size_t MaxHashBlockSize = 128;
static_assert(std::ranges::all_of(AuthProtocolFacts, [](const TAuthProtocolFacts& AFacts) {
    return AFacts.DigestLength <= MaxDigestLength && AFacts.BlockSize <= MaxHashBlockSize &&
           AFacts.ParamLength <= AFacts.DigestLength;
}));

// A value outside the enumeration (a corrupt setting cast to the enum) gets the row of authNone.
constexpr size_t AuthProtocolIndex(TSnmpAuthProtocol AProtocol)
{
    const auto index = static_cast<size_t>(AProtocol);
    return index < AuthProtocolFacts.size() ? index : 0;
}

constexpr const TAuthProtocolFacts& AuthFacts(TSnmpAuthProtocol AProtocol)
{
    return AuthProtocolFacts[AuthProtocolIndex(AProtocol)];
}

// A value outside the enumeration gets the row of privNone.
constexpr const TPrivProtocolFacts& PrivFacts(TSnmpPrivProtocol AProtocol)
{
    const auto index = static_cast<size_t>(AProtocol);
    return PrivProtocolFacts[index < PrivProtocolFacts.size() ? index : 0];
}

// HMAC block size; 64 also for authNone.
constexpr size_t HashBlockSize(TSnmpAuthProtocol AProtocol)
{
    return AuthFacts(AProtocol).BlockSize;
}

// Bytes of the HMAC that travel in msgAuthenticationParameters; 0 for authNone.
constexpr size_t AuthParamLength(TSnmpAuthProtocol AProtocol)
{
    return AuthFacts(AProtocol).ParamLength;
}

// Length of the privacy key; for DES 8 key bytes followed by 8 pre-IV bytes. 0 for privNone.
constexpr size_t PrivKeyLength(TSnmpPrivProtocol AProtocol)
{
    return PrivFacts(AProtocol).KeyLength;
}

} // namespace Snmp
