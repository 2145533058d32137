#pragma once

#include "snmp/bytes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Snmp {

// Tags of the BER subset used by SNMP.
namespace BerTag {
constexpr uint8_t Integer = 0x02;
constexpr uint8_t OctetString = 0x04;
constexpr uint8_t Null = 0x05;
constexpr uint8_t ObjectId = 0x06;
constexpr uint8_t Sequence = 0x30;
} // namespace BerTag

// Encoding. Each result is a complete element unless noted.
void BerAppend(TBytes& ADest, TByteView ASource);
TBytes BerLength(uint32_t ALength);                 // the length octets alone
TBytes BerTlv(uint8_t ATag, TByteView AContent);
// In-place forms of BerLength and BerTlv for building a message without temporaries.
void BerAppendLength(TBytes& ADest, uint32_t ALength);
void BerAppendTlv(TBytes& ADest, uint8_t ATag, TByteView AContent);
TBytes BerInteger(int64_t AValue);
void BerSubId(TBytes& ADest, uint32_t AValue);      // appends one OID sub-identifier
TBytes BerOid(std::string_view AOid);
void BerAppendOid(TBytes& ADest, std::string_view AOid);   // appends a whole OBJECT IDENTIFIER element

// Decoding. APos is a 0-based index into the whole received array; header readers leave it
// on the first content byte, content decoders never move it.
void BerReadHeader(TByteView AData, int32_t& APos, uint8_t& ATag, int32_t& ALength);
int32_t BerExpect(TByteView AData, int32_t& APos, uint8_t AExpected);
int64_t BerToInt64(TByteView AData, int32_t AStart, int32_t ACount);
uint64_t BerToUInt64(TByteView AData, int32_t AStart, int32_t ACount);
std::string BerOidToText(TByteView AData, int32_t AStart, int32_t ACount);
std::string BytesToHex(TByteView AData, int32_t AStart, int32_t ACount);

// Building an element whose length is known only once its content is written: Begin appends
// the tag and a one-octet length, End writes the real length, widening it where needed. Inline:
// they run for every binding of every request.
void BerWidenLength(TBytes& ADest, size_t AStart, uint32_t ALength);
inline size_t BerBeginElement(TBytes& ADest, uint8_t ATag)
{
    const size_t start = ADest.size();
    ADest.push_back(ATag);
    ADest.push_back(0);
    return start;
}
inline void BerEndElement(TBytes& ADest, size_t AStart)
{
    const auto length = static_cast<uint32_t>(ADest.size() - AStart - 2);
    if (length < 0x80)
        ADest[AStart + 1] = static_cast<uint8_t>(length);
    else
        BerWidenLength(ADest, AStart, length);
}

// Reads elements one after another from a view, on the primitives above (with the same
// leniencies and error texts). Each Read moves past the whole element.
class TBerReader {
public:
    explicit TBerReader(TByteView AData, int32_t APos = 0) : FData(AData), FPos(APos) {}

    TByteView Data() const noexcept { return FData; }
    int32_t Pos() const noexcept { return FPos; }
    // Jumps to an offset, e.g. the end of a constructed element whose tail is ignored.
    void Seek(int32_t APos) noexcept { FPos = APos; }
    bool Before(int32_t AEnd) const noexcept { return FPos < AEnd; }

    // Reads a header; the position is left on the first content byte.
    void ReadHeader(uint8_t& ATag, int32_t& ALength) { BerReadHeader(FData, FPos, ATag, ALength); }
    // Reads a header that must carry ATag and returns the content length.
    int32_t Expect(uint8_t ATag) { return BerExpect(FData, FPos, ATag); }
    // Moves past a whole element that must carry ATag.
    void Skip(uint8_t ATag) { FPos += Expect(ATag); }
    int64_t ReadInteger();
    // The content of an OCTET STRING, as a view into the data.
    TByteView ReadOctets();
    std::string ReadOid();

private:
    TByteView FData;
    int32_t FPos;
};

// The bytes of a text, as a view (no copy, no conversion).
inline TByteView TextBytes(std::string_view AText) noexcept
{
    return TByteView(reinterpret_cast<const uint8_t*>(AText.data()), AText.size());
}

} // namespace Snmp
