/*
 * Serves a fixed map of OIDs to pre-encoded values as an SNMP agent on loopback for tests. The
 * constructor turns the dotted table into arc vectors, which std::map keeps in OID order, and the
 * responder's callback parses each request, lets AnswerFromTable pick the bindings or the error,
 * and wraps them in a response carrying the request's id. An optional override sees the parsed
 * request, its number and that reply, and returns what is sent instead. Requests() parses again
 * what the responder recorded, and the value helpers build the TLVs the table holds.
 */
#include "tests/monitor/fake_mib_agent.h"

#include "snmp/ber.h"
#include "snmp/oid.h"
#include "snmp/varbind.h"

#include <algorithm>

namespace MonitorTest {

using namespace Snmp;

namespace {

// Big-endian with no leading zero bytes, but at least one byte, so 0 encodes as 00; a set top bit
// gets a 00 in front so BER reads it as positive: 0x80 becomes 00 80.
TBytes UnsignedTlv(uint8_t ATag, uint64_t AValue)
{
    TBytes content;
    do {
        content.insert(content.begin(), static_cast<uint8_t>(AValue & 0xFF));
        AValue >>= 8;
    } while (AValue != 0);
    if (content.front() & 0x80)
        content.insert(content.begin(), 0x00);
    return BerTlv(ATag, content);
}

std::string OidText(const std::vector<uint32_t>& AArcs)
{
    std::string text;
    // Arcs joined by dots with none in front: {1, 3, 6} gives "1.3.6".
    for (const uint32_t arc : AArcs)
        text += (text.empty() ? "" : ".") + std::to_string(arc);
    return text;
}

int64_t MessageVersion(const TBytes& ARequest)
{
    TBerReader reader(ARequest);
    reader.Expect(BerTag::Sequence);
    // The first integer inside the message's outer sequence is the version; 0 means SNMPv1.
    return reader.ReadInteger();
}

} // namespace

TBytes Str(const std::string& AText)
{
    return BerTlv(BerTag::OctetString, TextBytes(AText));
}
TBytes Int(int64_t AValue) { return BerInteger(AValue); }
TBytes Counter32(uint32_t AValue) { return UnsignedTlv(ValueTag::Counter32, AValue); }
TBytes Gauge32(uint32_t AValue) { return UnsignedTlv(ValueTag::Gauge32, AValue); }
TBytes TimeTicks(uint32_t AValue) { return UnsignedTlv(ValueTag::TimeTicks, AValue); }
TBytes Counter64(uint64_t AValue) { return UnsignedTlv(ValueTag::Counter64, AValue); }
TBytes OidValue(const std::string& AOid) { return BerOid(AOid); }
TBytes IpAddress(uint8_t A, uint8_t B, uint8_t C, uint8_t D)
{
    const uint8_t bytes[] = {A, B, C, D};
    return BerTlv(ValueTag::IpAddress, bytes);
}
TBytes NoSuchInstance() { return {ValueTag::NoSuchInstance, 0x00}; }

TFakeMibAgent::TFakeMibAgent(TTable ATable, TOverride AOverride)
    : FRows(MibRows(ATable)), FOverride(std::move(AOverride)),
      FResponder([this](const TBytes& ARequest, size_t ANumber) {
          TReplies answer = Answer(ARequest);
          return FOverride ? FOverride(RequestPdu(ARequest), ANumber, std::move(answer)) : answer;
      })
{
}

TSnmpSettings TFakeMibAgent::Settings(TSnmpVersion AVersion) const
{
    TSnmpSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = Port();
    settings.Version = AVersion;
    settings.TimeoutMs = 300;
    settings.Retries = 0;
    return settings;
}

std::vector<TParsedPdu> TFakeMibAgent::Requests() const
{
    std::vector<TParsedPdu> pdus;
    for (const TBytes& request : FResponder.Requests())
        pdus.push_back(RequestPdu(request));
    return pdus;
}

TMibRows MibRows(const std::map<std::string, TBytes>& ATable)
{
    TMibRows rows;
    for (const auto& [oid, value] : ATable)
        rows[OidToArcs(oid)] = value;
    return rows;
}

TTableAnswer AnswerFromTable(const TMibRows& ARows, const TParsedPdu& APdu, bool AV1)
{
    TTableAnswer answer;
    // GetBulk: the non-repeaters once, then row after row of the repeaters until all ended.
    const bool bulk = APdu.Tag == PduTag::GetBulkRequest;
    // GetBulk carries non-repeaters in the error-status field and max-repetitions in error-index;
    // a negative count becomes 0 and a large one the number of bindings, while other requests step
    // every binding once.
    const size_t nonRepeaters = bulk ? std::min(static_cast<size_t>(std::max(static_cast<int32_t>(APdu.ErrorStatus), 0)), APdu.Bindings.size())
                                     : APdu.Bindings.size();
    const int32_t rounds = bulk ? APdu.ErrorIndex : 0;
    // Each binding's current position, which step moves forward so that later GetBulk rounds walk
    // on from there.
    std::vector<std::vector<uint32_t>> last;
    for (const TSnmpVarBind& bind : APdu.Bindings)
        last.push_back(OidToArcs(bind.Oid));
    // One step of binding I; false at the end of the MIB.
    const auto step = [&](size_t I) {
        // Get wants the exact OID; GetNext and GetBulk want the first OID after it.
        const auto next = APdu.Tag == PduTag::GetRequest ? ARows.find(last[I]) : ARows.upper_bound(last[I]);
        if (next == ARows.end()) {
            answer.Oids.push_back(OidText(last[I]));
            answer.Values.push_back(APdu.Tag == PduTag::GetRequest ? NoSuchInstance()
                                                                    : TBytes{ValueTag::EndOfMibView, 0});
            return false;
        }
        answer.Oids.push_back(OidText(next->first));
        answer.Values.push_back(next->second);
        last[I] = next->first;
        return true;
    };
    for (size_t i = 0; i < nonRepeaters; ++i) {
        // In v1 the first binding without a value ends the request with status 2 (noSuchName) and
        // its one-based index, naming only that binding.
        if (!step(i) && AV1)
            return {{APdu.Bindings[i].Oid}, {}, 2, static_cast<int32_t>(i + 1)};
    }
    // Each round steps every repeater, and a repeater that ended still adds its endOfMibView; with
    // two repeaters and max-repetitions 3 that is up to six bindings.
    for (int32_t r = 0; r < rounds && nonRepeaters < APdu.Bindings.size(); ++r) {
        bool any = false;
        for (size_t i = nonRepeaters; i < APdu.Bindings.size(); ++i)
            any = step(i) || any;
        // The walk stops early once no repeater advanced in a round.
        if (!any)
            break;
    }
    return answer;
}

TFakeMibAgent::TReplies TFakeMibAgent::Answer(const TBytes& ARequest) const
{
    const TParsedPdu pdu = RequestPdu(ARequest);
    const TTableAnswer answer = AnswerFromTable(FRows, pdu, MessageVersion(ARequest) == 0);
    // The error status and index from the table answer go into the response unchanged.
    return {{TestSupport::ResponseV2c(static_cast<int32_t>(pdu.RequestId), answer.Oids, answer.Values,
                                      answer.ErrorStatus, answer.ErrorIndex)}};
}

} // namespace MonitorTest
