#include "snmp/ber.h"

#include "snmp/errors.h"
#include "snmp/oid.h"
#include "snmp/text_format.h"

namespace Snmp {

void BerAppend(TBytes& ADest, TByteView ASource)
{
    ADest.insert(ADest.end(), ASource.begin(), ASource.end());
}

void BerAppendByte(TBytes& ADest, uint8_t AByte)
{
    ADest.push_back(AByte);
}

TBytes BerLength(uint32_t ALength)
{
    if (ALength < 0x80)
        return {static_cast<uint8_t>(ALength)};
    if (ALength <= 0xFF)
        return {0x81, static_cast<uint8_t>(ALength)};
    if (ALength <= 0xFFFF)
        return {0x82, static_cast<uint8_t>(ALength >> 8), static_cast<uint8_t>(ALength)};
    // Every message fits one UDP datagram, so the three-octet form is the largest needed.
    return {0x83, static_cast<uint8_t>(ALength >> 16), static_cast<uint8_t>(ALength >> 8),
            static_cast<uint8_t>(ALength)};
}

TBytes BerTlv(uint8_t ATag, TByteView AContent)
{
    const TBytes length = BerLength(static_cast<uint32_t>(AContent.size()));
    TBytes result;
    result.reserve(1 + length.size() + AContent.size());
    result.push_back(ATag);
    BerAppend(result, length);
    BerAppend(result, AContent);
    return result;
}

TBytes BerInteger(int64_t AValue)
{
    uint8_t bytes[8];
    const auto u = static_cast<uint64_t>(AValue);
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(u >> (56 - 8 * i));
    int first = 0;
    while (first < 7 && ((bytes[first] == 0x00 && bytes[first + 1] < 0x80) ||
                         (bytes[first] == 0xFF && bytes[first + 1] >= 0x80)))
        ++first;
    return BerTlv(BerTag::Integer, TByteView(bytes + first, static_cast<size_t>(8 - first)));
}

void BerSubId(TBytes& ADest, uint32_t AValue)
{
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<uint8_t>(AValue & 0x7F);
        AValue >>= 7;
    } while (AValue != 0);
    while (count > 1)
        ADest.push_back(groups[--count] | 0x80);
    ADest.push_back(groups[0]);
}

TBytes BerOid(std::string_view AOid)
{
    const std::vector<uint32_t> arcs = OidToArcs(AOid);
    if (arcs.size() < 2)
        throw ESnmpError(Format("Ungültige OID: \"%.*s\"", static_cast<int>(AOid.size()), AOid.data()));
    TBytes content;
    content.reserve(arcs.size() + 4);
    BerSubId(content, arcs[0] * 40u + arcs[1]);
    for (size_t i = 2; i < arcs.size(); ++i)
        BerSubId(content, arcs[i]);
    return BerTlv(BerTag::ObjectId, content);
}

void BerReadHeader(TByteView AData, int32_t& APos, uint8_t& ATag, int32_t& ALength)
{
    const auto size = static_cast<int64_t>(AData.size());
    if (APos < 0 || int64_t{APos} + 2 > size)
        throw ESnmpError("Ungültiges SNMP-Paket (zu kurz)");
    ATag = AData[static_cast<size_t>(APos)];
    const uint8_t first = AData[static_cast<size_t>(APos) + 1];
    APos += 2;
    int64_t length = first;
    if (first >= 0x80) {
        const int count = first & 0x7F;
        if (count == 0 || count > 4 || int64_t{APos} + count > size)
            throw ESnmpError("Ungültiges SNMP-Paket (Längenfeld)");
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | AData[static_cast<size_t>(APos) + static_cast<size_t>(i)];
        APos += count;
        length = static_cast<int32_t>(value);
    }
    if (length < 0 || int64_t{APos} + length > size)
        throw ESnmpError("Ungültiges SNMP-Paket (Länge)");
    ALength = static_cast<int32_t>(length);
}

int32_t BerExpect(TByteView AData, int32_t& APos, uint8_t AExpected)
{
    uint8_t tag = 0;
    int32_t length = 0;
    BerReadHeader(AData, APos, tag, length);
    if (tag != AExpected)
        throw ESnmpError(Format("Ungültiges SNMP-Paket (Tag $%.2X statt $%.2X)", tag, AExpected));
    return length;
}

int64_t BerToInt64(TByteView AData, int32_t AStart, int32_t ACount)
{
    if (ACount <= 0)
        return 0;
    const auto* p = AData.data() + AStart;
    uint64_t acc = p[0] >= 0x80 ? ~uint64_t{0} : 0;
    for (int32_t i = 0; i < ACount; ++i)
        acc = (acc << 8) | p[i];
    return static_cast<int64_t>(acc);
}

uint64_t BerToUInt64(TByteView AData, int32_t AStart, int32_t ACount)
{
    const auto* p = AData.data() + AStart;
    uint64_t acc = 0;
    for (int32_t i = 0; i < ACount; ++i)
        acc = (acc << 8) | p[i];
    return acc;
}

std::string BerOidToText(TByteView AData, int32_t AStart, int32_t ACount)
{
    std::string text;
    text.reserve(static_cast<size_t>(ACount > 0 ? ACount : 0) * 3);
    uint64_t acc = 0;
    bool first = true;
    for (int32_t i = 0; i < ACount; ++i) {
        const uint8_t b = AData[static_cast<size_t>(AStart + i)];
        acc = (acc << 7) | (b & 0x7F);
        if (b & 0x80)
            continue;
        if (first) {
            if (acc < 40)
                text = "0." + std::to_string(acc);
            else if (acc < 80)
                text = "1." + std::to_string(acc - 40);
            else
                text = "2." + std::to_string(acc - 80);
            first = false;
        } else {
            text += '.';
            text += std::to_string(acc);
        }
        acc = 0;
    }
    return text;
}

std::string BytesToHex(TByteView AData, int32_t AStart, int32_t ACount)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    if (ACount <= 0)
        return text;
    text.reserve(static_cast<size_t>(ACount) * 3);
    for (int32_t i = 0; i < ACount; ++i) {
        const uint8_t b = AData[static_cast<size_t>(AStart + i)];
        if (i > 0)
            text += ':';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

} // namespace Snmp
