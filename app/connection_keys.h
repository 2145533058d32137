#pragma once

// Names of the connection values in the settings file: the panel's sections "SNMP" and "SNMPv3"
// use them as they are, the saved devices with the device's number appended (Host1, Port1, ...).
namespace App::ConnectionKeys {

inline constexpr const char* Host = "Host";
inline constexpr const char* Port = "Port";
inline constexpr const char* Version = "Version";
inline constexpr const char* Community = "Community";
inline constexpr const char* User = "User";
inline constexpr const char* Context = "Context";
inline constexpr const char* AuthProtocol = "AuthProtocol";
inline constexpr const char* PrivProtocol = "PrivProtocol";
inline constexpr const char* AuthPassword = "AuthPassword";
inline constexpr const char* PrivPassword = "PrivPassword";

} // namespace App::ConnectionKeys
