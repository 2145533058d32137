/*
 * Seals passwords for the settings file with AES-256-GCM through OpenSSL, under a key file kept
 * per user. ProtectString obtains or creates the key, Seal builds a blob of magic, random nonce,
 * ciphertext and tag, and EncodeBase64 turns it into one line. UnprotectString decodes the Base64,
 * reads the key without creating one, and Open checks the magic and the tag. The key lives only in
 * a local TKey that is wiped on scope exit, and every public function catches exceptions, turning
 * each failure into an empty string or false.
 */
#include "app/secure_store.h"

#include "app/user_paths.h"
#include "util/atomic_file.h"
#include "util/file_descriptor.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace App {

namespace {

// AssociatedData is authenticated but never stored, so a blob sealed with other associated data
// fails its tag check.
constexpr std::string_view Magic = "TW1";
constexpr std::string_view AssociatedData = "Tarnwell";
constexpr size_t KeySize = 32;
constexpr size_t NonceSize = 12;
constexpr size_t TagSize = 16;
// Far above any password; keeps every length inside the int that OpenSSL takes.
constexpr size_t MaxText = 1 << 20;

// The user's key, wiped when it goes out of scope.
class TKey {
public:
    TKey() = default;
    // Copying is deleted, so the key bytes exist in this one array, and the destructor wipes it.
    ~TKey() { OPENSSL_cleanse(FBytes.data(), FBytes.size()); }
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;
    uint8_t* Data() { return FBytes.data(); }
    const uint8_t* Data() const { return FBytes.data(); }

private:
    std::array<uint8_t, KeySize> FBytes{};
};

struct TCipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ACtx) const { EVP_CIPHER_CTX_free(ACtx); }
};
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree>;

struct TEncodeCtxFree {
    void operator()(EVP_ENCODE_CTX* ACtx) const { EVP_ENCODE_CTX_free(ACtx); }
};

const uint8_t* Bytes(std::string_view AText)
{
    return reinterpret_cast<const uint8_t*>(AText.data());
}

std::filesystem::path KeyFilePath()
{
    return UserDataDir() / "Tarnwell" / "key";
}

// Only a regular file of this user with exactly the key's length counts as the key.
bool ReadKey(const std::filesystem::path& APath, TKey& AKey)
{
    // O_NOFOLLOW refuses a symbolic link at the path, and fstat checks the descriptor itself, so
    // the tests apply to the very file being read.
    const Util::TFd fd(::open(APath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || info.st_size != static_cast<off_t>(KeySize))
        return false;
    // A key that group or others can access is narrowed to owner read and write before use.
    if ((info.st_mode & 077) != 0)
        ::fchmod(fd.Get(), 0600);
    size_t done = 0;
    while (done < KeySize) {
        const ssize_t got = ::read(fd.Get(), AKey.Data() + done, KeySize - done);
        // A read interrupted by a signal is retried; end of file before 32 bytes, or any other
        // error, fails.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// A fresh key is linked into place complete, so that it is never seen half written and two
// processes starting at once end up with the same key.
bool CreateKey(const std::filesystem::path& APath, TKey& AKey)
{
    CreatePrivateDirectories(APath.parent_path());
    // When RAND_bytes fails, no key file is written.
    if (RAND_bytes(AKey.Data(), static_cast<int>(KeySize)) != 1)
        return false;
    try {
        Util::WriteFileAtomically(APath, std::string_view(reinterpret_cast<const char*>(AKey.Data()), KeySize),
                            Util::TAtomicFile::TMode::CreateOnly, 0600);
        return true;
    } catch (const std::system_error& e) {
        // Only a failure because the file already exists is recovered: another process created the
        // key first, and reading it makes both processes use the same key.
        return e.code() == std::errc::file_exists && ReadKey(APath, AKey);
    }
}

bool ObtainKey(TKey& AKey, bool ACreate)
{
    const std::filesystem::path path = KeyFilePath();
    // Unsealing passes ACreate false, since a freshly made key could open nothing stored earlier.
    return ReadKey(path, AKey) || (ACreate && CreateKey(path, AKey));
}

std::vector<uint8_t> Seal(const TKey& AKey, std::string_view APlain)
{
    // GCM ciphertext is as long as the plain text, so every offset is known in advance: a 5-byte
    // password gives 3 + 12 + 5 + 16 = 36 bytes.
    std::vector<uint8_t> blob(Magic.size() + NonceSize + APlain.size() + TagSize);
    std::copy(Magic.begin(), Magic.end(), blob.begin());
    uint8_t* nonce = blob.data() + Magic.size();
    uint8_t* cipher = nonce + NonceSize;
    uint8_t* tag = cipher + APlain.size();
    const TCipherCtx ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // The cipher and nonce length are set before the key and nonce. The associated data goes in
    // with a null output before the text, and Final must run before the tag can be read. The first
    // failing step stops the chain, and an empty vector is returned.
    const bool ok = ctx != nullptr && RAND_bytes(nonce, static_cast<int>(NonceSize)) == 1
                    && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceSize), nullptr) == 1
                    && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, AKey.Data(), nonce) == 1
                    && EVP_EncryptUpdate(ctx.get(), nullptr, &length, Bytes(AssociatedData),
                                         static_cast<int>(AssociatedData.size())) == 1
                    && EVP_EncryptUpdate(ctx.get(), cipher, &length, Bytes(APlain), static_cast<int>(APlain.size())) == 1
                    && EVP_EncryptFinal_ex(ctx.get(), cipher + length, &length) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagSize), tag) == 1;
    return ok ? blob : std::vector<uint8_t>();
}

// The plain text, or empty when the blob does not open with the key.
std::string Open(const TKey& AKey, const std::vector<uint8_t>& ABlob)
{
    // The shortest valid blob is 31 bytes, with empty ciphertext; anything shorter or with another
    // prefix is rejected before any cryptography runs.
    if (ABlob.size() < Magic.size() + NonceSize + TagSize
        || !std::equal(Magic.begin(), Magic.end(), ABlob.begin()))
        return {};
    const uint8_t* nonce = ABlob.data() + Magic.size();
    const uint8_t* cipher = nonce + NonceSize;
    const size_t cipherSize = ABlob.size() - Magic.size() - NonceSize - TagSize;
    // The tag is copied out because EVP_CIPHER_CTX_ctrl takes a non-const pointer.
    std::vector<uint8_t> tag(cipher + cipherSize, cipher + cipherSize + TagSize);
    std::string plain(cipherSize, '\0');
    const TCipherCtx ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    const bool ok = ctx != nullptr
                    && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceSize), nullptr) == 1
                    && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, AKey.Data(), nonce) == 1
                    && EVP_DecryptUpdate(ctx.get(), nullptr, &length, Bytes(AssociatedData),
                                         static_cast<int>(AssociatedData.size())) == 1
                    && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<uint8_t*>(plain.data()), &length, cipher,
                                         static_cast<int>(cipherSize)) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagSize), tag.data()) == 1
                    && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<uint8_t*>(plain.data()) + length, &length) == 1;
    // DecryptFinal succeeds only when the tag matches. Until then, plain already holds the
    // decrypted bytes, so on failure they are wiped before returning.
    if (ok)
        return plain;
    OPENSSL_cleanse(plain.data(), plain.size());
    return {};
}

// Standard Base64 on one line (no line breaks at all).
std::string EncodeBase64(const std::vector<uint8_t>& ABytes)
{
    // Four characters for every three bytes, rounded up, plus one for the terminating NUL that
    // EVP_EncodeBlock writes: 36 bytes need 49 and are resized to 48.
    std::string text(4 * ((ABytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<uint8_t*>(text.data()), ABytes.data(),
                                       static_cast<int>(ABytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// Empty for text that is not Base64.
std::vector<uint8_t> DecodeBase64(std::string_view AText)
{
    const std::unique_ptr<EVP_ENCODE_CTX, TEncodeCtxFree> ctx(EVP_ENCODE_CTX_new());
    if (ctx == nullptr)
        return {};
    // Three bytes for every four characters plus three spare: 48 characters give room for 39.
    // EVP_DecodeUpdate returns a negative value on invalid characters.
    std::vector<uint8_t> bytes(AText.size() / 4 * 3 + 3);
    int length = 0;
    int tail = 0;
    EVP_DecodeInit(ctx.get());
    if (EVP_DecodeUpdate(ctx.get(), bytes.data(), &length, Bytes(AText), static_cast<int>(AText.size())) < 0
        || EVP_DecodeFinal(ctx.get(), bytes.data() + length, &tail) != 1)
        return {};
    bytes.resize(static_cast<size_t>(length + tail));
    return bytes;
}

} // namespace

std::string ProtectString(std::string_view APlain)
{
    // An empty password is stored as empty text, so it reads back empty without any key file.
    if (APlain.empty() || APlain.size() > MaxText)
        return {};
    try {
        TKey key;
        if (!ObtainKey(key, true))
            return {};
        const std::vector<uint8_t> blob = Seal(key, APlain);
        // A failed seal gives an empty blob, and so an empty stored value.
        return blob.empty() ? std::string() : EncodeBase64(blob);
    } catch (...) {
        return {};
    }
}

std::string UnprotectString(std::string_view AStored)
{
    if (AStored.empty() || AStored.size() > MaxText)
        return {};
    try {
        const std::vector<uint8_t> blob = DecodeBase64(AStored);
        TKey key;
        // Decoding comes first, so text that is not Base64 fails before the key file is touched.
        if (blob.empty() || !ObtainKey(key, false))
            return {};
        return Open(key, blob);
    } catch (...) {
        return {};
    }
}

bool ProtectionAvailable()
{
    try {
        TKey key;
        // The check passes true, so asking whether protection is available can create the key
        // file.
        return ObtainKey(key, true);
    } catch (...) {
        return false;
    }
}

} // namespace App
