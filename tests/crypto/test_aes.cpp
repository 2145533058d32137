/*
 * Checks the AES primitives against published vectors: single-block encryption for all three key
 * sizes, chosen words of the expanded key, and CFB encryption and decryption. The parameterised
 * suites take named cases, so failure messages and generated test names show the key size. The CFB
 * tests also require output length to equal input length with no padding, down to empty input.
 */
#include "snmp/crypto/aes.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <string>

using namespace Snmp;
using TestSupport::Hex;
using TestSupport::ToHex;

namespace {

// Copies the first block.size() bytes of the input; the caller must pass at least that many.
TAesBlock ToBlock(const TBytes& ABytes)
{
    TAesBlock block{};
    std::copy_n(ABytes.begin(), block.size(), block.begin());
    return block;
}

} // namespace

struct TAesBlockCase {
    const char* Name;
    const char* Key;
    // The round count the expanded key must report: 10, 12 or 14 for 16-, 24- or 32-byte keys.
    int Rounds;
    const char* Cipher;
};

// Parameters show by name in failure messages.
inline void PrintTo(const TAesBlockCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class AesBlockVectors : public testing::TestWithParam<TAesBlockCase> {};

TEST_P(AesBlockVectors, ForwardCipher)
{
    const TAesBlockCase& c = GetParam();
    const TAesKey key = AesExpandKey(Hex(c.Key));
    EXPECT_EQ(key.Rounds, c.Rounds);
    // All three cases encrypt the same plaintext block, so only the key and the round count vary.
    EXPECT_EQ(ToHex(AesEncryptBlock(key, ToBlock(Hex("00112233445566778899aabbccddeeff")))), ToHex(Hex(c.Cipher)));
}

// FIPS 197 appendix C.1, C.2, C.3.
INSTANTIATE_TEST_SUITE_P(Fips197, AesBlockVectors, testing::Values(
    TAesBlockCase{"Aes128", "000102030405060708090a0b0c0d0e0f", 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
    TAesBlockCase{"Aes192", "000102030405060708090a0b0c0d0e0f1011121314151617", 12,
                  "dda97ca4864cdfe06eaf70a0ec0d7191"},
    TAesBlockCase{"Aes256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 14,
                  "8ea2b7ca516745bfeafc49904b496089"}),
    [](const testing::TestParamInfo<TAesBlockCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(AesExpandKey, Fips197AppendixA)
{
    // Word indices 4, 6 and 8 are the first words computed beyond a 128-, 192- and 256-bit key.
    // Indices 43, 51 and 59 are the last words, 4 times rounds plus 1, minus 1; for 10 rounds that
    // is 4 × 11 − 1 = 43.
    struct Case { const char* Key; size_t Index; uint32_t Word; };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", 4, 0xa0fafe17},
        {"2b7e151628aed2a6abf7158809cf4f3c", 43, 0xb6630ca6},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 6, 0xfe0c91f7},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 51, 0x01002202},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 8, 0x9ba35411},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 59, 0x706c631e},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AesExpandKey(Hex(c.Key)).Words[c.Index], c.Word) << c.Key << " w[" << c.Index << "]";
}

struct TCfbCase {
    const char* Name;
    const char* Key;
    const char* Cipher;
};

// Parameters show by name in failure messages.
inline void PrintTo(const TCfbCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class AesCfbVectors : public testing::TestWithParam<TCfbCase> {
protected:
    // Four 16-byte plaintext blocks, 64 bytes, shared by all CFB key sizes together with one IV.
    const TBytes Iv = Hex("000102030405060708090a0b0c0d0e0f");
    const TBytes Plain = Hex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
                             "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
};

TEST_P(AesCfbVectors, EncryptAndDecrypt)
{
    const TBytes key = Hex(GetParam().Key);
    const TBytes cipher = Hex(GetParam().Cipher);
    EXPECT_EQ(ToHex(AesCfbEncrypt(key, Iv, Plain)), ToHex(cipher));
    EXPECT_EQ(ToHex(AesCfbDecrypt(key, Iv, cipher)), ToHex(Plain));
}

TEST_P(AesCfbVectors, SeventeenBytesStayAPrefixWithoutPadding)
{
    const TBytes key = Hex(GetParam().Key);
    // Seventeen bytes is one full block plus one byte; CFB must return exactly 17 bytes, equal to
    // the first 17 of the full ciphertext, since each keystream block depends only on earlier
    // ciphertext.
    const TByteView plain = TByteView(Plain).first(17);
    const TBytes cipher = AesCfbEncrypt(key, Iv, plain);
    ASSERT_EQ(cipher.size(), 17u);
    EXPECT_EQ(ToHex(cipher), ToHex(TByteView(Hex(GetParam().Cipher)).first(17)));
    EXPECT_EQ(ToHex(AesCfbDecrypt(key, Iv, cipher)), ToHex(plain));
}

// NIST SP 800-38A F.3.13 to F.3.18 (CFB128).
INSTANTIATE_TEST_SUITE_P(Sp800_38a, AesCfbVectors, testing::Values(
    TCfbCase{"Aes128", "2b7e151628aed2a6abf7158809cf4f3c",
             "3b3fd92eb72dad20333449f8e83cfb4a c8a64537a0b3a93fcde3cdad9f1ce58b"
             "26751f67a3cbb140b1808cf187a4f4df c04b05357c5d1c0eeac4c66f9ff7f2e6"},
    TCfbCase{"Aes192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
             "cdc80d6fddf18cab34c25909c99a4174 67ce7f7f81173621961a2b70171d3d7a"
             "2e1e8a1dd59b88b1c8e60fed1efac4c9 c05f9f9ca9834fa042ae8fba584b09ff"},
    TCfbCase{"Aes256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
             "dc7e84bfda79164b7ecd8486985d3860 39ffed143b28b1c832113c6331e5407b"
             "df10132415e54b92a13ed0a8267ae2f9 75a385741ab9cef82031623d55b1e471"}),
    [](const testing::TestParamInfo<TCfbCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(AesCfb, EmptyInputGivesEmptyOutput)
{
    // Key and IV are valid 16-byte values, so only the empty input is under test.
    const TBytes key(16, 1);
    const TBytes iv(16, 2);
    EXPECT_TRUE(AesCfbEncrypt(key, iv, {}).empty());
    EXPECT_TRUE(AesCfbDecrypt(key, iv, {}).empty());
}
