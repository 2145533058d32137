#pragma once

#include "snmp/bytes.h"
#include "snmp/crypto/cipher_direction.h"

#include <array>
#include <cstdint>

namespace Snmp {

// The 16 round keys of DES, 48 bits each in the low bits.
using TDesRoundKeys = std::array<uint64_t, 16>;

// Round keys from the first 8 key bytes (FIPS 46-3; parity bits are ignored).
// Raises "DES-Schlüssel zu kurz" when fewer than 8 bytes are given.
TDesRoundKeys DesKeySchedule(TByteView AKey);

// One 64-bit block (first byte most significant) through the DES cipher or its inverse.
uint64_t DesCryptBlock(const TDesRoundKeys& AKeys, uint64_t ABlock, TCipherDirection ADirection);

// DES-CBC with the first 8 key bytes and an 8-byte IV (after the key check, any other IV
// length raises "DES-CBC: IV muss 8 Byte lang sein"). The plaintext is padded with zero
// bytes up to a multiple of 8.
TBytes DesCbcEncrypt(TByteView AKey, TByteView AIv, TByteView APlaintext);
// Raises "DES: Länge ist kein Vielfaches von 8" before the key is looked at.
TBytes DesCbcDecrypt(TByteView AKey, TByteView AIv, TByteView ACiphertext);

} // namespace Snmp
