// Our ciphers against OpenSSL's on random keys, IVs and lengths around the block boundaries.
#include "snmp/crypto/aes.h"
#include "snmp/crypto/des.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <random>

using namespace Snmp;
using TestSupport::ToHex;

namespace {

// Keeps the low 8 bits of each 32-bit mt19937 output. Because the seed is fixed, every run draws
// the same bytes and a failure can be reproduced.
TBytes RandomBytes(std::mt19937& AGenerator, size_t ACount)
{
    TBytes bytes(ACount);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(AGenerator());
    return bytes;
}

// Runs one whole encryption or decryption through EVP with padding turned off, so the output is as
// long as the input, as it is for the library's own functions. Any failing EVP step throws, which
// ends the test with an error.
TBytes OpenSslCipher(EVP_CIPHER* ACipher, const TBytes& AKey, const TBytes& AIv, const TBytes& AInput, bool AEncrypt)
{
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                 EVP_CIPHER_CTX_free);
    // The 16 spare bytes give EVP_CipherFinal_ex room behind the update output; with padding off
    // it normally writes nothing there.
    TBytes output(AInput.size() + 16);
    int length = 0;
    int tail = 0;
    if (EVP_CipherInit_ex2(context.get(), ACipher, AKey.data(), AIv.data(), AEncrypt ? 1 : 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), output.data(), &length, AInput.data(), static_cast<int>(AInput.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), output.data() + length, &tail) != 1)
        throw std::runtime_error("OpenSSL cipher failed");
    // Trims the buffer to what the update and final calls actually wrote.
    output.resize(static_cast<size_t>(length + tail));
    return output;
}

using TCipherPtr = std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)>;

} // namespace

TEST(AgainstOpenSsl, AesCfb128)
{
    std::mt19937 generator(20240611);
    for (const auto& [keyLength, name] : {std::pair<size_t, const char*>{16, "AES-128-CFB"},
                                          {24, "AES-192-CFB"}, {32, "AES-256-CFB"}}) {
        // Holds the fetched cipher and frees it through EVP_CIPHER_free; it is null when the name
        // cannot be fetched.
        const TCipherPtr cipher(EVP_CIPHER_fetch(nullptr, name, nullptr), EVP_CIPHER_free);
        ASSERT_NE(cipher, nullptr) << name;
        // Lengths cover one byte, a block minus one, exactly one block, a block plus one, two
        // blocks either side, and larger inputs, so CFB's partial last segment is exercised. Key,
        // IV and plaintext are drawn in that order from the one generator.
        for (const size_t length : {1, 15, 16, 17, 31, 32, 33, 100, 1500}) {
            const TBytes key = RandomBytes(generator, keyLength);
            const TBytes iv = RandomBytes(generator, 16);
            const TBytes plain = RandomBytes(generator, length);
            const TBytes expected = OpenSslCipher(cipher.get(), key, iv, plain, true);
            EXPECT_EQ(ToHex(AesCfbEncrypt(key, iv, plain)), ToHex(expected)) << name << ", " << length;
            // Decrypting OpenSSL's ciphertext must give back the original plaintext.
            EXPECT_EQ(ToHex(AesCfbDecrypt(key, iv, expected)), ToHex(plain)) << name << ", " << length;
        }
    }
}

TEST(AgainstOpenSsl, DesCbc)
{
    // OpenSSL 3 keeps single DES in its legacy provider.
    const std::unique_ptr<OSSL_PROVIDER, decltype(&OSSL_PROVIDER_unload)> legacy(
        OSSL_PROVIDER_try_load(nullptr, "legacy", 1), OSSL_PROVIDER_unload);
    // The last argument of OSSL_PROVIDER_try_load (1) keeps the default provider usable once
    // legacy is loaded; if legacy cannot load, the test is skipped rather than failed.
    if (!legacy)
        GTEST_SKIP() << "OpenSSL's legacy provider (single DES) is not available";
    const TCipherPtr cipher(EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr), EVP_CIPHER_free);
    ASSERT_NE(cipher, nullptr);

    std::mt19937 generator(19770115);
    // All lengths are multiples of 8 because padding is off and CBC needs whole blocks; 1496 is
    // 187 blocks.
    for (const size_t length : {8, 16, 40, 1496}) {
        const TBytes key = RandomBytes(generator, 8);
        const TBytes iv = RandomBytes(generator, 8);
        const TBytes plain = RandomBytes(generator, length);
        const TBytes expected = OpenSslCipher(cipher.get(), key, iv, plain, true);
        EXPECT_EQ(ToHex(DesCbcEncrypt(key, iv, plain)), ToHex(expected)) << length;
        EXPECT_EQ(ToHex(DesCbcDecrypt(key, iv, expected)), ToHex(plain)) << length;
    }
}
