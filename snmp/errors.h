#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Snmp {

// Every failure of the SNMP engine. ErrorStatus/ErrorIndex are those of an agent's
// response when the exception was built from one, otherwise 0.
class ESnmpError : public std::runtime_error {
public:
    explicit ESnmpError(const std::string& AMessage);
    static ESnmpError CreateStatus(int32_t AStatus, int32_t AIndex);

    int32_t ErrorStatus() const noexcept { return FErrorStatus; }
    int32_t ErrorIndex() const noexcept { return FErrorIndex; }

private:
    ESnmpError(const std::string& AMessage, int32_t AStatus, int32_t AIndex);
    int32_t FErrorStatus = 0;
    int32_t FErrorIndex = 0;
};

// No response was accepted within all attempts.
class ESnmpTimeout : public ESnmpError {
public:
    using ESnmpError::ESnmpError;
};

// An SNMPv3 security problem (unknown user, wrong digest, missing engine id, ...).
class ESnmpAuthError : public ESnmpError {
public:
    using ESnmpError::ESnmpError;
};

// The agent cannot be reached at all: its name does not resolve, or no socket can be made,
// connected or sent from. Silence and ICMP errors from the network are time-outs instead.
class ESnmpTransportError : public ESnmpError {
public:
    using ESnmpError::ESnmpError;
};

// False for a time-out, a transport error and an SNMPv3 security problem, after which the
// agent cannot be asked anything else either; true for every other error, which concerns
// only the failed request.
bool AffectsOnlyThisRequest(const ESnmpError& AError) noexcept;

} // namespace Snmp
