#include "snmp/pdu.h"

#include "snmp/ber.h"
#include "snmp/codepage.h"

#include <array>

namespace Snmp {

TBytes BuildPdu(uint8_t ATag, int32_t ARequestId, int32_t A, int32_t B,
                const std::vector<std::string>& AOids, const std::vector<TBytes>& AValues)
{
    static constexpr uint8_t kNull[] = {BerTag::Null, 0x00};
    TBytes list;
    list.reserve(AOids.size() * 24);
    for (size_t i = 0; i < AOids.size(); ++i) {
        const size_t binding = list.size();
        list.push_back(BerTag::Sequence);
        list.push_back(0);   // short length, fixed below
        BerAppendOid(list, AOids[i]);
        BerAppend(list, i < AValues.size() ? TByteView(AValues[i]) : TByteView(kNull));
        const auto length = static_cast<uint32_t>(list.size() - binding - 2);
        if (length < 0x80) {
            list[binding + 1] = static_cast<uint8_t>(length);
        } else {
            const TBytes octets = BerLength(length);
            list[binding + 1] = octets[0];
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(binding + 2), octets.begin() + 1, octets.end());
        }
    }
    TBytes content = BerInteger(ARequestId);
    content.reserve(content.size() + list.size() + 20);
    BerAppend(content, BerInteger(A));
    BerAppend(content, BerInteger(B));
    BerAppendTlv(content, BerTag::Sequence, list);
    return BerTlv(ATag, content);
}

TParsedPdu ParsePdu(TByteView AData, int32_t& APos)
{
    TParsedPdu pdu;
    int32_t length = 0;
    BerReadHeader(AData, APos, pdu.Tag, length);

    length = BerExpect(AData, APos, BerTag::Integer);
    pdu.RequestId = BerToInt64(AData, APos, length);
    APos += length;
    length = BerExpect(AData, APos, BerTag::Integer);
    pdu.ErrorStatus = static_cast<int32_t>(BerToInt64(AData, APos, length));
    APos += length;
    length = BerExpect(AData, APos, BerTag::Integer);
    pdu.ErrorIndex = static_cast<int32_t>(BerToInt64(AData, APos, length));
    APos += length;

    length = BerExpect(AData, APos, BerTag::Sequence);
    const int32_t listEnd = APos + length;
    // A binding takes at least ten bytes on the wire; reserving by that avoids regrowth.
    pdu.Bindings.reserve(static_cast<size_t>(length / 10));
    while (APos < listEnd) {
        length = BerExpect(AData, APos, BerTag::Sequence);
        const int32_t bindEnd = APos + length;
        TSnmpVarBind bind;
        length = BerExpect(AData, APos, BerTag::ObjectId);
        bind.Oid = BerOidToText(AData, APos, length);
        APos += length;
        BerReadHeader(AData, APos, bind.ValueType, length);
        DecodeValue(AData, APos, length, bind);
        // Anything after the value inside the binding is skipped.
        APos = bindEnd;
        pdu.Bindings.push_back(std::move(bind));
    }
    return pdu;
}

TBytes BuildV12Message(int32_t AVersion, std::string_view ACommunity, TByteView APdu)
{
    TBytes content = BerInteger(AVersion);
    BerAppend(content, BerTlv(BerTag::OctetString, Utf8ToAnsi(ACommunity)));
    BerAppend(content, APdu);
    return BerTlv(BerTag::Sequence, content);
}

bool ParseV12Response(TByteView ADatagram, int64_t AExpectedId, TParsedPdu& AResult)
{
    int32_t pos = 0;
    BerExpect(ADatagram, pos, BerTag::Sequence);
    // Version and community are not compared: the request id alone identifies the answer.
    pos += BerExpect(ADatagram, pos, BerTag::Integer);
    pos += BerExpect(ADatagram, pos, BerTag::OctetString);
    AResult = ParsePdu(ADatagram, pos);
    return AResult.Tag == PduTag::Response && AResult.RequestId == AExpectedId;
}

std::string ErrorStatusName(int32_t AStatus)
{
    static constexpr std::array<const char*, 19> kNames = {
        "noError", "tooBig", "noSuchName", "badValue", "readOnly", "genErr", "noAccess",
        "wrongType", "wrongLength", "wrongEncoding", "wrongValue", "noCreation",
        "inconsistentValue", "resourceUnavailable", "commitFailed", "undoFailed",
        "authorizationError", "notWritable", "inconsistentName"};
    if (AStatus >= 0 && static_cast<size_t>(AStatus) < kNames.size())
        return kNames[static_cast<size_t>(AStatus)];
    return "Fehler " + std::to_string(AStatus);
}

} // namespace Snmp
