/*
 * Encodes and decodes SNMP PDUs and v1/v2c message envelopes with the BER helpers. BuildPdu lays
 * out request id, two integers and the variable-binding list, and the two ParsePdu overloads read
 * the same layout back; the one taking a view and a position wraps a TBerReader and writes back
 * where it stopped. BuildV12Message and ParseV12Response add and strip the version and community
 * around a PDU, and ErrorStatusName gives the name used in status errors.
 */
#include "snmp/pdu.h"

#include "snmp/ber.h"
#include "snmp/codepage.h"

namespace Snmp {

TBytes BuildPdu(uint8_t ATag, int32_t ARequestId, int32_t A, int32_t B,
                const std::vector<std::string>& AOids, const std::vector<TBytes>& AValues)
{
    // A Null with length 0: the value of every binding beyond the end of AValues, so a Get can
    // pass no values at all.
    static constexpr uint8_t kNull[] = {BerTag::Null, 0x00};
    TBytes list;
    list.reserve(AOids.size() * 24);
    for (size_t i = 0; i < AOids.size(); ++i) {
        // The position returned is what BerEndElement needs to close this binding's sequence once
        // its OID and value are in.
        const size_t binding = BerBeginElement(list, BerTag::Sequence);
        BerAppendOid(list, AOids[i]);
        BerAppend(list, i < AValues.size() ? TByteView(AValues[i]) : TByteView(kNull));
        BerEndElement(list, binding);
    }
    // The request id starts the content; room is reserved for the two integers and the list header
    // that follow it.
    TBytes content = BerInteger(ARequestId);
    content.reserve(content.size() + list.size() + 20);
    BerAppend(content, BerInteger(A));
    BerAppend(content, BerInteger(B));
    BerAppendTlv(content, BerTag::Sequence, list);
    return BerTlv(ATag, content);
}

TParsedPdu ParsePdu(TByteView AData, int32_t& APos)
{
    TBerReader reader(AData, APos);
    TParsedPdu pdu = ParsePdu(reader);
    // APos is written back only after a successful parse, so after an exception it still points at
    // the start of the PDU.
    APos = reader.Pos();
    return pdu;
}

TParsedPdu ParsePdu(TBerReader& AReader)
{
    TParsedPdu pdu;
    int32_t length = 0;
    AReader.ReadHeader(pdu.Tag, length);
    pdu.RequestId = AReader.ReadInteger();
    // Cast without a range check: an unknown status keeps its number, and ErrorStatusName later
    // shows it as "Fehler N".
    pdu.ErrorStatus = static_cast<TErrorStatus>(static_cast<int32_t>(AReader.ReadInteger()));
    pdu.ErrorIndex = static_cast<int32_t>(AReader.ReadInteger());

    length = AReader.Expect(BerTag::Sequence);
    // listEnd bounds the loop, so bindings are read only within the list's declared length.
    const int32_t listEnd = AReader.Pos() + length;
    // A binding takes at least ten bytes on the wire; reserving by that avoids regrowth.
    pdu.Bindings.reserve(static_cast<size_t>(length / 10));
    while (AReader.Before(listEnd)) {
        length = AReader.Expect(BerTag::Sequence);
        const int32_t bindEnd = AReader.Pos() + length;
        TSnmpVarBind bind;
        bind.Oid = AReader.ReadOid();
        AReader.ReadHeader(bind.ValueType, length);
        DecodeValue(AReader.Data(), AReader.Pos(), length, bind);
        // Anything after the value inside the binding is skipped.
        AReader.Seek(bindEnd);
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

bool ParseV12Response(TByteView ADatagram, TParsedPdu& AResult)
{
    TBerReader reader(ADatagram);
    reader.Expect(BerTag::Sequence);
    // Version and community are not compared: the request id alone identifies the answer.
    reader.Skip(BerTag::Integer);
    reader.Skip(BerTag::OctetString);
    AResult = ParsePdu(reader);
    // A Report or any other PDU type is still parsed into AResult, but gives false.
    return AResult.Tag == PduTag::Response;
}

std::string ErrorStatusName(TErrorStatus AStatus)
{
    switch (AStatus) {
    case TErrorStatus::noError: return "noError";
    case TErrorStatus::tooBig: return "tooBig";
    case TErrorStatus::noSuchName: return "noSuchName";
    case TErrorStatus::badValue: return "badValue";
    case TErrorStatus::readOnly: return "readOnly";
    case TErrorStatus::genErr: return "genErr";
    case TErrorStatus::noAccess: return "noAccess";
    case TErrorStatus::wrongType: return "wrongType";
    case TErrorStatus::wrongLength: return "wrongLength";
    case TErrorStatus::wrongEncoding: return "wrongEncoding";
    case TErrorStatus::wrongValue: return "wrongValue";
    case TErrorStatus::noCreation: return "noCreation";
    case TErrorStatus::inconsistentValue: return "inconsistentValue";
    case TErrorStatus::resourceUnavailable: return "resourceUnavailable";
    case TErrorStatus::commitFailed: return "commitFailed";
    case TErrorStatus::undoFailed: return "undoFailed";
    case TErrorStatus::authorizationError: return "authorizationError";
    case TErrorStatus::notWritable: return "notWritable";
    case TErrorStatus::inconsistentName: return "inconsistentName";
    }
    // Reached for any value outside the enumerators, e.g. 19 gives "Fehler 19".
    return "Fehler " + std::to_string(static_cast<int32_t>(AStatus));
}

} // namespace Snmp
