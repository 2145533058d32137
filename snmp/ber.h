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
void BerAppendByte(TBytes& ADest, uint8_t AByte);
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

} // namespace Snmp
