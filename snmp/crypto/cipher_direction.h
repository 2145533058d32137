/*
 * Tells the cipher routines whether to encrypt or decrypt.
 */
#pragma once

#include <cstdint>

namespace Snmp {

enum class TCipherDirection : uint8_t { cdEncrypt, cdDecrypt };

} // namespace Snmp
