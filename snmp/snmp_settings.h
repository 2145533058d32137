#pragma once

#include "snmp/protocols.h"

#include <cstdint>
#include <string>

namespace Snmp {

// What one request try waits for an answer when nothing else is said. Long enough for a
// device that answers late under load, short enough that a lost answer costs little of a
// one-second measurement.
inline constexpr int32_t DefaultTimeoutMs = 1500;
inline constexpr int32_t DefaultRetries = 1;
inline constexpr int32_t DefaultMaxRepetitions = 25;
// Requests in flight at once in an exchange.
inline constexpr int32_t DefaultWindow = 8;

// The range a number of the settings must lie in, bounds included.
struct TSettingsRange {
    int64_t Min;
    int64_t Max;
    bool Contains(int64_t AValue) const noexcept { return AValue >= Min && AValue <= Max; }
};
inline constexpr TSettingsRange PortRange{1, 65535};
inline constexpr TSettingsRange TimeoutMsRange{10, 60000};
inline constexpr TSettingsRange RetriesRange{0, 10};
inline constexpr TSettingsRange MaxRepetitionsRange{1, 1000};
inline constexpr TSettingsRange WindowRange{1, 64};

// USM derives no key from a shorter password (RFC 3414, 11.2).
inline constexpr size_t MinPasswordLength = 8;

// Everything needed to talk to one agent; copied into every worker that builds a client.
struct TSnmpSettings {
    std::string Host;
    uint16_t Port = DefaultPort;
    std::string Community = DefaultCommunity;
    TSnmpVersion Version = TSnmpVersion::snmpV2c;
    int32_t TimeoutMs = DefaultTimeoutMs;
    int32_t Retries = DefaultRetries;
    std::string UserName;
    TSnmpAuthProtocol AuthProtocol = TSnmpAuthProtocol::authNone;
    std::string AuthPassword;
    TSnmpPrivProtocol PrivProtocol = TSnmpPrivProtocol::privNone;
    std::string PrivPassword;
    std::string ContextName;
    int32_t MaxRepetitions = DefaultMaxRepetitions;
    int32_t Window = DefaultWindow;

    bool operator==(const TSnmpSettings&) const = default;
};

// The setting a refusal of CheckSettings is about, so that a form can point to its field.
enum class TSettingsField {
    None, Port, Timeout, Retries, MaxRepetitions, Window, User, AuthProtocol, AuthPassword, PrivPassword
};

struct TSettingsProblem {
    TSettingsField Field = TSettingsField::None;   // None: the settings may be used
    std::string Message;                           // German, one sentence
    explicit operator bool() const noexcept { return Field != TSettingsField::None; }
};

// The one check of settings before they reach a client: the numbers within their ranges and,
// for SNMPv3, a user, no privacy without authentication, and passwords of at least
// MinPasswordLength characters for the protocols chosen. The first failing rule wins. The host
// is not checked here: where it comes from (a form, a command line, a scrape's target) says
// how its absence is worded.
TSettingsProblem CheckSettings(const TSnmpSettings& ASettings);

} // namespace Snmp
