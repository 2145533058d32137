#pragma once

#include "snmp/bytes.h"
#include "snmp/protocols.h"

#include <openssl/types.h>

#include <cstddef>
#include <memory>

namespace Snmp {

// Incremental digest with the hash of an authentication protocol, for input that is not
// at hand as one array (expanded passwords, HMAC pads, key || engine ID || key).
class THasher {
public:
    // Raises "Kein Hash-Algorithmus gewählt" for authNone.
    explicit THasher(TSnmpAuthProtocol AProtocol);

    void Update(TByteView AData);
    // The digest of everything passed to Update; call once.
    TBytes Final();

private:
    struct TContextFree {
        void operator()(EVP_MD_CTX* AContext) const;
    };
    std::unique_ptr<EVP_MD_CTX, TContextFree> FContext;
    size_t FDigestLength;
};

// Digest of the whole array with the hash of the protocol.
TBytes HashBytes(TSnmpAuthProtocol AProtocol, TByteView AData);

} // namespace Snmp
