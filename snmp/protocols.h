#pragma once

#include "util/named_values.h"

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

// The names that command lines and configuration files use, in the order selectors show them.
// Net-SNMP's names, except that its "AES" is written with its key length and "none" stands for
// no protocol.
inline constexpr auto Versions = Util::NamedValues<TSnmpVersion>({
    {"1", TSnmpVersion::snmpV1}, {"2c", TSnmpVersion::snmpV2c}, {"3", TSnmpVersion::snmpV3}});
inline constexpr auto AuthProtocols = Util::NamedValues<TSnmpAuthProtocol>({
    {"none", TSnmpAuthProtocol::authNone},
    {"MD5", TSnmpAuthProtocol::authMD5},
    {"SHA-1", TSnmpAuthProtocol::authSHA1},
    {"SHA-224", TSnmpAuthProtocol::authSHA224},
    {"SHA-256", TSnmpAuthProtocol::authSHA256},
    {"SHA-384", TSnmpAuthProtocol::authSHA384},
    {"SHA-512", TSnmpAuthProtocol::authSHA512},
});
inline constexpr auto PrivProtocols = Util::NamedValues<TSnmpPrivProtocol>({
    {"none", TSnmpPrivProtocol::privNone},
    {"DES", TSnmpPrivProtocol::privDES},
    {"AES-128", TSnmpPrivProtocol::privAES128},
    {"AES-192", TSnmpPrivProtocol::privAES192},
    {"AES-256", TSnmpPrivProtocol::privAES256},
    {"AES-192-C", TSnmpPrivProtocol::privAES192C},
    {"AES-256-C", TSnmpPrivProtocol::privAES256C},
});

} // namespace Snmp
