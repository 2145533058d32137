#pragma once

#include "snmp/bytes.h"

#include <cstdint>
#include <string>

namespace Snmp {

// Value tags beyond the universal ones.
namespace ValueTag {
constexpr uint8_t IpAddress = 0x40;
constexpr uint8_t Counter32 = 0x41;
constexpr uint8_t Gauge32 = 0x42;
constexpr uint8_t TimeTicks = 0x43;
constexpr uint8_t Opaque = 0x44;
constexpr uint8_t Counter64 = 0x46;
constexpr uint8_t NoSuchObject = 0x80;
constexpr uint8_t NoSuchInstance = 0x81;
constexpr uint8_t EndOfMibView = 0x82;
} // namespace ValueTag

// One variable binding of a response.
struct TSnmpVarBind {
    std::string Oid;
    uint8_t ValueType = 0;   // BER tag of the value as received
    int64_t IntValue = 0;    // INTEGER and the unsigned types; same bits as UIntValue
    uint64_t UIntValue = 0;
    std::string StrValue;    // display text for every type

    // The binding carries no value (NULL, noSuchObject, noSuchInstance, endOfMibView).
    bool IsException() const noexcept
    {
        return ValueType == 0x05 || ValueType == ValueTag::NoSuchObject ||
               ValueType == ValueTag::NoSuchInstance || ValueType == ValueTag::EndOfMibView;
    }
};

// Fills IntValue, UIntValue and StrValue from the content by ABind.ValueType.
void DecodeValue(TByteView AData, int32_t AStart, int32_t ALength, TSnmpVarBind& ABind);
// Display text of an octet string: UTF-8, else Windows-1252, or hex when not printable.
std::string OctetsToText(TByteView AData, int32_t AStart, int32_t ACount);

} // namespace Snmp
