#include "snmp/crypto/usm_keys.h"

#include "snmp/crypto/hash.h"
#include "snmp/crypto/protocol_facts.h"
#include "snmp/crypto/wipe.h"

#include <algorithm>
#include <stdexcept>

namespace Snmp {

namespace {

constexpr size_t ExpandedPasswordLength = 0x100000;
// The password is hashed from a buffer of whole repetitions of about this size instead of
// a full megabyte: same digest, a fraction of the memory traffic.
constexpr size_t ChunkTarget = 16384;

TBytes LocalizedPasswordKey(TSnmpAuthProtocol AProtocol, TByteView APassword, TByteView AEngineId)
{
    TBytes ku = PasswordToKey(AProtocol, APassword);
    TWipeOnExit wipeKu(ku);
    return LocalizeKey(AProtocol, ku, AEngineId);
}

} // namespace

TBytes PasswordToKey(TSnmpAuthProtocol AProtocol, TByteView APassword)
{
    if (APassword.empty())
        throw std::runtime_error("Leeres SNMPv3-Passwort");
    THasher hasher(AProtocol);

    // Every chunk starts at a multiple of the password length, so feeding it again and again
    // continues the repetition without a seam.
    const size_t length = APassword.size();
    const size_t chunkLength = std::min(ExpandedPasswordLength, std::max(length, ChunkTarget / length * length));
    TBytes chunk(chunkLength);
    TWipeOnExit wipeChunk(chunk);
    for (size_t pos = 0; pos < chunkLength; pos += length)
        std::copy_n(APassword.begin(), std::min(length, chunkLength - pos), chunk.begin() + static_cast<ptrdiff_t>(pos));

    for (size_t done = 0; done < ExpandedPasswordLength;) {
        const size_t count = std::min(chunkLength, ExpandedPasswordLength - done);
        hasher.Update(TByteView(chunk).first(count));
        done += count;
    }
    return hasher.Final();
}

TBytes LocalizeKey(TSnmpAuthProtocol AProtocol, TByteView AKu, TByteView AEngineId)
{
    THasher hasher(AProtocol);
    hasher.Update(AKu);
    hasher.Update(AEngineId);
    hasher.Update(AKu);
    return hasher.Final();
}

TBytes DerivePrivKey(TSnmpAuthProtocol AAuthProtocol, TSnmpPrivProtocol APrivProtocol,
                     TByteView APassword, TByteView AEngineId)
{
    const TPrivProtocolFacts& facts = PrivFacts(APrivProtocol);
    const size_t keyLength = facts.KeyLength;

    // Reserved up front so that appending never moves the key and leaves a copy behind.
    TBytes key;
    key.reserve(keyLength + MaxDigestLength);
    try {
        TBytes last = LocalizedPasswordKey(AAuthProtocol, APassword, AEngineId);
        TWipeOnExit wipeLast(last);
        key.assign(last.begin(), last.end());
        while (key.size() < keyLength) {
            TBytes block = facts.Extension == TKeyExtension::keRelocalize
                               ? LocalizedPasswordKey(AAuthProtocol, last, AEngineId)
                               : HashBytes(AAuthProtocol, key);
            TWipeOnExit wipeBlock(block);
            key.insert(key.end(), block.begin(), block.end());
            // Same length as before, so the assignment overwrites in place.
            last = block;
        }
    } catch (...) {
        Wipe(key);
        throw;
    }
    OPENSSL_cleanse(key.data() + keyLength, key.size() - keyLength);
    key.resize(keyLength);
    return key;
}

} // namespace Snmp
