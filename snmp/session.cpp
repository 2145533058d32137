// The protocol side of a session: settings, request ids, v1/v2c messages and the matching of
// answers to the tries they belong to. SNMPv3 is in session_v3.cpp.
#include "snmp/session.h"

#include "snmp/conversation.h"
#include "snmp/crypto/wipe.h"
#include "snmp/pdu.h"
#include "util/random.h"
#include "util/text_format.h"

namespace Snmp {

using std::chrono::steady_clock;

namespace {

// Request ids wrap to 1 after this value, so they stay positive and below INT32_MAX.
constexpr int32_t kLastRequestId = 0x7FFFFFF0;

} // namespace

// The first request id and the 64-bit salt both come from Util::RandomInt; the salt puts one call
// in its upper 32 bits and another in its lower ones.
TSnmpSession::TSnmpSession(const TSnmpSettings& ASettings)
    : FRequestId(static_cast<int32_t>(Util::RandomInt(100000)) + 1),
      FSalt((uint64_t{Util::RandomInt(2147483647)} << 32) | Util::RandomInt(2147483647)), FSettings(ASettings)
{
}

TSnmpSession::~TSnmpSession()
{
    // The derived keys are overwritten before their buffers are freed.
    Wipe(FAuthKey);
    Wipe(FPrivKey);
}

void TSnmpSession::Reconfigure(const TSnmpSettings& ASettings)
{
    // Localized keys depend on the engine id, so another host clears both the engine id and
    // FKeySig; a change of port alone keeps them.
    if (ASettings.Host != FSettings.Host) {
        FEngineId.clear();
        FKeySig.clear();
    }
    FSettings = ASettings;
}

int32_t TSnmpSession::NextRequestId()
{
    // E.g. 0x7FFFFFEF gives 0x7FFFFFF0, and the call after that gives 1.
    FRequestId = FRequestId < kLastRequestId ? FRequestId + 1 : 1;
    return FRequestId;
}

ESnmpTimeout TSnmpSession::TimeoutError() const
{
    // For v3 the hint names user, protocols and passwords among the things to check; for v1/v2c it
    // names the community.
    if (FSettings.Version == TSnmpVersion::snmpV3)
        return ESnmpTimeout(Util::Format("Zeitüberschreitung: keine Antwort von %s:%u (Host, SNMP-Version, "
                                   "Benutzer, Protokolle und Passwörter prüfen)",
                                   Host().c_str(), unsigned{Port()}));
    return ESnmpTimeout(Util::Format("Zeitüberschreitung: keine Antwort von %s:%u (Host, Community und "
                               "SNMP-Version prüfen)",
                               Host().c_str(), unsigned{Port()}));
}

TBytes TSnmpSession::BuildMessage(TSnmpInFlight& AEntry, int32_t AId)
{
    if (FSettings.Version == TSnmpVersion::snmpV3)
        return BuildV3Request(AEntry, AId);
    const TSnmpRequest& r = AEntry.Request;
    // For v1/v2c the version ordinal is the wire version, and the request's NonRepeaters and
    // MaxRepetitions fill the error-status and error-index slots.
    return BuildV12Message(static_cast<int32_t>(FSettings.Version), FSettings.Community,
                           BuildPdu(r.PduTag, AId, r.NonRepeaters, r.MaxRepetitions, r.Oids, r.Values));
}

// Any try's id matches, so an answer to an earlier try still settles the request and reports that
// try's send time.
bool TSnmpSession::FindTry(const std::vector<TSnmpInFlight>& AFlight, int64_t AId, size_t& AIndex,
                           steady_clock::time_point& ASent)
{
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

TSnmpSession::TSettle TSnmpSession::SettleV12(TByteView ADatagram, std::vector<TSnmpInFlight>& AFlight,
                                              size_t& AIndex, TSnmpReply& AReply)
{
    TParsedPdu pdu;
    // A malformed datagram or a PDU other than a Response is ignored and fails no request.
    try {
        if (!ParseV12Response(ADatagram, pdu))
            return TSettle::Ignore;
    } catch (...) {
        return TSettle::Ignore;
    }
    if (!FindTry(AFlight, pdu.RequestId, AIndex, AReply.Sent))
        return TSettle::Ignore;
    // The caller's Tag comes from the request found, not from the datagram.
    AReply.Tag = AFlight[AIndex].Request.Tag;
    // A non-zero error-status finishes the request as a Status failure without bindings.
    if (pdu.ErrorStatus != TErrorStatus::noError)
        AReply.Fail(ESnmpError::CreateStatus(pdu.ErrorStatus, pdu.ErrorIndex));
    else
        AReply.Bindings = std::move(pdu.Bindings);
    return TSettle::Finished;
}

} // namespace Snmp
