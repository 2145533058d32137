#pragma once

#include "snmp/ber.h"
#include "snmp/bytes.h"
#include "snmp/varbind.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Snmp {

namespace PduTag {
constexpr uint8_t GetRequest = 0xA0;
constexpr uint8_t GetNextRequest = 0xA1;
constexpr uint8_t Response = 0xA2;
constexpr uint8_t SetRequest = 0xA3;
constexpr uint8_t GetBulkRequest = 0xA5;
constexpr uint8_t Report = 0xA8;
} // namespace PduTag

// What ParsePdu read from one PDU.
struct TParsedPdu {
    uint8_t Tag = 0;
    int64_t RequestId = 0;
    int32_t ErrorStatus = 0;
    int32_t ErrorIndex = 0;
    std::vector<TSnmpVarBind> Bindings;
};

// A and B are error-status/error-index, or non-repeaters/max-repetitions for GetBulk.
// Binding i carries AValues[i] when present, otherwise NULL.
TBytes BuildPdu(uint8_t ATag, int32_t ARequestId, int32_t A, int32_t B,
                const std::vector<std::string>& AOids, const std::vector<TBytes>& AValues = {});
// Parses the PDU at APos (any PDU tag). Raises on malformed input; nothing partial is returned.
TParsedPdu ParsePdu(TByteView AData, int32_t& APos);
// The same at the reader's position, which it leaves after the PDU.
TParsedPdu ParsePdu(TBerReader& AReader);
// A v1/v2c message wrapping the PDU; the community goes out in the legacy code page.
TBytes BuildV12Message(int32_t AVersion, std::string_view ACommunity, TByteView APdu);
// Parses a v1/v2c datagram into AResult; true when it carries a Response (its request id
// tells which request it answers).
bool ParseV12Response(TByteView ADatagram, TParsedPdu& AResult);
std::string ErrorStatusName(int32_t AStatus);

} // namespace Snmp
