#pragma once

#include "monitor/records.h"
#include "snmp/bytes.h"
#include "snmp/pdu.h"
#include "tests/support/scripted_responder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace MonitorTest {

// Encoded values (complete TLVs) for the agent's table.
Snmp::TBytes Str(const std::string& AText);
Snmp::TBytes Int(int64_t AValue);
Snmp::TBytes Counter32(uint32_t AValue);
Snmp::TBytes Gauge32(uint32_t AValue);
Snmp::TBytes TimeTicks(uint32_t AValue);
Snmp::TBytes Counter64(uint64_t AValue);
Snmp::TBytes OidValue(const std::string& AOid);
Snmp::TBytes IpAddress(uint8_t A, uint8_t B, uint8_t C, uint8_t D);
Snmp::TBytes NoSuchInstance();

using TestSupport::RequestPdu;

// An agent's MIB: OID arcs -> encoded value, in OID order.
using TMibRows = std::map<std::vector<uint32_t>, Snmp::TBytes>;
// The rows of a table of dotted OIDs.
TMibRows MibRows(const std::map<std::string, Snmp::TBytes>& ATable);

// What an agent answers to a request from its rows: the bindings of the Response, or the
// error status and index with the binding they name.
struct TTableAnswer {
    std::vector<std::string> Oids;
    std::vector<Snmp::TBytes> Values;
    int32_t ErrorStatus = 0;
    int32_t ErrorIndex = 0;
};

// Get, GetNext and GetBulk (non-repeaters once, then row after row of the repeaters until all
// ended) over ARows, as Net-SNMP answers them. AV1: a binding without a value rejects the whole
// request with noSuchName; otherwise it gets noSuchInstance (Get) or endOfMibView.
TTableAnswer AnswerFromTable(const TMibRows& ARows, const Snmp::TParsedPdu& APdu, bool AV1);

// A v1/v2c agent on loopback over a table of OIDs: answers Get, GetNext and GetBulk like
// Net-SNMP would (v1: noSuchName for the whole request; v2c: exceptions per binding). The
// optional override gets every request with the agent's answer and returns what is sent.
class TFakeMibAgent {
public:
    using TTable = std::map<std::string, Snmp::TBytes>;   // dotted OID -> value
    using TReplies = std::vector<TestSupport::TReply>;
    using TOverride = std::function<TReplies(const Snmp::TParsedPdu& APdu, size_t ANumber, TReplies AAnswer)>;

    explicit TFakeMibAgent(TTable ATable, TOverride AOverride = {});

    uint16_t Port() const { return FResponder.Port(); }
    // Settings for this agent: short time-out, no retries.
    Snmp::TSnmpSettings Settings(Snmp::TSnmpVersion AVersion = Snmp::TSnmpVersion::snmpV2c) const;
    std::vector<Snmp::TParsedPdu> Requests() const;

private:
    TReplies Answer(const Snmp::TBytes& ARequest) const;

    TMibRows FRows;
    TOverride FOverride;
    TestSupport::TScriptedResponder FResponder;
};

} // namespace MonitorTest
