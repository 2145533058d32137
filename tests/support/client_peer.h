#pragma once

// What tests and the fuzz target reach inside a session: header only, so that the fuzz target
// needs nothing but the engine.
#include "snmp/session.h"

#include <cstdint>
#include <string>

namespace Snmp {

// Changes a session's settings between requests, as a caller does with Reconfigure.
template <class F>
void ChangeSettings(TSnmpSession& ASession, F AChange)
{
    TSnmpSettings settings = ASession.Settings();
    AChange(settings);
    ASession.Reconfigure(settings);
}

class TSnmpClientPeer {
public:
    static void SetLastRequestId(TSnmpSession& ASession, int32_t AId) { ASession.FRequestId = AId; }
    static ESnmpTimeout TimeoutError(const TSnmpSession& ASession) { return ASession.TimeoutError(); }
    static uint32_t KeyDerivations(const TSnmpSession& ASession) { return ASession.FKeyDerivations; }
    static uint64_t Salt(const TSnmpSession& ASession) { return ASession.FSalt; }
    static void UpdateKeys(TSnmpSession& ASession) { ASession.UpdateKeys(); }

    // Runs the SNMPv3 response parser; true when it accepted the datagram.
    static bool ParseV3(const TSnmpSession& ASession, TByteView ADatagram, int32_t AExpectedMsgId)
    {
        TSnmpSession::TV3Response response;
        return ASession.ParseV3Response(ADatagram, response) && response.MsgId == AExpectedMsgId;
    }
    // A message as the client would send it, with the client's own security flags and keys.
    static TBytes BuildV3(TSnmpSession& ASession, int32_t AMsgId, TByteView APdu, int32_t ABoots, int32_t ATime)
    {
        return ASession.BuildV3Message(AMsgId, APdu, ASession.SecurityFlags(), ASession.EngineId(), ABoots, ATime,
                                      ASession.UserName(), ASession.ContextName());
    }
};

} // namespace Snmp
