/*
 * Implements DES and DES-CBC from the FIPS 46-3 tables, which are turned at compile time into
 * faster lookups: byte-indexed spreads for the initial and final permutations, eight combined
 * S-box-and-P tables, and a rotation that replaces the expansion table and is checked against it
 * by a static_assert. DesKeySchedule yields sixteen 48-bit round keys, which DesCryptBlock walks
 * forward to encrypt and backward to decrypt. The CBC functions chain blocks through DesCryptBlock
 * and hand the round keys to a TWipeOnExit guard.
 */
#include "snmp/crypto/des.h"

#include "snmp/crypto/byte_order.h"
#include "snmp/crypto/wipe.h"

#include <algorithm>
#include <bit>
#include <span>
#include <stdexcept>

namespace Snmp {

namespace {

// The tables of FIPS 46-3. Bit 1 is the most significant bit of the block or key.
constexpr std::array<uint8_t, 64> InitialPermutation = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::array<uint8_t, 64> FinalPermutation = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25};

constexpr std::array<uint8_t, 48> Expansion = {
    32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr std::array<uint8_t, 32> Permutation = {
    16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
    2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25};

// Row by row, 4 rows of 16 columns each.
constexpr std::array<std::array<uint8_t, 64>, 8> SBoxes = {{
    {14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
     0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
     15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13},
    {15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
     3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
     13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
     13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
     1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12},
    {7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
     13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
     3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14},
    {2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
     14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
     11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3},
    {12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
     10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
     4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13},
    {4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
     13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
     6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12},
    {13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
     1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
     2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11},
}};

constexpr std::array<uint8_t, 56> PermutedChoice1 = {
    57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
    10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
    14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4};

constexpr std::array<uint8_t, 48> PermutedChoice2 = {
    14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::array<uint8_t, 16> LeftShifts = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Output bit i is input bit ATable[i] of an AInputBits wide value, both counted from the
// most significant end starting at 1.
template <size_t N>
constexpr uint64_t Permute(uint64_t AInput, int AInputBits, const std::array<uint8_t, N>& ATable)
{
    uint64_t output = 0;
    for (const uint8_t from : ATable)
        output = (output << 1) | ((AInput >> (AInputBits - from)) & 1);
    return output;
}

// A bit permutation distributes over OR, so the 64-bit ones are applied byte by byte
// from tables built at compile time.
using TByteSpread = std::array<std::array<uint64_t, 256>, 8>;

constexpr TByteSpread MakeByteSpread(const std::array<uint8_t, 64>& ATable)
{
    TByteSpread spread{};
    for (int byte = 0; byte < 8; ++byte)
        for (uint64_t value = 0; value < 256; ++value)
            spread[byte][value] = Permute(value << (56 - 8 * byte), 64, ATable);
    return spread;
}

constexpr TByteSpread InitialSpread = MakeByteSpread(InitialPermutation);
constexpr TByteSpread FinalSpread = MakeByteSpread(FinalPermutation);

inline uint64_t ApplySpread(const TByteSpread& ASpread, uint64_t ABlock)
{
    uint64_t output = 0;
    for (int byte = 0; byte < 8; ++byte)
        output |= ASpread[byte][(ABlock >> (56 - 8 * byte)) & 0xFF];
    return output;
}

// S-box i followed by permutation P in one lookup by the box's six input bits.
constexpr std::array<std::array<uint32_t, 64>, 8> MakeSpBoxes()
{
    std::array<std::array<uint32_t, 64>, 8> boxes{};
    for (int box = 0; box < 8; ++box)
        for (uint32_t input = 0; input < 64; ++input) {
            // The outer bits (5 and 0) pick the row and the middle four pick the column; input
            // 0b100001 gives row 3, column 0.
            const uint32_t row = ((input >> 4) & 2) | (input & 1);
            const uint32_t column = (input >> 1) & 0xF;
            // Box i's four output bits sit at bits 4i+1 to 4i+4 of the 32-bit value, counted from
            // 1 at the most significant end, so P can be applied to them alone.
            const uint64_t substituted = uint64_t{SBoxes[box][row * 16 + column]} << (28 - 4 * box);
            // P moves bits independently, so ORing the eight boxes' permuted outputs in Feistel
            // equals P of their concatenation.
            boxes[box][input] = static_cast<uint32_t>(Permute(substituted, 32, Permutation));
        }
    return boxes;
}

constexpr auto SpBoxes = MakeSpBoxes();

// Six-bit group i of the expansion E(R) is bits 4i .. 4i+5 of R, wrapping around: one rotation.
constexpr uint32_t ExpansionGroup(uint32_t ARight, int AGroup)
{
    // Group g starts at bit 4g of R, counted from 1 at the most significant end. For g = 0 the
    // shift is -1, which std::rotl performs as a right rotation; this brings bit 32 to the top, so
    // the group is bits 32, 1, 2, 3, 4, 5.
    return (std::rotl(ARight, 4 * AGroup - 1) >> 26) & 0x3F;
}

constexpr bool ExpansionGroupsMatchTable()
{
    // Checking each single set bit is enough because both sides are bit selections that distribute
    // over OR.
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t right = uint32_t{1} << bit;
        const uint64_t expanded = Permute(right, 32, Expansion);
        for (int group = 0; group < 8; ++group)
            if (((expanded >> (42 - 6 * group)) & 0x3F) != ExpansionGroup(right, group))
                return false;
    }
    return true;
}
static_assert(ExpansionGroupsMatchTable());

inline uint32_t Feistel(uint32_t ARight, uint64_t ARoundKey)
{
    uint32_t output = 0;
    for (int group = 0; group < 8; ++group)
        output |= SpBoxes[group][ExpansionGroup(ARight, group) ^ ((ARoundKey >> (42 - 6 * group)) & 0x3F)];
    return output;
}

constexpr uint32_t Rotate28(uint32_t AHalf, int AShift)
{
    // Rotates within 28 bits; the mask drops what the left shift pushed past bit 27.
    return ((AHalf << AShift) | (AHalf >> (28 - AShift))) & 0x0FFFFFFF;
}

uint64_t DesIv(TByteView AIv)
{
    if (AIv.size() != 8)
        throw std::runtime_error("DES-CBC: IV muss 8 Byte lang sein");
    return LoadUInt64BE(AIv.first<8>());
}

} // namespace

TDesRoundKeys DesKeySchedule(TByteView AKey)
{
    // Only the first 8 bytes are read, so longer key material is accepted and the rest is ignored.
    if (AKey.size() < 8)
        throw std::runtime_error("DES-Schlüssel zu kurz");
    const uint64_t chosen = Permute(LoadUInt64BE(AKey.first<8>()), 64, PermutedChoice1);
    // PC-1 leaves 56 bits: C is the upper 28 and D the lower 28.
    uint32_t c = static_cast<uint32_t>(chosen >> 28);
    uint32_t d = static_cast<uint32_t>(chosen & 0x0FFFFFFF);
    TDesRoundKeys keys{};
    // The shifts add up to 28, so C and D return to their starting values after round 16.
    for (size_t round = 0; round < keys.size(); ++round) {
        c = Rotate28(c, LeftShifts[round]);
        d = Rotate28(d, LeftShifts[round]);
        keys[round] = Permute((uint64_t{c} << 28) | d, 56, PermutedChoice2);
    }
    return keys;
}

uint64_t DesCryptBlock(const TDesRoundKeys& AKeys, uint64_t ABlock, TCipherDirection ADirection)
{
    const uint64_t permuted = ApplySpread(InitialSpread, ABlock);
    uint32_t left = static_cast<uint32_t>(permuted >> 32);
    uint32_t right = static_cast<uint32_t>(permuted);
    for (size_t round = 0; round < AKeys.size(); ++round) {
        // Decryption runs the same network with the round keys in reverse order.
        const uint64_t key = AKeys[ADirection == TCipherDirection::cdEncrypt ? round : AKeys.size() - 1 - round];
        const uint32_t next = left ^ Feistel(right, key);
        left = right;
        right = next;
    }
    // The halves leave the sixteenth round swapped.
    return ApplySpread(FinalSpread, (uint64_t{right} << 32) | left);
}

TBytes DesCbcEncrypt(TByteView AKey, TByteView AIv, TByteView APlaintext)
{
    TDesRoundKeys keys = DesKeySchedule(AKey);
    TWipeOnExit wipeKeys(keys);
    uint64_t chain = DesIv(AIv);

    // Rounds up to whole blocks with zero bytes, so 13 bytes become 16 with three zeros; empty
    // input gives empty output.
    TBytes output((APlaintext.size() + 7) / 8 * 8, 0);
    std::ranges::copy(APlaintext, output.begin());
    for (size_t pos = 0; pos < output.size(); pos += 8) {
        const auto block = std::span(output).subspan(pos).first<8>();
        // chain starts as the IV and then holds each ciphertext block, which is XORed into the
        // next plaintext.
        chain = DesCryptBlock(keys, chain ^ LoadUInt64BE(block), TCipherDirection::cdEncrypt);
        StoreUInt64BE(block, chain);
    }
    return output;
}

TBytes DesCbcDecrypt(TByteView AKey, TByteView AIv, TByteView ACiphertext)
{
    // The length is checked before the key and the IV, so a bad length raises first.
    if (ACiphertext.size() % 8 != 0)
        throw std::runtime_error("DES: Länge ist kein Vielfaches von 8");
    TDesRoundKeys keys = DesKeySchedule(AKey);
    TWipeOnExit wipeKeys(keys);
    uint64_t previous = DesIv(AIv);

    TBytes output(ACiphertext.size());
    for (size_t pos = 0; pos < output.size(); pos += 8) {
        const uint64_t block = LoadUInt64BE(ACiphertext.subspan(pos).first<8>());
        StoreUInt64BE(std::span(output).subspan(pos).first<8>(),
                      DesCryptBlock(keys, block, TCipherDirection::cdDecrypt) ^ previous);
        // The ciphertext block just read becomes the XOR value for the next block.
        previous = block;
    }
    return output;
}

} // namespace Snmp
