/*
 * Turns the content bytes of a received value into the binding's numeric fields and display text,
 * chosen by its BER tag. OctetsToText picks plain text, AnsiToUtf8 conversion or hex, and
 * DecodeValue uses it for octet strings and Opaque, with hex as the fallback for unknown tags.
 */
#include "snmp/varbind.h"

#include "snmp/ber.h"
#include "snmp/codepage.h"

namespace Snmp {

std::string OctetsToText(TByteView AData, int32_t AStart, int32_t ACount)
{
    int32_t count = ACount;
    // Trailing NUL bytes are trimmed; content made only of NULs gives an empty string.
    while (count > 0 && AData[static_cast<size_t>(AStart + count - 1)] == 0x00)
        --count;
    if (count <= 0)
        return {};
    const TByteView bytes = AData.subspan(static_cast<size_t>(AStart), static_cast<size_t>(count));
    for (const uint8_t b : bytes) {
        // A control character other than tab, LF or CR gives hex of the whole original range,
        // trailing zeros included.
        if (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D)
            return BytesToHex(AData, AStart, ACount);
    }
    // Valid UTF-8 is kept as it is; anything else goes through AnsiToUtf8.
    if (IsValidUtf8(bytes))
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return AnsiToUtf8(bytes);
}

void DecodeValue(TByteView AData, int32_t AStart, int32_t ALength, TSnmpVarBind& ABind)
{
    switch (ABind.ValueType) {
    case BerTag::Integer:
        ABind.IntValue = BerToInt64(AData, AStart, ALength);
        // The same bits: an INTEGER of -1 gives UIntValue 2^64 - 1.
        ABind.UIntValue = static_cast<uint64_t>(ABind.IntValue);
        ABind.StrValue = std::to_string(ABind.IntValue);
        break;
    case BerTag::OctetString:
    case ValueTag::Opaque:
        ABind.StrValue = OctetsToText(AData, AStart, ALength);
        break;
    case BerTag::Null:
        ABind.StrValue.clear();
        break;
    case BerTag::ObjectId:
        ABind.StrValue = BerOidToText(AData, AStart, ALength);
        break;
    case ValueTag::IpAddress:
        if (ALength == 4) {
            const auto* p = AData.data() + AStart;
            ABind.StrValue = std::to_string(p[0]) + '.' + std::to_string(p[1]) + '.' +
                             std::to_string(p[2]) + '.' + std::to_string(p[3]);
        } else {
            ABind.StrValue = BytesToHex(AData, AStart, ALength);
        }
        break;
    case ValueTag::Counter32:
    case ValueTag::Gauge32:
    case ValueTag::TimeTicks:
    case ValueTag::Counter64:
        ABind.UIntValue = BerToUInt64(AData, AStart, ALength);
        ABind.IntValue = static_cast<int64_t>(ABind.UIntValue);
        ABind.StrValue = std::to_string(ABind.UIntValue);
        break;
    case ValueTag::NoSuchObject:
        ABind.StrValue = "noSuchObject";
        break;
    case ValueTag::NoSuchInstance:
        ABind.StrValue = "noSuchInstance";
        break;
    case ValueTag::EndOfMibView:
        ABind.StrValue = "endOfMibView";
        break;
    default:
        ABind.StrValue = BytesToHex(AData, AStart, ALength);
        break;
    }
}

} // namespace Snmp
