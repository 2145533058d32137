#pragma once

#include "snmp/bytes.h"
#include "snmp/protocols.h"

namespace Snmp {

// HMAC (RFC 2104) with the hash of the protocol; the full digest, not truncated.
TBytes HmacBytes(TSnmpAuthProtocol AProtocol, TByteView AMessage, TByteView AKey);

} // namespace Snmp
