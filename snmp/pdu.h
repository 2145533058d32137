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

// The error-status of a response PDU. SNMPv1 agents use the first six.
enum class TErrorStatus : int32_t {
    noError = 0,
    tooBig = 1,
    noSuchName = 2,
    badValue = 3,
    readOnly = 4,
    genErr = 5,
    noAccess = 6,
    wrongType = 7,
    wrongLength = 8,
    wrongEncoding = 9,
    wrongValue = 10,
    noCreation = 11,
    inconsistentValue = 12,
    resourceUnavailable = 13,
    commitFailed = 14,
    undoFailed = 15,
    authorizationError = 16,
    notWritable = 17,
    inconsistentName = 18,
};

// What ParsePdu read from one PDU.
struct TParsedPdu {
    uint8_t Tag = 0;
    int64_t RequestId = 0;
    // A request's second and third fields are read into the same places: a GetBulk's
    // non-repeaters and max-repetitions.
    TErrorStatus ErrorStatus = TErrorStatus::noError;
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
// The name of an error-status as it came over the wire; "Fehler N" for a value without one.
std::string ErrorStatusName(TErrorStatus AStatus);

} // namespace Snmp
