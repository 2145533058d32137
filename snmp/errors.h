#pragma once

#include "snmp/pdu.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Snmp {

// Every failure of the SNMP engine. ErrorStatus/ErrorIndex are those of an agent's
// response when the exception was built from one, otherwise 0.
class ESnmpError : public std::runtime_error {
public:
    explicit ESnmpError(const std::string& AMessage);
    static ESnmpError CreateStatus(TErrorStatus AStatus, int32_t AIndex);

    TErrorStatus ErrorStatus() const noexcept { return FErrorStatus; }
    int32_t ErrorIndex() const noexcept { return FErrorIndex; }

private:
    ESnmpError(const std::string& AMessage, TErrorStatus AStatus, int32_t AIndex);
    TErrorStatus FErrorStatus = TErrorStatus::noError;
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

// What the code reacting to a failed request tells apart.
enum class TFailureKind {
    None,        // the request succeeded
    Timeout,     // ESnmpTimeout
    Auth,        // ESnmpAuthError
    Transport,   // ESnmpTransportError
    Status,      // an agent's error-status
    Other,       // any other ESnmpError
};

// A failure as data: what a reply or a walk carries; Raise throws it where a caller wants the
// exception.
struct TSnmpFailure {
    TFailureKind Kind = TFailureKind::None;
    // With Kind Status the agent's error-status and error-index; noError and 0 otherwise.
    TErrorStatus Status = TErrorStatus::noError;
    int32_t Index = 0;
    std::string Message;   // the exception's German text

    explicit operator bool() const noexcept { return Kind != TFailureKind::None; }
};

// The German text of a socket call's errno.
std::string SocketErrorText(int AErrno);

// What AError stands for, as data.
TSnmpFailure FailureOf(const ESnmpError& AError);
// Throws the exception that AFailure was read from: its type, text, status and index.
[[noreturn]] void Raise(const TSnmpFailure& AFailure);

// False for a time-out, a transport error and an SNMPv3 security problem, after which the
// agent cannot be asked anything else either; true for every other error, which concerns
// only the failed request.
bool AffectsOnlyThisRequest(TFailureKind AKind) noexcept;
bool AffectsOnlyThisRequest(const ESnmpError& AError) noexcept;

} // namespace Snmp
