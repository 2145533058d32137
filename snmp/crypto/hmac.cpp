/*
 * Computes HMAC as two THasher passes: the inner pass over the key XOR 0x36 followed by the
 * message, the outer pass over the key XOR 0x5C followed by the inner digest.
 */
#include "snmp/crypto/hmac.h"

#include "snmp/crypto/hash.h"
#include "snmp/crypto/protocol_facts.h"
#include "snmp/crypto/wipe.h"

#include <algorithm>
#include <array>
#include <span>

namespace Snmp {

TBytes HmacBytes(TSnmpAuthProtocol AProtocol, TByteView AMessage, TByteView AKey)
{
    THasher inner(AProtocol);
    THasher outer(AProtocol);
    const size_t blockSize = HashBlockSize(AProtocol);

    // The array is zero-initialised, so a key shorter than the block is padded with zeros.
    std::array<uint8_t, MaxHashBlockSize> key{};
    TWipeOnExit wipeKey(key);
    // A key longer than the block is replaced by its digest first.
    if (AKey.size() > blockSize) {
        TBytes hashedKey = HashBytes(AProtocol, AKey);
        TWipeOnExit wipeHashedKey(hashedKey);
        std::ranges::copy(hashedKey, key.begin());
    } else {
        std::ranges::copy(AKey, key.begin());
    }

    std::array<uint8_t, MaxHashBlockSize> pad{};
    TWipeOnExit wipePad(pad);
    const auto padded = std::span(pad).first(blockSize);
    for (size_t i = 0; i < blockSize; ++i)
        pad[i] = key[i] ^ 0x36;
    inner.Update(padded);
    inner.Update(AMessage);
    const TBytes innerDigest = inner.Final();

    for (size_t i = 0; i < blockSize; ++i)
        pad[i] = key[i] ^ 0x5C;
    outer.Update(padded);
    outer.Update(innerDigest);
    return outer.Final();
}

} // namespace Snmp
