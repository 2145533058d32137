/*
 * Builds SNMP exceptions and turns them into TSnmpFailure data and back. KindOf sorts an
 * ESnmpError by its dynamic type, falling back on its error-status. FailureOf stores that kind
 * with status, index and text so a failure can travel in a reply, and Raise later throws an
 * exception of the matching type from it. AffectsOnlyThisRequest uses the same kind to tell errors
 * of one request from those that concern the whole agent, and SocketErrorText gives German text
 * for common errno values.
 */
#include "snmp/errors.h"

#include "snmp/pdu.h"
#include "util/text_format.h"

#include <cerrno>
#include <cstring>

namespace Snmp {

ESnmpError::ESnmpError(const std::string& AMessage) : std::runtime_error(AMessage) {}

ESnmpError::ESnmpError(const std::string& AMessage, TErrorStatus AStatus, int32_t AIndex)
    : std::runtime_error(AMessage), FErrorStatus(AStatus), FErrorIndex(AIndex) {}

ESnmpError ESnmpError::CreateStatus(TErrorStatus AStatus, int32_t AIndex)
{
    return ESnmpError(Util::Format("SNMP-Fehler: %s (Index %d)", ErrorStatusName(AStatus).c_str(), AIndex),
                      AStatus, AIndex);
}

namespace {

// The subclass checks come first; only a plain ESnmpError is judged by its status, and noError
// then gives Other.
TFailureKind KindOf(const ESnmpError& AError) noexcept
{
    if (dynamic_cast<const ESnmpTimeout*>(&AError) != nullptr)
        return TFailureKind::Timeout;
    if (dynamic_cast<const ESnmpAuthError*>(&AError) != nullptr)
        return TFailureKind::Auth;
    if (dynamic_cast<const ESnmpTransportError*>(&AError) != nullptr)
        return TFailureKind::Transport;
    return AError.ErrorStatus() != TErrorStatus::noError ? TFailureKind::Status : TFailureKind::Other;
}

} // namespace

TSnmpFailure FailureOf(const ESnmpError& AError)
{
    return {KindOf(AError), AError.ErrorStatus(), AError.ErrorIndex(), AError.what()};
}

void Raise(const TSnmpFailure& AFailure)
{
    switch (AFailure.Kind) {
    case TFailureKind::Timeout: throw ESnmpTimeout(AFailure.Message);
    case TFailureKind::Auth: throw ESnmpAuthError(AFailure.Message);
    case TFailureKind::Transport: throw ESnmpTransportError(AFailure.Message);
    // A Status failure is rebuilt through CreateStatus, so its message is made again from status
    // and index rather than taken from AFailure.Message.
    case TFailureKind::Status: throw ESnmpError::CreateStatus(AFailure.Status, AFailure.Index);
    // None and Other, and any kind value outside the enumerators, fall through to a plain
    // ESnmpError with the stored text.
    case TFailureKind::None:
    case TFailureKind::Other: break;
    }
    throw ESnmpError(AFailure.Message);
}

bool AffectsOnlyThisRequest(TFailureKind AKind) noexcept
{
    return AKind == TFailureKind::Status || AKind == TFailureKind::Other;
}

bool AffectsOnlyThisRequest(const ESnmpError& AError) noexcept
{
    return AffectsOnlyThisRequest(KindOf(AError));
}

std::string SocketErrorText(int AErrno)
{
    switch (AErrno) {
    case ECONNREFUSED: return "Verbindung abgelehnt";
    case EHOSTUNREACH: return "Host nicht erreichbar";
    case ENETUNREACH: return "Netzwerk nicht erreichbar";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case EMSGSIZE: return "Datagramm zu groß";
    case EADDRNOTAVAIL: return "Adresse nicht verfügbar";
    case EINVAL: return "ungültige Adresse";
    case EMFILE:
    case ENFILE: return "zu viele offene Dateien";
    // Any other errno falls back on std::strerror's text.
    default: return std::strerror(AErrno);
    }
}

} // namespace Snmp
