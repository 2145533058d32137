#pragma once

// What tests and the fuzz target reach inside a client: header only, so that the fuzz target
// needs nothing but the engine.
#include "snmp/client.h"

#include <cstdint>
#include <string>

namespace Snmp {

class TSnmpClientPeer {
public:
    static void SetLastRequestId(TSnmpClient& AClient, int32_t AId) { AClient.FRequestId = AId; }
    static ESnmpTimeout TimeoutError(const TSnmpClient& AClient) { return AClient.TimeoutError(); }
    static uint32_t KeyDerivations(const TSnmpClient& AClient) { return AClient.FKeyDerivations; }
    static uint64_t Salt(const TSnmpClient& AClient) { return AClient.FSalt; }
    static void UpdateKeys(TSnmpClient& AClient) { AClient.UpdateKeys(); }

    // Runs the SNMPv3 response parser; true when it accepted the datagram.
    static bool ParseV3(const TSnmpClient& AClient, TByteView ADatagram, int32_t AExpectedMsgId)
    {
        TSnmpClient::TV3Response response;
        return AClient.ParseV3Response(ADatagram, response) && response.MsgId == AExpectedMsgId;
    }
    // A message as the client would send it, with the client's own security flags and keys.
    static TBytes BuildV3(TSnmpClient& AClient, int32_t AMsgId, TByteView APdu, int32_t ABoots, int32_t ATime)
    {
        return AClient.BuildV3Message(AMsgId, APdu, AClient.SecurityFlags(), AClient.EngineId(), ABoots, ATime,
                                      AClient.UserName(), AClient.ContextName());
    }
};

} // namespace Snmp
