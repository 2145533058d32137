/*
 * Checks HTTP basic authentication. ReadBasicAuthorization splits the header into user and
 * password, and Check compares the password with the user's crypt hash. A pair that passes has its
 * salted SHA-256 added to a set, so Remembered can accept the pair later without crypt. The salt
 * is drawn per TBasicAuth instance, and the set is shared under FLock.
 */
#include "exporter/basic_auth.h"

#include "util/text_util.h"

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

// The value of one base64 character, or -1.
int Base64Value(char AChar)
{
    if (AChar >= 'A' && AChar <= 'Z')
        return AChar - 'A';
    if (AChar >= 'a' && AChar <= 'z')
        return AChar - 'a' + 26;
    if (AChar >= '0' && AChar <= '9')
        return AChar - '0' + 52;
    return AChar == '+' ? 62 : AChar == '/' ? 63 : -1;
}

// Base64 with its padding; nothing when broken.
std::optional<std::string> Base64Decode(std::string_view AText)
{
    // Unpadded or truncated text is refused here; "YWI", with 3 characters, fails.
    if (AText.size() % 4 != 0)
        return std::nullopt;
    // At most two '=' are stripped, so any '=' left inside then fails as a non-base64 character.
    const size_t padding = AText.ends_with("==") ? 2 : AText.ends_with('=') ? 1 : 0;
    AText.remove_suffix(padding);
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : AText) {
        const int value = Base64Value(c);
        if (value < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        // Every 8 collected bits make a byte: "YWI=" gives 18 bits, which are the two bytes "ab"
        // and 2 leftover bits that must be zero.
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    // Bits left over by the padding must be zero, or two texts would decode alike.
    if ((bits & ((1U << count) - 1)) != 0)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<std::pair<std::string, std::string>> ReadBasicAuthorization(std::string_view AHeader)
{
    const size_t blank = AHeader.find(' ');
    // The scheme name compares without letter case, and any blanks after it are skipped.
    if (blank == std::string_view::npos || !Util::SameTextAscii(AHeader.substr(0, blank), "Basic"))
        return std::nullopt;
    std::string_view encoded = AHeader.substr(blank + 1);
    while (encoded.starts_with(' '))
        encoded.remove_prefix(1);
    const std::optional<std::string> pair = Base64Decode(encoded);
    const size_t colon = pair ? pair->find(':') : std::string::npos;
    // This branch is also taken when decoding failed, since colon is then npos; the first ':'
    // splits the pair, so a password may itself hold ':'.
    if (colon == std::string::npos)
        return std::nullopt;
    return std::make_pair(pair->substr(0, colon), pair->substr(colon + 1));
}

TBasicAuth::TBasicAuth(std::map<std::string, std::string> AUsers) : FUsers(std::move(AUsers))
{
    // Construction fails when the random source cannot supply the salt.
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
    // An unknown user is checked against the first user's hash, so crypt runs either way; the
    // outcome is then discarded by the user == FUsers.end() test.
    const std::string& hash = user != FUsers.end() ? user->second : FUsers.begin()->second;
    const auto work = std::make_unique<crypt_data>();
    const char* computed = crypt_rn(APassword.c_str(), hash.c_str(), work.get(), sizeof(crypt_data));
    const bool same = computed != nullptr && std::char_traits<char>::length(computed) == hash.size() &&
                      CRYPTO_memcmp(computed, hash.data(), hash.size()) == 0;
    // The crypt work area is wiped after use.
    OPENSSL_cleanse(work.get(), sizeof(crypt_data));
    if (!same || user == FUsers.end())
        return false;
    const TDigest digest = Digest(AUser, APassword);
    const std::lock_guard guard(FLock);
    // Once 64 digests are held, the whole set is cleared rather than one dropped, so every
    // remembered pair needs a full Check again.
    if (FPassed.size() >= kMaxRemembered)
        FPassed.clear();
    FPassed.insert(digest);
    return true;
}

} // namespace Exporter
