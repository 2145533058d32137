#pragma once

// A scripted SNMPv3 agent for the tests: the agent's side of USM (keys, digests, privacy) and
// a UDP responder that discovers like an agent and hands everything else to the test.
#include "snmp/bytes.h"
#include "snmp/client.h"
#include "snmp/pdu.h"
#include "snmp/protocols.h"
#include "tests/support/scripted_responder.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// sysName.0, the object TV3TestAgent::Response answers for.
inline constexpr const char* kSysName = "1.3.6.1.2.1.1.5.0";
// The USM statistics an agent names in its reports.
inline constexpr const char* kNotInTimeWindow = "1.3.6.1.6.3.15.1.1.2.0";
inline constexpr const char* kUnknownUserNames = "1.3.6.1.6.3.15.1.1.3.0";
inline constexpr const char* kUnknownEngineIds = "1.3.6.1.6.3.15.1.1.4.0";
inline constexpr const char* kWrongDigests = "1.3.6.1.6.3.15.1.1.5.0";

// The parts one after another.
Snmp::TBytes Join(std::initializer_list<Snmp::TByteView> AParts);

// The header and USM fields of one message, either way.
struct TV3Header {
    int32_t MsgId = 0;
    uint8_t Flags = 0;
    Snmp::TBytes EngineId;
    int32_t Boots = 0;
    int32_t Time = 0;
    std::string User;
};

// What the test agent read from one request.
struct TV3Request : TV3Header {
    Snmp::TBytes PrivParams;
    std::string Context;
    Snmp::TParsedPdu Pdu;
};

// One message as the test agent sends it; every part can be bent for a test.
struct TV3Message : TV3Header {
    std::optional<size_t> AuthLength;     // default: the protocol's length when authenticated
    Snmp::TBytes PrivParams;              // default: 8 bytes when encrypted
    std::optional<Snmp::TBytes> Ciphertext;   // default: the scoped PDU encrypted with PrivParams
    int64_t Version = 3;
    int64_t SecurityModel = 3;
    bool EmptyFlags = false;
    Snmp::TBytes Pdu;
};

// The agent's side of USM, written from the protocol documents and independent of the client.
// User "tester", context "ctx", passwords "authpass1" and "privpass1".
class TV3TestAgent {
public:
    TV3TestAgent(Snmp::TSnmpAuthProtocol AAuth, Snmp::TSnmpPrivProtocol APriv);

    const Snmp::TBytes& EngineId() const { return FEngineId; }
    int32_t Boots = 5;
    int32_t Time = 1000;

    // Points the client at this agent on 127.0.0.1 with its credentials: SNMPv3, 300 ms
    // time-out, no retries.
    void Configure(Snmp::TSnmpClient& AClient, uint16_t APort) const;

    // Reads a request, decrypting it with the agent's key when it is encrypted.
    TV3Request Parse(const Snmp::TBytes& AData) const;
    // A message from this agent about the given request, with the request's security level.
    TV3Message Reply(const TV3Request& ARequest, Snmp::TBytes APdu) const;
    // A Response with AValue as OCTET STRING for sysName.0.
    Snmp::TBytes Response(const TV3Request& ARequest, const std::string& AValue) const;
    // A Report naming the given counters, the first one with the value 1, at flags AFlags.
    Snmp::TBytes Report(const TV3Request& ARequest, const std::vector<std::string>& AOids, uint8_t AFlags) const;
    Snmp::TBytes Encode(const TV3Message& M) const;
    Snmp::TBytes Encrypt(const Snmp::TBytes& APlain, const Snmp::TBytes& ASalt, int32_t ABoots, int32_t ATime) const;

private:
    Snmp::TBytes DesIv(const Snmp::TBytes& ASalt) const;
    Snmp::TBytes Decrypt(const Snmp::TBytes& ACipher, const Snmp::TBytes& ASalt, int32_t ABoots, int32_t ATime) const;

    Snmp::TSnmpAuthProtocol FAuth;
    Snmp::TSnmpPrivProtocol FPriv;
    Snmp::TBytes FEngineId;
    Snmp::TBytes FAuthKey;
    Snmp::TBytes FPrivKey;
};

// Answers discovery like an agent (unknownEngineID report) and hands every other request to
// the test's handler, which runs on the responder's thread and gets the request's number
// among those handed to it; records the parsed requests.
class TV3Responder {
public:
    using THandler = std::function<std::vector<TReply>(const TV3Request& ARequest, size_t ANumber)>;

    TV3Responder(const TV3TestAgent& AAgent, THandler AHandler);

    uint16_t Port() const { return FResponder.Port(); }
    std::vector<uint16_t> SourcePorts() const { return FResponder.SourcePorts(); }
    // Every request received so far, the discovery probes included.
    std::vector<TV3Request> Requests() const;

private:
    std::vector<TReply> Answer(const Snmp::TBytes& AData);

    const TV3TestAgent& FAgent;
    THandler FHandler;
    size_t FHandled = 0;
    TScriptedResponder FResponder;
};

} // namespace TestSupport
