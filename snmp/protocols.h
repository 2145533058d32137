#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Snmp {

// What an agent is reached with when nothing else is said.
inline constexpr uint16_t DefaultPort = 161;
inline constexpr const char* DefaultCommunity = "public";

// Ordinals are the wire version for v1/v2c; SNMPv3 messages carry 3.
enum class TSnmpVersion : uint8_t { snmpV1 = 0, snmpV2c = 1, snmpV3 = 2 };

// Ordinals are what selectors show by index and what the settings file stores.
enum class TSnmpAuthProtocol : uint8_t {
    authNone, authMD5, authSHA1, authSHA224, authSHA256, authSHA384, authSHA512
};
enum class TSnmpPrivProtocol : uint8_t {
    privNone, privDES, privAES128, privAES192, privAES256, privAES192C, privAES256C
};

// The names that command lines and configuration files use, by ordinal. Net-SNMP's names,
// except that its "AES" is written with its key length and "none" stands for no protocol.
inline constexpr std::array<const char*, 3> VersionNames = {"1", "2c", "3"};
inline constexpr std::array<const char*, 7> AuthProtocolNames = {
    "none", "MD5", "SHA-1", "SHA-224", "SHA-256", "SHA-384", "SHA-512"};
inline constexpr std::array<const char*, 7> PrivProtocolNames = {
    "none", "DES", "AES-128", "AES-192", "AES-256", "AES-192-C", "AES-256-C"};

// The value a name stands for, letter case ignored; nothing for an unknown name:
// ParseVersion, ParseAuthProtocol, ParsePrivProtocol. Header-only, as the key functions of
// the crypto library use the enumerations without the engine.
namespace Detail {

template <typename TValue, size_t N>
inline std::optional<TValue> FindName(std::string_view AName, const std::array<const char*, N>& ANames)
{
    const auto same = [AName](std::string_view AKnown) {
        return AKnown.size() == AName.size() &&
               std::equal(AKnown.begin(), AKnown.end(), AName.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    const auto found = std::find_if(ANames.begin(), ANames.end(), same);
    if (found == ANames.end())
        return std::nullopt;
    return static_cast<TValue>(found - ANames.begin());
}

} // namespace Detail

inline const char* VersionName(TSnmpVersion AVersion)
{
    return VersionNames[static_cast<size_t>(AVersion)];
}

inline const char* AuthProtocolName(TSnmpAuthProtocol AProtocol)
{
    return AuthProtocolNames[static_cast<size_t>(AProtocol)];
}

inline const char* PrivProtocolName(TSnmpPrivProtocol AProtocol)
{
    return PrivProtocolNames[static_cast<size_t>(AProtocol)];
}

inline std::optional<TSnmpVersion> ParseVersion(std::string_view AName)
{
    return Detail::FindName<TSnmpVersion>(AName, VersionNames);
}

inline std::optional<TSnmpAuthProtocol> ParseAuthProtocol(std::string_view AName)
{
    return Detail::FindName<TSnmpAuthProtocol>(AName, AuthProtocolNames);
}

inline std::optional<TSnmpPrivProtocol> ParsePrivProtocol(std::string_view AName)
{
    return Detail::FindName<TSnmpPrivProtocol>(AName, PrivProtocolNames);
}

} // namespace Snmp
