/*
 * Picks the user's message for a failed ifAlias write by the exception's dynamic type: an
 * authentication error keeps its own text, a timeout gets a hint on requests dropped without
 * answer, and error statuses meaning refused access or a rejected value get a German explanation
 * naming the status.
 */
#include "ui/write_error_text.h"

#include "snmp/errors.h"
#include "snmp/pdu.h"

namespace Ui {

std::string WriteErrorText(const std::exception& AError)
{
    if (dynamic_cast<const Snmp::ESnmpAuthError*>(&AError) != nullptr)
        return AError.what();
    // Many agents drop a request with a wrong community without any answer.
    if (dynamic_cast<const Snmp::ESnmpTimeout*>(&AError) != nullptr)
        return "Keine Antwort vom Gerät. Viele Geräte verwerfen Anfragen mit falscher Write-Community kommentarlos - "
               "bitte Community bzw. SNMPv3-Zugangsdaten und SNMP-Zugriffsregeln (ACL) prüfen.";
    if (const auto* snmp = dynamic_cast<const Snmp::ESnmpError*>(&AError)) {
        using enum Snmp::TErrorStatus;
        // Any other status, and any exception of another type, falls through to its own what()
        // text.
        switch (snmp->ErrorStatus()) {
        case noSuchName: // what v1 agents answer to a write they do not allow
        case readOnly:
        case noAccess:
        case authorizationError:
        case notWritable:
            return "Kein Schreibzugriff (" + Snmp::ErrorStatusName(snmp->ErrorStatus()) +
                   "): Die Community bzw. der SNMPv3-Benutzer hat keine Schreibrechte, oder das Gerät erlaubt das "
                   "Ändern von ifAlias nicht.";
        case badValue:
        case wrongType:
        case wrongLength:
        case wrongValue:
            return "Das Gerät hat den Wert abgelehnt (" + Snmp::ErrorStatusName(snmp->ErrorStatus()) +
                   "). Evtl. zu lang oder unzulässige Zeichen (Umlaute vermeiden).";
        default:
            break;
        }
    }
    return AError.what();
}

} // namespace Ui
