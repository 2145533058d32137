// The request machinery of TSnmpClient over its own socket, and the matching of answers to
// the tries they belong to.
#include "snmp/client.h"

#include "snmp/conversation.h"
#include "snmp/pdu.h"

#include <algorithm>

namespace Snmp {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Waits for a datagram until the earliest try deadline at most, rounded up to whole milliseconds
// and never negative. Expire runs after every wake, answer or not, so due tries are resent or
// timed out before the loop checks Ended again.
void TSnmpClient::Exchange(TSnmpExchange& AExchange)
{
    TSnmpConversation conversation(*this, AExchange, [this](TByteView ADatagram) { FUdp.Send(ADatagram); });
    conversation.Start();
    while (!conversation.Ended()) {
        const auto wait =
            std::max(std::chrono::ceil<milliseconds>(conversation.Deadline() - steady_clock::now()), milliseconds(0));
        const std::optional<TBytes> datagram = FUdp.Receive(wait);
        if (datagram)
            conversation.Receive(*datagram);
        conversation.Expire(steady_clock::now());
    }
}

TBytes TSnmpClient::BuildMessage(TSnmpInFlight& AEntry, int32_t AId)
{
    // SNMPv3 builds its own message; v1 and v2c wrap the PDU with the community and the version as
    // an integer.
    if (FSettings.Version == TSnmpVersion::snmpV3)
        return BuildV3Request(AEntry, AId);
    const TSnmpRequest& r = AEntry.Request;
    return BuildV12Message(static_cast<int32_t>(FSettings.Version), FSettings.Community,
                           BuildPdu(r.PduTag, AId, r.NonRepeaters, r.MaxRepetitions, r.Oids, r.Values));
}

bool TSnmpClient::FindTry(const std::vector<TSnmpInFlight>& AFlight, int64_t AId, size_t& AIndex,
                          steady_clock::time_point& ASent)
{
    // Searches every try of every request, so an answer to an earlier try still matches and ASent
    // is that try's send time, not the latest one.
    for (size_t i = 0; i < AFlight.size(); ++i) {
        for (const TSnmpTry& attempt : AFlight[i].Tries) {
            if (attempt.Id == AId) {
                AIndex = i;
                ASent = attempt.Sent;
                return true;
            }
        }
    }
    return false;
}

TSnmpClient::TSettle TSnmpClient::SettleV12(TByteView ADatagram, std::vector<TSnmpInFlight>& AFlight, size_t& AIndex,
                                            TSnmpReply& AReply)
{
    TParsedPdu pdu;
    // A datagram that fails to parse, throws, or carries an unknown request id is ignored, and its
    // request keeps waiting.
    try {
        if (!ParseV12Response(ADatagram, pdu))
            return TSettle::Ignore;
    } catch (...) {
        return TSettle::Ignore;
    }
    if (!FindTry(AFlight, pdu.RequestId, AIndex, AReply.Sent))
        return TSettle::Ignore;
    AReply.Tag = AFlight[AIndex].Request.Tag;
    // A non-zero error status finishes the request with the agent's error instead of bindings.
    if (pdu.ErrorStatus != 0)
        AReply.Fail(ESnmpError::CreateStatus(pdu.ErrorStatus, pdu.ErrorIndex));
    else
        AReply.Bindings = std::move(pdu.Bindings);
    return TSettle::Finished;
}

} // namespace Snmp
