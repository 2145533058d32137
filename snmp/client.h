#pragma once

#include "snmp/bytes.h"
#include "snmp/errors.h"
#include "snmp/protocols.h"
#include "snmp/snmp_settings.h"
#include "snmp/udp_socket.h"
#include "snmp/varbind.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace Snmp {

// One request of an exchange (TSnmpClient::Exchange).
struct TSnmpRequest {
    uint8_t PduTag = 0xA0;        // GetRequest
    std::vector<std::string> Oids;
    std::vector<TBytes> Values;   // encoded values, by position; NULL where missing
    int32_t NonRepeaters = 0;     // error status of any PDU other than GetBulk
    int32_t MaxRepetitions = 0;   // error index of any PDU other than GetBulk
    size_t Tag = 0;               // the caller's, handed back with the reply
};

// How one request of an exchange ended.
struct TSnmpReply {
    size_t Tag = 0;
    std::vector<TSnmpVarBind> Bindings;
    // This request's failure (error status, time-out, SNMPv3 report); Kind None on success.
    TSnmpFailure Failure;
    // The same failure as the exception to raise for it; null on success.
    std::exception_ptr Error;
    // When the try that was answered went out. The agent read its values after this moment,
    // and an answer held back on the way does not move it.
    std::chrono::steady_clock::time_point Sent;

    // Sets Failure and Error; AError keeps its type in Error.
    template <class E>
    void Fail(const E& AError)
    {
        Failure = FailureOf(AError);
        Error = std::make_exception_ptr(AError);
    }
};

// The requests of an exchange and what becomes of their replies.
class TSnmpExchange {
public:
    virtual ~TSnmpExchange() = default;
    // Fills in the next request to send; false when there is none for now. Asked again after
    // every reply, so a reply may lead to further requests.
    virtual bool Next(TSnmpRequest& ARequest) = 0;
    // One request has ended. An exception thrown here ends the exchange.
    virtual void Done(TSnmpReply AReply) = 0;
    // True ends the exchange at once: requests still in flight are forgotten.
    virtual bool Stopped() const { return false; }
};

// The rows of one walked subtree, or why the walk failed.
struct TWalkResult {
    std::vector<TSnmpVarBind> Bindings;
    std::exception_ptr Error;
    TSnmpFailure Failure;   // Error as data; empty when the walk succeeded
};

// Reaches the internals for tests and the fuzz target (tests/support/client_peer.h).
class TSnmpClientPeer;
class TSnmpConversation;
struct TSnmpInFlight;

// One agent's connection and the request machinery. A client belongs to one thread.
class TSnmpClient {
    friend class TSnmpClientPeer;
    friend class TSnmpConversation;

public:
    explicit TSnmpClient(const TSnmpSettings& ASettings = {});
    virtual ~TSnmpClient();
    TSnmpClient(const TSnmpClient&) = delete;
    TSnmpClient& operator=(const TSnmpClient&) = delete;

    const TSnmpSettings& Settings() const noexcept { return FSettings; }
    const std::string& Host() const noexcept { return FSettings.Host; }
    // A different text (exact comparison) forgets the agent's SNMPv3 engine and keys.
    void SetHost(const std::string& AHost);
    uint16_t Port() const noexcept { return FSettings.Port; }
    void SetPort(uint16_t APort);
    const std::string& Community() const noexcept { return FSettings.Community; }
    void SetCommunity(const std::string& AValue) { FSettings.Community = AValue; }
    TSnmpVersion Version() const noexcept { return FSettings.Version; }
    void SetVersion(TSnmpVersion AValue) { FSettings.Version = AValue; }
    int32_t Timeout() const noexcept { return FSettings.TimeoutMs; }
    void SetTimeout(int32_t AMilliseconds) { FSettings.TimeoutMs = AMilliseconds; }
    int32_t Retries() const noexcept { return FSettings.Retries; }
    void SetRetries(int32_t AValue) { FSettings.Retries = AValue; }
    int32_t MaxRepetitions() const noexcept { return FSettings.MaxRepetitions; }
    void SetMaxRepetitions(int32_t AValue) { FSettings.MaxRepetitions = AValue; }
    const std::string& UserName() const noexcept { return FSettings.UserName; }
    void SetUserName(const std::string& AValue) { FSettings.UserName = AValue; }
    const std::string& AuthPassword() const noexcept { return FSettings.AuthPassword; }
    void SetAuthPassword(const std::string& AValue) { FSettings.AuthPassword = AValue; }
    const std::string& PrivPassword() const noexcept { return FSettings.PrivPassword; }
    void SetPrivPassword(const std::string& AValue) { FSettings.PrivPassword = AValue; }
    const std::string& ContextName() const noexcept { return FSettings.ContextName; }
    void SetContextName(const std::string& AValue) { FSettings.ContextName = AValue; }
    TSnmpAuthProtocol AuthProtocol() const noexcept { return FSettings.AuthProtocol; }
    void SetAuthProtocol(TSnmpAuthProtocol AValue) { FSettings.AuthProtocol = AValue; }
    TSnmpPrivProtocol PrivProtocol() const noexcept { return FSettings.PrivProtocol; }
    void SetPrivProtocol(TSnmpPrivProtocol AValue) { FSettings.PrivProtocol = AValue; }
    const TBytes& EngineId() const noexcept { return FEngineId; }
    // Requests in flight at once in an exchange (at least 1).
    int32_t Window() const noexcept { return std::max(FSettings.Window, 1); }
    void SetWindow(int32_t AValue) { FSettings.Window = AValue; }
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
    // The walks of several subtrees side by side, each by the rules of Walk; a failed walk
    // keeps its error and does not stop the others.
    std::vector<TWalkResult> WalkAll(const std::vector<std::string>& ARootOids);

    // Sends the exchange's requests over the client's own socket and waits until they have
    // ended (see TSnmpConversation), with up to Window() of them in flight, matched to their
    // answers by request id (SNMPv3: message id). Every try of a request gets an id of its own,
    // so an answer to an earlier try is still taken and timed by that try's send. Each try
    // waits Timeout ms; after Retries+1 tries the request ends in a time-out. Raises only when
    // no request can go out at all: no transport, SNMPv3 settings missing, engine discovery
    // failed.
    void Exchange(TSnmpExchange& AExchange);

private:
    // One received SNMPv3 message as far as the exchange needs it.
    struct TV3Response {
        int64_t MsgId = 0;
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

    // What an accepted datagram means for its request.
    enum class TSettle { Ignore, Finished, Resent };

    int32_t NextRequestId();
    ESnmpTimeout TimeoutError() const;
    std::vector<TSnmpVarBind> Execute(uint8_t APduTag, const std::vector<std::string>& AOids,
                                      const std::vector<TBytes>& AValues, int32_t A, int32_t B);
    TBytes BuildMessage(TSnmpInFlight& AEntry, int32_t AId);
    TBytes BuildV3Request(TSnmpInFlight& AEntry, int32_t AMsgId);
    // The request in flight that sent the try with AId, and that try's send time.
    static bool FindTry(const std::vector<TSnmpInFlight>& AFlight, int64_t AId, size_t& AIndex,
                        std::chrono::steady_clock::time_point& ASent);
    // Applies a datagram to the request whose try it answers; AFlight[AIndex] is that request.
    // Resent: the request is to be sent again (SNMPv3 after a time or engine report).
    TSettle SettleV12(TByteView ADatagram, std::vector<TSnmpInFlight>& AFlight, size_t& AIndex, TSnmpReply& AReply);
    TSettle SettleV3(TByteView ADatagram, std::vector<TSnmpInFlight>& AFlight, size_t& AIndex, TSnmpReply& AReply);

    // The SNMPv3 path: keys, message building and checking.
    void CheckV3Settings() const;
    TBytes BuildV3Message(int32_t AMsgId, TByteView APdu, uint8_t AFlags, TByteView AEngineId, int32_t ABoots,
                          int32_t ATime, const std::string& AUserName, const std::string& AContextName);
    // Reads and checks a v3 message; its msgID is in AResponse.MsgId.
    bool ParseV3Response(TByteView ADatagram, TV3Response& AResponse) const;
    uint8_t SecurityFlags() const;
    void SyncEngineTime(int32_t ABoots, int32_t ATime);
    int32_t EngineTimeNow() const;
    void UpdateKeys();

    int32_t FRequestId;
    uint64_t FSalt;
    // How often UpdateKeys derived keys, so the cache can be checked from outside.
    uint32_t FKeyDerivations = 0;
    TUdpSocket FUdp;
    TSnmpSettings FSettings;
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
