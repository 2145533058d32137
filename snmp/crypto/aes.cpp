/*
 * Implements the AES forward cipher and AES in CFB mode with 128-bit segments, building every
 * lookup table at compile time from the field arithmetic: the S-box from inverses and the affine
 * map, then four round tables that fold SubBytes, ShiftRows and MixColumns into one lookup per
 * byte. AesExpandKey produces the round keys that EncryptWords consumes four at a time. AesCfb
 * runs only the forward cipher in both directions and differs just in which block it feeds back.
 * The expanded key and the keystream buffers are handed to TWipeOnExit guards.
 */
#include "snmp/crypto/aes.h"

#include "snmp/crypto/byte_order.h"
#include "snmp/crypto/cipher_direction.h"
#include "snmp/crypto/wipe.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace Snmp {

namespace {

// Multiplication by x in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t XTime(uint8_t AValue)
{
    // Shifting left drops bit 7; when it was set, XOR with 0x1B reduces modulo the polynomial, so
    // 0x80 gives 0x1B.
    return static_cast<uint8_t>((AValue << 1) ^ ((AValue & 0x80) != 0 ? 0x1B : 0));
}

constexpr uint8_t GfMultiply(uint8_t A, uint8_t B)
{
    uint8_t product = 0;
    // Adds A·x^i for each set bit i of B, doubling A as B shifts down; the loop ends once B runs
    // out of set bits, after at most eight turns.
    for (; B != 0; B >>= 1, A = XTime(A))
        if ((B & 1) != 0)
            product ^= A;
    return product;
}

// The S-box of FIPS 197: the multiplicative inverse (a^254), then the affine transformation.
constexpr std::array<uint8_t, 256> MakeSBox()
{
    std::array<uint8_t, 256> box{};
    for (int value = 0; value < 256; ++value) {
        const auto a = static_cast<uint8_t>(value);
        uint8_t inverse = 1;
        // For a nonzero a, a^255 is 1, so 254 multiplications yield its inverse; zero has no
        // inverse and maps to 0.
        for (int i = 0; i < 254; ++i)
            inverse = GfMultiply(inverse, a);
        if (a == 0)
            inverse = 0;
        // With inverse 0 this gives 0x63, the value the static_assert below checks for SBox[0x00].
        box[value] = static_cast<uint8_t>(inverse ^ std::rotl(inverse, 1) ^ std::rotl(inverse, 2) ^
                                          std::rotl(inverse, 3) ^ std::rotl(inverse, 4) ^ 0x63);
    }
    return box;
}

constexpr auto SBox = MakeSBox();
static_assert(SBox[0x00] == 0x63 && SBox[0x01] == 0x7C && SBox[0x53] == 0xED && SBox[0xFF] == 0x16);

// SubBytes, ShiftRows and MixColumns of one state byte at row r as a column contribution:
// table r holds (2s, s, s, 3s) rotated right by 8r bits.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeRoundTables()
{
    std::array<std::array<uint32_t, 256>, 4> tables{};
    for (size_t value = 0; value < 256; ++value) {
        const uint8_t s = SBox[value];
        const uint8_t s2 = XTime(s);
        // The bytes from most significant are 2s, s, s, 3s, where 3s is 2s ^ s.
        const uint32_t column = uint32_t{s2} << 24 | uint32_t{s} << 16 | uint32_t{s} << 8 | static_cast<uint8_t>(s2 ^ s);
        for (int row = 0; row < 4; ++row)
            tables[row][value] = std::rotr(column, 8 * row);
    }
    return tables;
}

constexpr auto RoundTables = MakeRoundTables();

constexpr uint32_t SubWord(uint32_t AWord)
{
    return uint32_t{SBox[AWord >> 24]} << 24 | uint32_t{SBox[(AWord >> 16) & 0xFF]} << 16 |
           uint32_t{SBox[(AWord >> 8) & 0xFF]} << 8 | SBox[AWord & 0xFF];
}

// Output column c takes row r from input column c + r (ShiftRows), so callers pass the four
// columns rotated by one for each output column.
inline uint32_t MixedColumn(uint32_t A0, uint32_t A1, uint32_t A2, uint32_t A3, uint32_t ARoundKey)
{
    // Two independent halves shorten the dependency chain; CFB cannot overlap blocks.
    return (RoundTables[0][A0 >> 24] ^ RoundTables[1][(A1 >> 16) & 0xFF]) ^
           (RoundTables[2][(A2 >> 8) & 0xFF] ^ RoundTables[3][A3 & 0xFF] ^ ARoundKey);
}

// The last round has no MixColumns.
inline uint32_t LastColumn(uint32_t A0, uint32_t A1, uint32_t A2, uint32_t A3, uint32_t ARoundKey)
{
    return (uint32_t{SBox[A0 >> 24]} << 24 | uint32_t{SBox[(A1 >> 16) & 0xFF]} << 16 |
            uint32_t{SBox[(A2 >> 8) & 0xFF]} << 8 | SBox[A3 & 0xFF]) ^ ARoundKey;
}

using TAesWords = std::array<uint32_t, 4>;

// The forward cipher in place on the state as four big-endian column words.
void EncryptWords(const TAesKey& AKey, TAesWords& AState)
{
    const auto& w = AKey.Words;
    uint32_t s0 = AState[0] ^ w[0];
    uint32_t s1 = AState[1] ^ w[1];
    uint32_t s2 = AState[2] ^ w[2];
    uint32_t s3 = AState[3] ^ w[3];
    size_t k = 4;
    // Round r uses words 4r to 4r+3; for AES-128, Nr is 10, so the loop ends with k at 40 and the
    // last round takes words 40 to 43.
    for (int round = 1; round < AKey.Rounds; ++round, k += 4) {
        const uint32_t t0 = MixedColumn(s0, s1, s2, s3, w[k]);
        const uint32_t t1 = MixedColumn(s1, s2, s3, s0, w[k + 1]);
        const uint32_t t2 = MixedColumn(s2, s3, s0, s1, w[k + 2]);
        const uint32_t t3 = MixedColumn(s3, s0, s1, s2, w[k + 3]);
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // All four arguments are computed from the old state before AState is assigned.
    AState = {LastColumn(s0, s1, s2, s3, w[k]), LastColumn(s1, s2, s3, s0, w[k + 1]),
              LastColumn(s2, s3, s0, s1, w[k + 2]), LastColumn(s3, s0, s1, s2, w[k + 3])};
}

TAesWords LoadWords(std::span<const uint8_t, 16> ABytes)
{
    return {LoadUInt32BE(ABytes.subspan<0, 4>()), LoadUInt32BE(ABytes.subspan<4, 4>()),
            LoadUInt32BE(ABytes.subspan<8, 4>()), LoadUInt32BE(ABytes.subspan<12, 4>())};
}

void StoreWords(std::span<uint8_t, 16> ABytes, const TAesWords& AWords)
{
    StoreUInt32BE(ABytes.subspan<0, 4>(), AWords[0]);
    StoreUInt32BE(ABytes.subspan<4, 4>(), AWords[1]);
    StoreUInt32BE(ABytes.subspan<8, 4>(), AWords[2]);
    StoreUInt32BE(ABytes.subspan<12, 4>(), AWords[3]);
}

TBytes AesCfb(TByteView AKey, TByteView AIv, TByteView AInput, TCipherDirection ADirection)
{
    // The IV is checked before the key is expanded, so a bad IV raises first.
    if (AIv.size() != 16)
        throw std::runtime_error("AES-CFB: IV muss 16 Byte lang sein");
    TAesKey key = AesExpandKey(AKey);
    TWipeOnExit wipeKey(key.Words);

    TAesWords feedback = LoadWords(AIv.first<16>());
    TAesWords keystream{};
    TWipeOnExit wipeKeystream(keystream);
    TBytes output(AInput.size());
    // Rounds down to a multiple of 16: a 37-byte input has whole 32 and a 5-byte tail.
    const size_t whole = AInput.size() / 16 * 16;
    // Whole segments a word at a time.
    for (size_t pos = 0; pos < whole; pos += 16) {
        keystream = feedback;
        EncryptWords(key, keystream);
        for (size_t j = 0; j < 4; ++j) {
            const uint32_t input = LoadUInt32BE(AInput.subspan(pos + 4 * j).first<4>());
            const uint32_t result = input ^ keystream[j];
            StoreUInt32BE(std::span(output).subspan(pos + 4 * j).first<4>(), result);
            // Both directions use the forward cipher; the register takes the ciphertext word,
            // which encryption has just produced and decryption has just read.
            feedback[j] = ADirection == TCipherDirection::cdEncrypt ? result : input;
        }
    }
    // The last, shorter segment needs no register update.
    if (whole < AInput.size()) {
        keystream = feedback;
        EncryptWords(key, keystream);
        TAesBlock stream{};
        TWipeOnExit wipeStream(stream);
        // Storing the keystream big-endian lines the tail bytes up with the bytes the word path
        // would have used.
        StoreWords(stream, keystream);
        for (size_t i = whole; i < AInput.size(); ++i)
            output[i] = AInput[i] ^ stream[i - whole];
    }
    return output;
}

} // namespace

TAesKey AesExpandKey(TByteView AKey)
{
    if (AKey.size() != 16 && AKey.size() != 24 && AKey.size() != 32)
        throw std::runtime_error("Ungültige AES-Schlüssellänge");
    const size_t nk = AKey.size() / 4;
    TAesKey key;
    // Nk of 4, 6 or 8 words gives 10, 12 or 14 rounds.
    key.Rounds = static_cast<int>(nk) + 6;
    for (size_t i = 0; i < nk; ++i)
        key.Words[i] = LoadUInt32BE(AKey.subspan(4 * i).first<4>());
    uint8_t roundConstant = 0x01;
    // This is 4 * (Nr + 1) words: 44, 52 or 60, the last of which fills TAesKey::Words exactly.
    const size_t wordCount = 4 * (nk + 7);
    for (size_t i = nk; i < wordCount; ++i) {
        uint32_t temp = key.Words[i - 1];
        if (i % nk == 0) {
            // RotWord and SubWord with the round constant in the top byte; XTime steps the
            // constant through 01, 02, 04 and so on, wrapping to 1B after 80.
            temp = SubWord(std::rotl(temp, 8)) ^ uint32_t{roundConstant} << 24;
            roundConstant = XTime(roundConstant);
        } else if (nk > 6 && i % nk == 4) {
            temp = SubWord(temp);
        }
        key.Words[i] = key.Words[i - nk] ^ temp;
    }
    return key;
}

TAesBlock AesEncryptBlock(const TAesKey& AKey, std::span<const uint8_t, 16> ABlock)
{
    TAesWords state = LoadWords(ABlock);
    EncryptWords(AKey, state);
    TAesBlock output;
    StoreWords(output, state);
    return output;
}

TBytes AesCfbEncrypt(TByteView AKey, TByteView AIv, TByteView APlaintext)
{
    return AesCfb(AKey, AIv, APlaintext, TCipherDirection::cdEncrypt);
}

TBytes AesCfbDecrypt(TByteView AKey, TByteView AIv, TByteView ACiphertext)
{
    return AesCfb(AKey, AIv, ACiphertext, TCipherDirection::cdDecrypt);
}

} // namespace Snmp
