#pragma once

#include "snmp/bytes.h"

#include <array>
#include <cstdint>
#include <span>

namespace Snmp {

// Expanded AES key: Nr rounds and 4 * (Nr + 1) round-key words.
struct TAesKey {
    int Rounds = 0;
    std::array<uint32_t, 60> Words{};
};

using TAesBlock = std::array<uint8_t, 16>;

// Key schedule of FIPS 197 for a 16, 24 or 32 byte key; raises "Ungültige AES-Schlüssellänge"
// for any other length.
TAesKey AesExpandKey(TByteView AKey);

// The AES forward cipher of one block under a key from AesExpandKey.
TAesBlock AesEncryptBlock(const TAesKey& AKey, std::span<const uint8_t, 16> ABlock);

// AES in CFB mode with 128-bit segments; the output is as long as the input.
// Raise "AES-CFB: IV muss 16 Byte lang sein" (checked before the key) and the key length error.
TBytes AesCfbEncrypt(TByteView AKey, TByteView AIv, TByteView APlaintext);
TBytes AesCfbDecrypt(TByteView AKey, TByteView AIv, TByteView ACiphertext);

} // namespace Snmp
