#pragma once

#include "snmp/bytes.h"
#include "snmp/errors.h"
#include "snmp/protocols.h"
#include "snmp/snmp_settings.h"
#include "snmp/varbind.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Snmp {

// One request of an exchange (TSnmpConversation, TSnmpClient::Exchange).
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
    // When the try that was answered went out. The agent read its values after this moment,
    // and an answer held back on the way does not move it.
    std::chrono::steady_clock::time_point Sent;

    void Fail(const ESnmpError& AError) { Failure = FailureOf(AError); }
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

// Reaches the internals for tests and the fuzz target (tests/support/client_peer.h).
class TSnmpClientPeer;
class TSnmpConversation;
struct TSnmpInFlight;

// The protocol side of talking to one agent, without a transport: its settings, request ids,
// the messages of every version and what an answer means for its request, SNMPv3 engine, time
// and keys. A conversation (TSnmpConversation) sends its messages over whatever transport its
// owner has: TSnmpClient's own socket, or an event loop's shared one. A session belongs to one
// thread.
class TSnmpSession {
    friend class TSnmpClientPeer;
    friend class TSnmpConversation;

public:
    explicit TSnmpSession(const TSnmpSettings& ASettings = {});
    ~TSnmpSession();
    TSnmpSession(const TSnmpSession&) = delete;
    TSnmpSession& operator=(const TSnmpSession&) = delete;

    const TSnmpSettings& Settings() const noexcept { return FSettings; }
    // Takes other settings for the next requests. Another host text (exact comparison) forgets
    // the agent's SNMPv3 engine and keys; changed passwords or protocols give new keys.
    void Reconfigure(const TSnmpSettings& ASettings);
    const std::string& Host() const noexcept { return FSettings.Host; }
    uint16_t Port() const noexcept { return FSettings.Port; }
    const std::string& Community() const noexcept { return FSettings.Community; }
    TSnmpVersion Version() const noexcept { return FSettings.Version; }
    int32_t Timeout() const noexcept { return FSettings.TimeoutMs; }
    int32_t Retries() const noexcept { return FSettings.Retries; }
    int32_t MaxRepetitions() const noexcept { return FSettings.MaxRepetitions; }
    const std::string& UserName() const noexcept { return FSettings.UserName; }
    const std::string& AuthPassword() const noexcept { return FSettings.AuthPassword; }
    const std::string& PrivPassword() const noexcept { return FSettings.PrivPassword; }
    const std::string& ContextName() const noexcept { return FSettings.ContextName; }
    TSnmpAuthProtocol AuthProtocol() const noexcept { return FSettings.AuthProtocol; }
    TSnmpPrivProtocol PrivProtocol() const noexcept { return FSettings.PrivProtocol; }
    const TBytes& EngineId() const noexcept { return FEngineId; }
    // Requests in flight at once in an exchange (at least 1).
    int32_t Window() const noexcept { return std::max(FSettings.Window, 1); }
    // Datagrams sent so far: every try of every request, SNMPv3 engine discovery included.
    uint64_t RequestsSent() const noexcept { return FRequestsSent; }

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
        TErrorStatus ErrStatus = TErrorStatus::noError;
        int32_t ErrIndex = 0;
        std::vector<TSnmpVarBind> Binds;
    };

    // What an accepted datagram means for its request.
    enum class TSettle { Ignore, Finished, Resent };

    int32_t NextRequestId();
    ESnmpTimeout TimeoutError() const;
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
