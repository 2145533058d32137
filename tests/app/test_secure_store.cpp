/*
 * Tests ProtectString, UnprotectString and ProtectionAvailable. A string is sealed into one line
 * of Base64 holding a 3-byte magic, a 12-byte nonce, a ciphertext as long as the input and a
 * 16-byte tag, under a 32-byte key file created on first use with user-only permissions. The empty
 * string, any changed byte, another or missing key, a key owned by another account and text that
 * is no sealed value all unprotect to "". When no key can be made or used, protection is
 * unavailable and protecting gives "".
 */
#include "app/secure_store.h"
#include "tests/support/scoped_env.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace App;
using TestSupport::ReadTextFile;
using TestSupport::TTempDir;
using TestSupport::WriteTextFile;

namespace {

// Every test gets its own data folder, never the real one.
class SecureStore : public ::testing::Test {
protected:
    // The key lives in the app folder under the temporary XDG_DATA_HOME.
    std::string KeyFile() const { return FDir.File("data/Tarnwell/key"); }

    TTempDir FDir;
    TScopedEnv FData{"XDG_DATA_HOME", FDir.File("data")};
};

std::vector<uint8_t> FromBase64(const std::string& AText)
{
    std::vector<uint8_t> bytes(AText.size());
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const uint8_t*>(AText.data()),
                                       static_cast<int>(AText.size()));
    // EVP_DecodeBlock counts padding as zero bytes, so the '=' signs in the last two characters
    // are subtracted. Four characters ending in one '=' decode to 3 counted bytes, of which 2 are
    // data. The text needs at least two characters.
    bytes.resize(static_cast<size_t>(length) - static_cast<size_t>(std::count(AText.end() - 2, AText.end(), '=')));
    return bytes;
}

std::string ToBase64(const std::vector<uint8_t>& ABytes)
{
    // 4 characters per started 3 bytes, plus 1 for the NUL that EVP_EncodeBlock appends. For 29
    // bytes that is 40 + 1, and the resize to the returned 40 drops the NUL.
    std::string text(4 * ((ABytes.size() + 2) / 3) + 1, '\0');
    text.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<uint8_t*>(text.data()), ABytes.data(),
                                                    static_cast<int>(ABytes.size()))));
    return text;
}

} // namespace

TEST_F(SecureStore, EmptyStaysEmptyWithoutMakingAKey)
{
    EXPECT_EQ(ProtectString(""), "");
    EXPECT_EQ(UnprotectString(""), "");
    // Protecting or unprotecting "" must not create the key file.
    EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

TEST_F(SecureStore, RoundTripOfUmlautsAndLongPasswordsOnOneLine)
{
    const std::string passwords[] = {"a", "Pässwört-ÄÖÜß€ 😀", std::string(300, 'k'), "mit\nZeilenumbruch"};
    for (const std::string& password : passwords) {
        const std::string stored = ProtectString(password);
        ASSERT_FALSE(stored.empty());
        // Even the input with a line break seals to text without CR or LF, so it fits on one ini
        // line.
        EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(stored.substr(0, 4), "VFcx") << "Base64 of the magic TW1";
        // magic, nonce, ciphertext as long as the UTF-8 password, tag
        EXPECT_EQ(FromBase64(stored).size(), 3 + 12 + password.size() + 16);
        EXPECT_EQ(UnprotectString(stored), password);
    }
}

TEST_F(SecureStore, EachProtectionDiffersAndAllReadBack)
{
    const std::string first = ProtectString("geheim");
    const std::string second = ProtectString("geheim");
    // Each call uses a fresh nonce, so sealing the same text twice gives different results.
    EXPECT_NE(first, second);
    EXPECT_EQ(UnprotectString(first), "geheim");
    EXPECT_EQ(UnprotectString(second), "geheim");
}

TEST_F(SecureStore, KeyIsMadeOnFirstUseForTheUserOnly)
{
    EXPECT_TRUE(ProtectionAvailable());
    // Asking whether protection is available is enough to create the folder with mode 0700 and the
    // key with 0600.
    EXPECT_EQ(TestSupport::FileMode(FDir.File("data/Tarnwell")), 0700u);
    EXPECT_EQ(TestSupport::FileMode(KeyFile()), 0600u);
    const std::string key = ReadTextFile(KeyFile());
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir.File("data/Tarnwell")),
                            std::filesystem::directory_iterator()), 1);
    // Later uses keep that key; a key that others could read is closed again.
    ::chmod(KeyFile().c_str(), 0644);
    EXPECT_EQ(UnprotectString(ProtectString("x")), "x");
    EXPECT_EQ(ReadTextFile(KeyFile()), key);
    EXPECT_EQ(TestSupport::FileMode(KeyFile()), 0600u);
}

TEST_F(SecureStore, AnyChangedByteReadsAsEmpty)
{
    const std::string stored = ProtectString("geheim");
    const std::vector<uint8_t> blob = FromBase64(stored);
    // magic, nonce, ciphertext, tag
    for (const size_t at : {size_t{0}, size_t{2}, size_t{3}, size_t{14}, size_t{15}, size_t{20}, blob.size() - 16, blob.size() - 1}) {
        std::vector<uint8_t> changed = blob;
        changed[at] ^= 0x01;
        EXPECT_EQ(UnprotectString(ToBase64(changed)), "") << "byte " << at;
    }
    std::vector<uint8_t> shorter(blob.begin(), blob.end() - 1);
    EXPECT_EQ(UnprotectString(ToBase64(shorter)), "");
    // Cutting four Base64 characters removes the last three bytes.
    EXPECT_EQ(UnprotectString(stored.substr(0, stored.size() - 4)), "");
    EXPECT_EQ(UnprotectString(stored), "geheim");
}

TEST_F(SecureStore, ForeignOrMissingKeyReadsAsEmpty)
{
    const std::string stored = ProtectString("geheim");
    // Another machine or user: another key.
    WriteTextFile(KeyFile(), std::string(32, 'K'));
    EXPECT_EQ(UnprotectString(stored), "");
    // A key file of the wrong length is no key.
    WriteTextFile(KeyFile(), std::string(31, 'K'));
    EXPECT_EQ(UnprotectString(stored), "");
    // A key file of 31 bytes is neither used nor replaced, so protecting fails as well.
    EXPECT_FALSE(ProtectionAvailable());
    EXPECT_EQ(ProtectString("geheim"), "");
    // No key at all; reading does not make one.
    std::filesystem::remove(KeyFile());
    EXPECT_EQ(UnprotectString(stored), "");
    EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

TEST_F(SecureStore, KeyOfAnotherAccountIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the key file to another account";
    const std::string stored = ProtectString("geheim");
    ASSERT_EQ(::chown(KeyFile().c_str(), 65534, 65534), 0);
    EXPECT_EQ(UnprotectString(stored), "");
    EXPECT_FALSE(ProtectionAvailable());
}

TEST_F(SecureStore, TextThatIsNotAProtectedValueReadsAsEmpty)
{
    ASSERT_TRUE(ProtectionAvailable());
    // The inputs are not Base64, the magic alone, the magic followed by zero bytes, padding only,
    // and a plain word.
    for (const char* text : {"kein Base64!", "@@@@", "QUJD", "VFcx", "VFcxAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "=", "geheim"})
        EXPECT_EQ(UnprotectString(text), "") << text;
}

TEST_F(SecureStore, NoKeyCanBeMadeWhereTheDataFolderIsAFile)
{
    // With a file where the data folder should be, the key cannot be created.
    WriteTextFile(FDir.File("data"), "x");
    EXPECT_FALSE(ProtectionAvailable());
    EXPECT_EQ(ProtectString("geheim"), "");
}
