/*
 * Computes digests through OpenSSL's EVP interface for the SNMP authentication protocols.
 * FetchedDigest resolves each protocol's algorithm once and keeps a null entry for authNone or
 * when the provider's digest size differs from the expected length. THasher owns one digest
 * context, which the constructor initialises, Update feeds and Final closes. HashBytes is that
 * sequence applied to a single array.
 */
#include "snmp/crypto/hash.h"

#include "snmp/crypto/protocol_facts.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace Snmp {

namespace {

[[noreturn]] void ThrowHashFailure()
{
    throw std::runtime_error("Hash-Berechnung fehlgeschlagen");
}

// Fetched once and kept for the life of the process: an implicit fetch at every
// initialisation would cost more than hashing a short message.
const EVP_MD* FetchedDigest(TSnmpAuthProtocol AProtocol)
{
    // As a function-local static, the lambda runs once on first use, and the fetched digests are
    // never freed.
    static const std::array<EVP_MD*, AuthProtocolFacts.size()> digests = [] {
        std::array<EVP_MD*, AuthProtocolFacts.size()> fetched{};
        for (size_t i = 0; i < fetched.size(); ++i) {
            const TAuthProtocolFacts& facts = AuthProtocolFacts[i];
            if (facts.DigestName == nullptr)
                continue;
            EVP_MD* digest = EVP_MD_fetch(nullptr, facts.DigestName, nullptr);
            // Final writes DigestLength bytes, so a provider that disagrees is not used.
            if (digest != nullptr && EVP_MD_get_size(digest) != facts.DigestLength) {
                EVP_MD_free(digest);
                digest = nullptr;
            }
            fetched[i] = digest;
        }
        return fetched;
    }();
    // Out-of-range values map to row 0, whose entry is null.
    return digests[AuthProtocolIndex(AProtocol)];
}

} // namespace

void THasher::TContextFree::operator()(EVP_MD_CTX* AContext) const
{
    EVP_MD_CTX_free(AContext);
}

THasher::THasher(TSnmpAuthProtocol AProtocol)
    : FDigestLength(AuthFacts(AProtocol).DigestLength)
{
    // authNone, or an out-of-range value, has no digest name and is refused before any context is
    // made.
    if (AuthFacts(AProtocol).DigestName == nullptr)
        throw std::runtime_error("Kein Hash-Algorithmus gewählt");
    const EVP_MD* digest = FetchedDigest(AProtocol);
    FContext.reset(EVP_MD_CTX_new());
    if (digest == nullptr || !FContext || EVP_DigestInit_ex2(FContext.get(), digest, nullptr) != 1)
        ThrowHashFailure();
}

void THasher::Update(TByteView AData)
{
    if (EVP_DigestUpdate(FContext.get(), AData.data(), AData.size()) != 1)
        ThrowHashFailure();
}

TBytes THasher::Final()
{
    TBytes digest(FDigestLength);
    unsigned int length = 0;
    // The reported length must match the buffer sized from DigestLength.
    if (EVP_DigestFinal_ex(FContext.get(), digest.data(), &length) != 1 || length != FDigestLength)
        ThrowHashFailure();
    return digest;
}

TBytes HashBytes(TSnmpAuthProtocol AProtocol, TByteView AData)
{
    THasher hasher(AProtocol);
    hasher.Update(AData);
    return hasher.Final();
}

} // namespace Snmp
