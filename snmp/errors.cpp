#include "snmp/errors.h"

#include "snmp/pdu.h"
#include "util/text_format.h"

namespace Snmp {

ESnmpError::ESnmpError(const std::string& AMessage) : std::runtime_error(AMessage) {}

ESnmpError::ESnmpError(const std::string& AMessage, int32_t AStatus, int32_t AIndex)
    : std::runtime_error(AMessage), FErrorStatus(AStatus), FErrorIndex(AIndex) {}

ESnmpError ESnmpError::CreateStatus(int32_t AStatus, int32_t AIndex)
{
    return ESnmpError(Util::Format("SNMP-Fehler: %s (Index %d)", ErrorStatusName(AStatus).c_str(), AIndex),
                      AStatus, AIndex);
}

bool AffectsOnlyThisRequest(const ESnmpError& AError) noexcept
{
    return dynamic_cast<const ESnmpTimeout*>(&AError) == nullptr &&
           dynamic_cast<const ESnmpAuthError*>(&AError) == nullptr &&
           dynamic_cast<const ESnmpTransportError*>(&AError) == nullptr;
}

} // namespace Snmp
