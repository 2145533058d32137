#include "snmp/crypto/des.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <string>

using namespace Snmp;
using TestSupport::Hex;
using TestSupport::Text;
using TestSupport::ToHex;

namespace {

uint64_t Block(const char* AHex)
{
    return std::stoull(AHex, nullptr, 16);
}

} // namespace

struct TDesBlockCase {
    const char* Name;
    const char* Key;
    const char* Plain;
    const char* Cipher;
};

// Parameters show by name in failure messages.
inline void PrintTo(const TDesBlockCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class DesBlockVectors : public testing::TestWithParam<TDesBlockCase> {};

TEST_P(DesBlockVectors, EncipherAndDecipher)
{
    const TDesBlockCase& c = GetParam();
    const TDesRoundKeys keys = DesKeySchedule(Hex(c.Key));
    EXPECT_EQ(DesCryptBlock(keys, Block(c.Plain), TCipherDirection::cdEncrypt), Block(c.Cipher));
    EXPECT_EQ(DesCryptBlock(keys, Block(c.Cipher), TCipherDirection::cdDecrypt), Block(c.Plain));
}

// FIPS 81 appendix B ("Now is the time for all " in ECB), the textbook worked example, and
// entries of the NBS validation set (SP 500-20: variable plaintext, variable key,
// permutation and substitution tables).
INSTANTIATE_TEST_SUITE_P(Published, DesBlockVectors, testing::Values(
    TDesBlockCase{"Fips81Block1", "0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
    TDesBlockCase{"Fips81Block2", "0123456789abcdef", "68652074696d6520", "6a271787ab8883f9"},
    TDesBlockCase{"Fips81Block3", "0123456789abcdef", "666f7220616c6c20", "893d51ec4b563b53"},
    TDesBlockCase{"WorkedExample", "133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    TDesBlockCase{"VariablePlaintextFirstBit", "0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    TDesBlockCase{"VariablePlaintextSecondBit", "0101010101010101", "4000000000000000", "dd7f121ca5015619"},
    TDesBlockCase{"VariablePlaintextLastBit", "0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
    TDesBlockCase{"VariableKeyFirstBit", "8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    TDesBlockCase{"VariableKeySecondBit", "4001010101010101", "0000000000000000", "0eec1487dd8c26d5"},
    TDesBlockCase{"PermutationTable", "1046913489980131", "0000000000000000", "88d55e54f54c97b4"},
    TDesBlockCase{"SubstitutionTable", "7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
    TDesBlockCase{"ToZero", "0e329232ea6d0d73", "8787878787878787", "0000000000000000"}),
    [](const testing::TestParamInfo<TDesBlockCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(DesKeySchedule, RoundKeysAndIgnoredParityBits)
{
    const TDesRoundKeys keys = DesKeySchedule(Hex("133457799bbcdff1"));
    EXPECT_EQ(keys[0], 0x1B02EFFC7072u);
    EXPECT_EQ(keys[15], 0xCB3D8B0E17F5u);
    // The low bit of every key byte is a parity bit that permuted choice 1 drops.
    EXPECT_EQ(DesKeySchedule(Hex("0123456789abcdef")), DesKeySchedule(Hex("0022446688aaccee")));
    // A privacy key is 16 bytes; only the first 8 are the DES key.
    EXPECT_EQ(DesKeySchedule(Hex("0123456789abcdef 1122334455667788")), DesKeySchedule(Hex("0123456789abcdef")));
}

TEST(DesCbc, Fips81Example)
{
    const TBytes key = Hex("0123456789abcdef");
    const TBytes iv = Hex("1234567890abcdef");
    const TBytes plain = Text("Now is the time for all ");
    const TBytes cipher = Hex("e5c7cdde872bf27c 43e934008c389c0f 683788499a7c05f6");
    EXPECT_EQ(ToHex(DesCbcEncrypt(key, iv, plain)), ToHex(cipher));
    EXPECT_EQ(ToHex(DesCbcDecrypt(key, iv, cipher)), ToHex(plain));
}

TEST(DesCbc, ZeroPaddingToWholeBlocks)
{
    const TBytes key = Hex("8899aabbccddeeff 0011223344556677");
    const TBytes iv = Hex("0102030405060708");
    const std::pair<size_t, size_t> lengths[] = {{0, 0}, {1, 8}, {7, 8}, {8, 8}, {37, 40}, {40, 40}, {41, 48}};
    for (const auto& [plainLength, cipherLength] : lengths) {
        TBytes plain(plainLength);
        for (size_t i = 0; i < plain.size(); ++i)
            plain[i] = static_cast<uint8_t>(0xA5 ^ i);
        const TBytes cipher = DesCbcEncrypt(key, iv, plain);
        ASSERT_EQ(cipher.size(), cipherLength) << plainLength;

        TBytes padded = plain;
        padded.resize(cipherLength, 0);
        EXPECT_EQ(cipher, DesCbcEncrypt(key, iv, padded)) << plainLength;
        // The padding stays in the plaintext; the BER decoder ignores it.
        EXPECT_EQ(ToHex(DesCbcDecrypt(key, iv, cipher)), ToHex(padded)) << plainLength;
    }
}

TEST(DesCbc, EachBlockChainsOnThePreviousCiphertext)
{
    const TBytes key = Hex("0123456789abcdef");
    const TBytes iv = Hex("1234567890abcdef");
    // Two equal plaintext blocks must not give equal ciphertext blocks.
    const TBytes cipher = DesCbcEncrypt(key, iv, TBytes(16, 0x42));
    EXPECT_NE(ToHex(TByteView(cipher).first(8)), ToHex(TByteView(cipher).last(8)));
    // A changed IV changes only the first decrypted block.
    const TBytes other = DesCbcDecrypt(key, Hex("0000000000000000"), cipher);
    EXPECT_NE(ToHex(TByteView(other).first(8)), ToHex(TBytes(8, 0x42)));
    EXPECT_EQ(ToHex(TByteView(other).last(8)), ToHex(TBytes(8, 0x42)));
}
