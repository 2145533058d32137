#include "exporter/basic_auth.h"

#include <crypt.h>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace Exporter {

namespace {

// Only pairs that passed are kept: a handful of scrapers, unless the users change their
// passwords often; then the memory starts afresh.
constexpr size_t kMaxRemembered = 64;

} // namespace

TBasicAuth::TBasicAuth(std::map<std::string, std::string> AUsers) : FUsers(std::move(AUsers))
{
    if (RAND_bytes(FSalt.data(), static_cast<int>(FSalt.size())) != 1)
        throw std::runtime_error("Kein Zufall für die Anmeldeprüfung verfügbar");
}

TBasicAuth::TDigest TBasicAuth::Digest(const std::string& AUser, const std::string& APassword) const
{
    // The user name cannot hold a ':' in basic authentication, so the pair is unambiguous.
    const std::string pair = AUser + ":" + APassword;
    TDigest digest{};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), FSalt.data(), FSalt.size()) != 1 ||
        EVP_DigestUpdate(context.get(), pair.data(), pair.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1)
        throw std::runtime_error("SHA-256 nicht verfügbar");
    return digest;
}

bool TBasicAuth::Remembered(const std::string& AUser, const std::string& APassword) const
{
    const TDigest digest = Digest(AUser, APassword);
    const std::lock_guard guard(FLock);
    return FPassed.contains(digest);
}

bool TBasicAuth::Check(const std::string& AUser, const std::string& APassword)
{
    if (FUsers.empty())
        return false;
    const auto user = FUsers.find(AUser);
    const std::string& hash = user != FUsers.end() ? user->second : FUsers.begin()->second;
    const auto work = std::make_unique<crypt_data>();
    const char* computed = crypt_rn(APassword.c_str(), hash.c_str(), work.get(), sizeof(crypt_data));
    const bool same = computed != nullptr && std::char_traits<char>::length(computed) == hash.size() &&
                      CRYPTO_memcmp(computed, hash.data(), hash.size()) == 0;
    OPENSSL_cleanse(work.get(), sizeof(crypt_data));
    if (!same || user == FUsers.end())
        return false;
    const TDigest digest = Digest(AUser, APassword);
    const std::lock_guard guard(FLock);
    if (FPassed.size() >= kMaxRemembered)
        FPassed.clear();
    FPassed.insert(digest);
    return true;
}

} // namespace Exporter
