#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

inline constexpr std::array<const char*, 7> AuthProtocolNames = {
    "keine", "MD5", "SHA-1", "SHA-224", "SHA-256", "SHA-384", "SHA-512"};
inline constexpr std::array<const char*, 7> PrivProtocolNames = {
    "keine", "DES", "AES-128", "AES-192", "AES-256", "AES-192-C (Cisco)", "AES-256-C (Cisco)"};

inline const char* AuthProtocolName(TSnmpAuthProtocol AProtocol)
{
    return AuthProtocolNames[static_cast<std::size_t>(AProtocol)];
}
inline const char* PrivProtocolName(TSnmpPrivProtocol AProtocol)
{
    return PrivProtocolNames[static_cast<std::size_t>(AProtocol)];
}

} // namespace Snmp
