#pragma once

#include "snmp/bytes.h"
#include "snmp/errors.h"
#include "snmp/protocols.h"
#include "snmp/udp_socket.h"
#include "snmp/varbind.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Snmp {

// Decides whether one received datagram is the awaited response. Must not throw.
using TDatagramMatcher = std::function<bool(TByteView)>;

// Reaches the internals for tests and the fuzz target (tests/support/client_peer.h).
class TSnmpClientPeer;

// One agent's connection and the request machinery. A client belongs to one thread.
class TSnmpClient {
    friend class TSnmpClientPeer;

public:
    TSnmpClient();
    virtual ~TSnmpClient();
    TSnmpClient(const TSnmpClient&) = delete;
    TSnmpClient& operator=(const TSnmpClient&) = delete;

    const std::string& Host() const noexcept { return FUdp.Host(); }
    // A different text (exact comparison) forgets the agent's SNMPv3 engine and keys.
    void SetHost(const std::string& AHost);
    uint16_t Port() const noexcept { return FUdp.Port(); }
    void SetPort(uint16_t APort) { FUdp.SetPort(APort); }
    const std::string& Community() const noexcept { return FCommunity; }
    void SetCommunity(const std::string& AValue) { FCommunity = AValue; }
    TSnmpVersion Version() const noexcept { return FVersion; }
    void SetVersion(TSnmpVersion AValue) { FVersion = AValue; }
    int32_t Timeout() const noexcept { return FTimeout; }
    void SetTimeout(int32_t AMilliseconds) { FTimeout = AMilliseconds; }
    int32_t Retries() const noexcept { return FRetries; }
    void SetRetries(int32_t AValue) { FRetries = AValue; }
    int32_t MaxRepetitions() const noexcept { return FMaxRepetitions; }
    void SetMaxRepetitions(int32_t AValue) { FMaxRepetitions = AValue; }
    const std::string& UserName() const noexcept { return FUserName; }
    void SetUserName(const std::string& AValue) { FUserName = AValue; }
    const std::string& AuthPassword() const noexcept { return FAuthPassword; }
    void SetAuthPassword(const std::string& AValue) { FAuthPassword = AValue; }
    const std::string& PrivPassword() const noexcept { return FPrivPassword; }
    void SetPrivPassword(const std::string& AValue) { FPrivPassword = AValue; }
    const std::string& ContextName() const noexcept { return FContextName; }
    void SetContextName(const std::string& AValue) { FContextName = AValue; }
    TSnmpAuthProtocol AuthProtocol() const noexcept { return FAuthProtocol; }
    void SetAuthProtocol(TSnmpAuthProtocol AValue) { FAuthProtocol = AValue; }
    TSnmpPrivProtocol PrivProtocol() const noexcept { return FPrivProtocol; }
    void SetPrivProtocol(TSnmpPrivProtocol AValue) { FPrivProtocol = AValue; }
    const TBytes& EngineId() const noexcept { return FEngineId; }
    // Datagrams sent so far: every try of every request, SNMPv3 engine discovery included.
    uint64_t RequestsSent() const noexcept { return FRequestsSent; }

    // Operations. OID texts may carry white space and leading dots.
    std::vector<TSnmpVarBind> Get(const std::vector<std::string>& AOids);
    std::vector<TSnmpVarBind> GetNext(const std::vector<std::string>& AOids);
    std::vector<TSnmpVarBind> GetBulk(const std::vector<std::string>& AOids, int32_t AMaxRepetitions);
    // Writes the text as a UTF-8 OCTET STRING; returns the first binding of the response.
    TSnmpVarBind SetString(const std::string& AOid, const std::string& AValue);
    // Every binding below ARootOid, in the agent's order (at most 100 000).
    std::vector<TSnmpVarBind> Walk(const std::string& ARootOid);

private:
    // One received SNMPv3 message as far as the exchange needs it.
    struct TV3Response {
        uint8_t Flags = 0;
        TBytes EngineId;
        int32_t Boots = 0;
        int32_t Time = 0;
        bool Authentic = false;
        uint8_t PduTag = 0;
        int64_t ReqId = 0;
        int32_t ErrStatus = 0;
        int32_t ErrIndex = 0;
        std::vector<TSnmpVarBind> Binds;
    };

    int32_t NextRequestId();
    // Sends ARequest up to Retries+1 times, each attempt waiting Timeout ms for a datagram the
    // matcher accepts. True when one was accepted.
    bool SendReceive(TByteView ARequest, const TDatagramMatcher& AMatcher);
    ESnmpTimeout TimeoutError() const;
    std::vector<TSnmpVarBind> ExecuteV12(TByteView APdu, int32_t ARequestId);
    std::vector<TSnmpVarBind> Execute(uint8_t APduTag, const std::vector<std::string>& AOids,
                                      const std::vector<TBytes>& AValues, int32_t A, int32_t B);

    // The SNMPv3 path: engine discovery, keys, message building and checking.
    std::vector<TSnmpVarBind> ExecuteV3(uint8_t APduTag, const std::vector<std::string>& AOids,
                                        const std::vector<TBytes>& AValues, int32_t A, int32_t B);
    void DiscoverEngine();
    TBytes BuildV3Message(int32_t AMsgId, TByteView APdu, uint8_t AFlags, TByteView AEngineId, int32_t ABoots,
                          int32_t ATime, const std::string& AUserName, const std::string& AContextName);
    bool ParseV3Response(TByteView ADatagram, int32_t AExpectedMsgId, TV3Response& AResponse) const;
    uint8_t SecurityFlags() const;
    void SyncEngineTime(int32_t ABoots, int32_t ATime);
    int32_t EngineTimeNow() const;
    void UpdateKeys();

    int32_t FRequestId;
    uint64_t FSalt;
    // How often UpdateKeys derived keys, so the cache can be checked from outside.
    uint32_t FKeyDerivations = 0;
    TUdpSocket FUdp;
    std::string FCommunity = DefaultCommunity;
    TSnmpVersion FVersion = TSnmpVersion::snmpV2c;
    int32_t FTimeout = 2000;
    int32_t FRetries = 1;
    int32_t FMaxRepetitions = 25;
    std::string FUserName;
    std::string FAuthPassword;
    std::string FPrivPassword;
    std::string FContextName;
    TSnmpAuthProtocol FAuthProtocol = TSnmpAuthProtocol::authNone;
    TSnmpPrivProtocol FPrivProtocol = TSnmpPrivProtocol::privNone;
    TBytes FEngineId;
    int32_t FEngineBoots = 0;
    int32_t FEngineTime = 0;
    std::chrono::steady_clock::time_point FEngineSync;
    std::string FKeySig;
    TBytes FAuthKey;
    TBytes FPrivKey;
    uint64_t FRequestsSent = 0;
};

// German text for the counter OID of an SNMPv3 report.
std::string ReportMessage(const std::string& AOid);

} // namespace Snmp
