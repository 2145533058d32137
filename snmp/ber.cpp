/*
 * Encodes and decodes the BER subset of SNMP messages. Encoders append to a TBytes, and
 * BerBeginElement/BerEndElement fill in a length once the content is written. Decoders work on a
 * whole received view with an int32 position. BerReadHeader checks that the content fits in the
 * data, so the content decoders read that many bytes without checks of their own. TBerReader moves
 * through a view on the same primitives.
 */
#include "snmp/ber.h"

#include "snmp/errors.h"
#include "snmp/oid.h"
#include "util/text_format.h"

#include <charconv>

namespace Snmp {

void BerAppend(TBytes& ADest, TByteView ASource)
{
    ADest.insert(ADest.end(), ASource.begin(), ASource.end());
}

void BerAppendLength(TBytes& ADest, uint32_t ALength)
{
    // Short form below 0x80; otherwise 0x8N is followed by N big-endian length octets, e.g. 200
    // gives 81 C8 and 300 gives 82 01 2C.
    if (ALength < 0x80) {
        ADest.push_back(static_cast<uint8_t>(ALength));
    } else if (ALength <= 0xFF) {
        ADest.insert(ADest.end(), {0x81, static_cast<uint8_t>(ALength)});
    } else if (ALength <= 0xFFFF) {
        ADest.insert(ADest.end(), {0x82, static_cast<uint8_t>(ALength >> 8), static_cast<uint8_t>(ALength)});
    } else {
        // Every message fits one UDP datagram, so the three-octet form is the largest needed.
        ADest.insert(ADest.end(), {0x83, static_cast<uint8_t>(ALength >> 16), static_cast<uint8_t>(ALength >> 8),
                                   static_cast<uint8_t>(ALength)});
    }
}

TBytes BerLength(uint32_t ALength)
{
    TBytes result;
    BerAppendLength(result, ALength);
    return result;
}

void BerAppendTlv(TBytes& ADest, uint8_t ATag, TByteView AContent)
{
    // Five covers the tag plus the longest length form written by BerAppendLength, 0x83 and three
    // octets.
    ADest.reserve(ADest.size() + AContent.size() + 5);
    ADest.push_back(ATag);
    BerAppendLength(ADest, static_cast<uint32_t>(AContent.size()));
    BerAppend(ADest, AContent);
}

TBytes BerTlv(uint8_t ATag, TByteView AContent)
{
    TBytes result;
    BerAppendTlv(result, ATag, AContent);
    return result;
}

TBytes BerInteger(int64_t AValue)
{
    uint8_t bytes[8];
    const auto u = static_cast<uint64_t>(AValue);
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(u >> (56 - 8 * i));
    // Strips leading octets that only repeat the sign. 128 keeps 00 80 so it is not read back as
    // negative, -1 shrinks to the single octet FF, and at least one octet always remains.
    int first = 0;
    while (first < 7 && ((bytes[first] == 0x00 && bytes[first + 1] < 0x80) ||
                         (bytes[first] == 0xFF && bytes[first + 1] >= 0x80)))
        ++first;
    return BerTlv(BerTag::Integer, TByteView(bytes + first, static_cast<size_t>(8 - first)));
}

// Base-128, most significant group first, with the high bit set on every octet but the last: 300
// gives 82 2C.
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

void BerWidenLength(TBytes& ADest, size_t AStart, uint32_t ALength)
{
    // ADest[AStart+1] is the one-octet placeholder from BerBeginElement. The first length octet
    // overwrites it and the rest are inserted after it, shifting the content right: 200 content
    // bytes give 81 C8.
    const TBytes octets = BerLength(ALength);
    ADest[AStart + 1] = octets[0];
    ADest.insert(ADest.begin() + static_cast<std::ptrdiff_t>(AStart + 2), octets.begin() + 1, octets.end());
}

void BerAppendOid(TBytes& ADest, std::string_view AOid)
{
    // Encodes straight from the text: this runs for every binding of every poll request.
    const size_t start = BerBeginElement(ADest, BerTag::ObjectId);
    // Drops the partly written element, so ADest is back at its length before the call when
    // RaiseInvalidOid is reached.
    const auto invalid = [&] {
        ADest.resize(start);
        RaiseInvalidOid(AOid);
    };
    const std::string_view text = NormalizedOidView(AOid);
    const char* p = text.data();
    const char* const end = p + text.size();
    uint32_t first = 0;
    size_t count = 0;
    // The count == 0 condition lets an empty text enter once, where from_chars fails; each pass
    // takes one arc, and a dot or the end must follow it.
    while (p != end || count == 0) {
        uint32_t arc = 0;
        const auto [stop, ec] = std::from_chars(p, end, arc);
        if (ec != std::errc() || stop == p || (stop != end && *stop != '.'))
            invalid();
        if (count == 0)
            first = arc;
        else if (count == 1)
            BerSubId(ADest, first * 40u + arc);
        else
            BerSubId(ADest, arc);
        ++count;
        p = stop == end ? end : stop + 1;
        if (stop != end && p == end)   // a trailing dot
            invalid();
    }
    if (count < 2)
        invalid();
    BerEndElement(ADest, start);
}

TBytes BerOid(std::string_view AOid)
{
    TBytes result;
    result.reserve(AOid.size() + 4);
    BerAppendOid(result, AOid);
    return result;
}

void BerReadHeader(TByteView AData, int32_t& APos, uint8_t& ATag, int32_t& ALength)
{
    const auto size = static_cast<int64_t>(AData.size());
    // Checked in 64 bits so APos + 2 cannot overflow; the tag and the first length octet must both
    // be present.
    if (APos < 0 || int64_t{APos} + 2 > size)
        throw ESnmpError("Ungültiges SNMP-Paket (zu kurz)");
    ATag = AData[static_cast<size_t>(APos)];
    const uint8_t first = AData[static_cast<size_t>(APos) + 1];
    APos += 2;
    int64_t length = first;
    if (first >= 0x80) {
        const int count = first & 0x7F;
        // Long form with 1 to 4 length octets; 0x80 (indefinite length) and longer fields are
        // rejected.
        if (count == 0 || count > 4 || int64_t{APos} + count > size)
            throw ESnmpError("Ungültiges SNMP-Paket (Längenfeld)");
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | AData[static_cast<size_t>(APos) + static_cast<size_t>(i)];
        APos += count;
        // A four-octet value above INT32_MAX turns negative here and is rejected below, as is any
        // length running past the data.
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
        throw ESnmpError(Util::Format("Ungültiges SNMP-Paket (Tag $%.2X statt $%.2X)", tag, AExpected));
    return length;
}

int64_t BerToInt64(TByteView AData, int32_t AStart, int32_t ACount)
{
    if (ACount <= 0)
        return 0;
    const auto* p = AData.data() + AStart;
    // Two's complement: a leading octet of 0x80 or more starts from all ones, so FF 7F yields
    // -129. Empty content gives 0.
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
    // At most 20 digits and a dot per sub-identifier, plus the split first one.
    char buffer[512];
    std::string text;
    char* out = buffer;
    // Flushes to the text whenever fewer than 48 characters remain, room for a dot and a 20-digit
    // sub-identifier or the split first one, so an OID of any length fits.
    char* const limit = buffer + sizeof(buffer) - 48;
    uint64_t acc = 0;
    bool first = true;
    for (int32_t i = 0; i < ACount; ++i) {
        const uint8_t b = AData[static_cast<size_t>(AStart + i)];
        acc = (acc << 7) | (b & 0x7F);
        if (b & 0x80)
            continue;
        if (first) {
            // Undoes the 40 × first + second packing: 43 gives 1.3, and 80 or more always belongs
            // to arc 2, e.g. 1079 gives 2.999.
            const uint64_t top = acc < 40 ? 0 : acc < 80 ? 1 : 2;
            *out++ = static_cast<char>('0' + top);
            *out++ = '.';
            out = std::to_chars(out, limit + 48, acc - 40 * top).ptr;
            first = false;
        } else {
            *out++ = '.';
            out = std::to_chars(out, limit + 48, acc).ptr;
        }
        if (out >= limit) {
            text.append(buffer, out);
            out = buffer;
        }
        acc = 0;
    }
    text.append(buffer, out);
    return text;
}

int64_t TBerReader::ReadInteger()
{
    const int32_t length = Expect(BerTag::Integer);
    const int64_t value = BerToInt64(FData, FPos, length);
    FPos += length;
    return value;
}

TByteView TBerReader::ReadOctets()
{
    const int32_t length = Expect(BerTag::OctetString);
    // The view points into FData, so it stays valid only as long as the received data does.
    const TByteView value = FData.subspan(static_cast<size_t>(FPos), static_cast<size_t>(length));
    FPos += length;
    return value;
}

std::string TBerReader::ReadOid()
{
    const int32_t length = Expect(BerTag::ObjectId);
    std::string oid = BerOidToText(FData, FPos, length);
    FPos += length;
    return oid;
}

std::string BytesToHex(TByteView AData, int32_t AStart, int32_t ACount)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    if (ACount <= 0)
        return text;
    // Upper-case hex octets separated by colons, e.g. 0A FF gives "0A:FF"; three characters per
    // octet is the most the text needs.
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
