/*
 * Unit tests of the BER layer that SNMP messages are built and parsed with: the encoders for
 * lengths, integers, sub-identifiers, OIDs and whole elements, the decoders for headers and
 * contents, and the TBerReader that chains them. Encoded results are compared as spaced hex text
 * through ToHex, and decoder input is built from hex with Hex. Error cases check the exact German
 * message each primitive throws, and TBerReader is expected to throw the same texts and keep the
 * same leniences as the primitives underneath it.
 */
#include "snmp/ber.h"
#include "snmp/errors.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

using namespace Snmp;
using TestSupport::Hex;
using TestSupport::ToHex;

TEST(BerEncode, LengthOctets)
{
    // Lengths up to 127 take one octet; longer ones take 0x80 plus the count of big-endian octets
    // that follow, e.g. 256 = 0x0100 gives 81+1 → 82 01 00.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "00"}, {127, "7F"}, {128, "81 80"}, {255, "81 FF"}, {256, "82 01 00"},
        {65535, "82 FF FF"}, {65536, "83 01 00 00"}, {16777215, "83 FF FF FF"}};
    for (const auto& [length, hex] : cases)
        EXPECT_EQ(ToHex(BerLength(length)), hex) << length;
}

TEST(BerEncode, IntegerIsShortestTwosComplement)
{
    // Content is the fewest two's-complement octets that keep the sign: 128 needs 00 80 because 80
    // alone reads as -128, and -129 needs FF 7F because 7F alone reads as +127.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "02 01 00"}, {127, "02 01 7F"}, {128, "02 02 00 80"}, {65507, "02 03 00 FF E3"},
        {-1, "02 01 FF"}, {-128, "02 01 80"}, {-129, "02 02 FF 7F"},
        {2147483647, "02 04 7F FF FF FF"}, {-2147483648LL, "02 04 80 00 00 00"},
        {INT64_MIN, "02 08 80 00 00 00 00 00 00 00"}, {INT64_MAX, "02 08 7F FF FF FF FF FF FF FF"}};
    for (const auto& [value, hex] : cases)
        EXPECT_EQ(ToHex(BerInteger(value)), hex) << value;
}

TEST(BerEncode, SubIdentifiersAndOids)
{
    TBytes out;
    // Sub-identifiers are base 128 with the high bit set on every octet but the last: 128 = 1×128
    // + 0 gives 81 00, and 4294967295 needs five octets.
    BerSubId(out, 0);
    BerSubId(out, 127);
    BerSubId(out, 128);
    BerSubId(out, 4294967295u);
    EXPECT_EQ(ToHex(out), "00 7F 81 00 8F FF FF FF 7F");

    EXPECT_EQ(ToHex(BerOid("1.3.6.1.2.1.1.5.0")), "06 08 2B 06 01 02 01 01 05 00");
    // A leading space and dot are tolerated; the first two arcs combine as 40×2 + 999 = 1079 =
    // 8×128 + 55, which encodes as 88 37.
    EXPECT_EQ(ToHex(BerOid(" .2.999.1")), "06 03 88 37 01");
    EXPECT_EQ(ToHex(BerTlv(0x05, {})), "05 00");
    // An OID needs at least two arcs and no empty or non-numeric arc; each of these texts throws
    // instead of encoding.
    for (const char* bad : {"", "1", "1.3.6.1.", "1.3.x"})
        EXPECT_THROW(BerOid(bad), ESnmpError) << bad;
}

TEST(BerDecode, HeadersAndTheirErrors)
{
    struct Case { const char* Data; const char* Error; int32_t Length; int32_t Pos; };
    // Good cases give the content length and the position after the header; e.g. 04 82 00 01 AA
    // has a two-octet length, so content starts at 4. The indefinite form 80, more than four
    // length octets, or a cut-off length field is a field error; a length that runs past the data
    // is a length error.
    const Case cases[] = {
        {"30 03 01 02 03", nullptr, 3, 2},
        {"04 81 01 AA", nullptr, 1, 3},
        {"04 82 00 01 AA", nullptr, 1, 4},
        {"30", "Ungültiges SNMP-Paket (zu kurz)", 0, 0},
        {"", "Ungültiges SNMP-Paket (zu kurz)", 0, 0},
        {"30 80 00 00", "Ungültiges SNMP-Paket (Längenfeld)", 0, 0},
        {"30 85 00 00 00 00 01", "Ungültiges SNMP-Paket (Längenfeld)", 0, 0},
        {"30 82 01", "Ungültiges SNMP-Paket (Längenfeld)", 0, 0},
        {"30 84 FF FF FF FF", "Ungültiges SNMP-Paket (Länge)", 0, 0},
        {"30 05 01 02", "Ungültiges SNMP-Paket (Länge)", 0, 0},
    };
    for (const Case& c : cases) {
        const TBytes data = Hex(c.Data);
        int32_t pos = 0;
        uint8_t tag = 0;
        int32_t length = 0;
        if (c.Error == nullptr) {
            // On success pos stands on the first content octet, not after the element.
            BerReadHeader(data, pos, tag, length);
            EXPECT_EQ(length, c.Length) << c.Data;
            EXPECT_EQ(pos, c.Pos) << c.Data;
        } else {
            try {
                BerReadHeader(data, pos, tag, length);
                ADD_FAILURE() << "no error for " << c.Data;
            } catch (const ESnmpError& e) {
                EXPECT_STREQ(e.what(), c.Error) << c.Data;
            }
        }
    }
}

TEST(BerDecode, InnerElementMayClaimBytesBeyondItsParent)
{
    // The outer sequence claims one octet, but the OCTET STRING inside it claims two; each length
    // is checked only against the whole buffer, so both reads pass.
    const TBytes data = Hex("30 01 04 02 AA BB");
    int32_t pos = 0;
    // BerExpect returns the content length and moves pos into the content, so the second call
    // reads the inner header at offset 2.
    EXPECT_EQ(BerExpect(data, pos, 0x30), 1);
    EXPECT_EQ(BerExpect(data, pos, 0x04), 2);
}

TEST(BerDecode, ExpectNamesFoundAndExpectedTag)
{
    const TBytes data = Hex("A2 00");
    int32_t pos = 0;
    try {
        BerExpect(data, pos, 0x30);
        FAIL();
    } catch (const ESnmpError& e) {
        // The message names the tag found first and the tag expected second, both in hex with a $
        // prefix.
        EXPECT_STREQ(e.what(), "Ungültiges SNMP-Paket (Tag $A2 statt $30)");
    }
}

TEST(BerDecode, Integers)
{
    struct Case { const char* Data; int64_t Signed; uint64_t Unsigned; };
    // The same bytes read as signed and as unsigned: FF is -1 or 255, empty content is 0, and nine
    // octets with a leading 00 still give UINT64_MAX unsigned and -1 signed.
    const Case cases[] = {
        {"", 0, 0},
        {"FF 7F", -129, 0xFF7F},
        {"00 FF", 255, 255},
        {"FF", -1, 255},
        {"00 FF FF FF FF FF FF FF FF", -1, UINT64_MAX},
        {"80 00 00 00 00 00 00 00", INT64_MIN, 0x8000000000000000ULL},
    };
    for (const Case& c : cases) {
        const TBytes data = Hex(c.Data);
        const auto n = static_cast<int32_t>(data.size());
        EXPECT_EQ(BerToInt64(data, 0, n), c.Signed) << c.Data;
        EXPECT_EQ(BerToUInt64(data, 0, n), c.Unsigned) << c.Data;
    }
}

TEST(BerDecode, OidContentToText)
{
    // The first octet holds two arcs: 2B = 43 gives 1.3, 27 = 39 gives 0.39, 4F = 79 gives 1.39,
    // and 88 37 = 1079 gives 2.999; a final octet with its high bit set (2B 86) adds no arc.
    const std::pair<const char*, const char*> cases[] = {
        {"2B 06 01", "1.3.6.1"}, {"00", "0.0"}, {"88 37 01", "2.999.1"}, {"2B 86", "1.3"}, {"", ""},
        {"2B 8F FF FF FF 7F", "1.3.4294967295"},
        {"2B 81 80 80 80 80 00", "1.3.34359738368"},   // arcs beyond 32 bits are kept when decoding
        {"27", "0.39"}, {"4F", "1.39"}};
    for (const auto& [hex, text] : cases) {
        const TBytes data = Hex(hex);
        EXPECT_EQ(BerOidToText(data, 0, static_cast<int32_t>(data.size())), text) << hex;
    }
}

TEST(BerDecode, HexText)
{
    const TBytes data = Hex("00 1A 2B");
    // Octets are joined by colons in upper case; offset and count pick a slice, and a count of
    // zero gives an empty string.
    EXPECT_EQ(BytesToHex(data, 0, 3), "00:1A:2B");
    EXPECT_EQ(BytesToHex(data, 1, 1), "1A");
    EXPECT_EQ(BytesToHex(data, 0, 0), "");
}

TEST(BerReader, ReadsASequenceOfElementsAndStopsAfterEach)
{
    // A 16-octet sequence holding an INTEGER, an OCTET STRING, an OID and a NULL; each read moves
    // past its whole element, so after Skip the reader stands at the end of the data.
    const TBytes data = Hex("30 10 02 02 FF 7F 04 03 61 62 63 06 03 2B 06 01 05 00");
    TBerReader reader(data);
    // Expect enters the sequence and returns its content length rather than skipping over it.
    EXPECT_EQ(reader.Expect(BerTag::Sequence), 16);
    EXPECT_EQ(reader.ReadInteger(), -129);
    EXPECT_EQ(ToHex(reader.ReadOctets()), "61 62 63");
    EXPECT_EQ(reader.ReadOid(), "1.3.6.1");
    reader.Skip(BerTag::Null);
    EXPECT_EQ(reader.Pos(), static_cast<int32_t>(data.size()));
    // Before reports false for the position the reader already stands on.
    EXPECT_FALSE(reader.Before(reader.Pos()));
}

TEST(BerReader, RejectsMalformedInputWithThePrimitivesTexts)
{
    enum class TRead { Integer, Octets, Oid, Skip };
    struct Case {
        const char* Data;
        TRead Read;
        const char* Error;
    };
    // Each read throws the primitives' texts: no header is 'zu kurz', a wrong tag names both tags,
    // an unusable length field is 'Längenfeld', and a length beyond the data, such as 04 84 7F FF
    // FF FF with one octet following, is 'Länge'.
    const Case cases[] = {
        {"", TRead::Integer, "Ungültiges SNMP-Paket (zu kurz)"},
        {"02", TRead::Integer, "Ungültiges SNMP-Paket (zu kurz)"},
        {"04 01 00", TRead::Integer, "Ungültiges SNMP-Paket (Tag $04 statt $02)"},
        {"02 03 01 02", TRead::Integer, "Ungültiges SNMP-Paket (Länge)"},
        {"04 81", TRead::Octets, "Ungültiges SNMP-Paket (Längenfeld)"},
        {"04 80 00", TRead::Octets, "Ungültiges SNMP-Paket (Längenfeld)"},
        {"04 84 7F FF FF FF 00", TRead::Octets, "Ungültiges SNMP-Paket (Länge)"},
        {"02 01 00", TRead::Octets, "Ungültiges SNMP-Paket (Tag $02 statt $04)"},
        {"06 05 2B 06", TRead::Oid, "Ungültiges SNMP-Paket (Länge)"},
        {"05 00", TRead::Oid, "Ungültiges SNMP-Paket (Tag $05 statt $06)"},
        {"30 02 05", TRead::Skip, "Ungültiges SNMP-Paket (Länge)"},
    };
    for (const Case& c : cases) {
        const TBytes data = Hex(c.Data);
        TBerReader reader(data);
        try {
            switch (c.Read) {
            case TRead::Integer: reader.ReadInteger(); break;
            case TRead::Octets: reader.ReadOctets(); break;
            case TRead::Oid: reader.ReadOid(); break;
            // Skip checks header and length like the reads do: 30 02 05 claims two octets where
            // only one follows.
            case TRead::Skip: reader.Skip(BerTag::Sequence); break;
            }
            ADD_FAILURE() << "no error for " << c.Data;
        } catch (const ESnmpError& e) {
            EXPECT_STREQ(e.what(), c.Error) << c.Data;
        }
    }
}

TEST(BerReader, KeepsTheLeniencesOfThePrimitives)
{
    // An empty INTEGER reads as 0, and a long-form length that could be short is accepted.
    const TBytes data = Hex("02 00 04 81 01 41");
    TBerReader reader(data);
    EXPECT_EQ(reader.ReadInteger(), 0);
    EXPECT_EQ(ToHex(reader.ReadOctets()), "41");
}

TEST(BerEncode, ElementLengthIsWidenedOnceTheContentIsKnown)
{
    // BerEndElement sets the element's length only once the content is appended and widens the
    // header when needed, e.g. 300 octets give 82 01 2C; the EE octet checks that an element can
    // start after existing data, which stays in place.
    for (const auto& [content, header] : std::vector<std::pair<size_t, const char*>>{
             {0, "30 00"}, {127, "30 7F"}, {128, "30 81 80"}, {300, "30 82 01 2C"}}) {
        TBytes data = {0xEE};
        const size_t start = BerBeginElement(data, BerTag::Sequence);
        data.insert(data.end(), content, 0x41);
        BerEndElement(data, start);
        const std::string prefix = std::string("EE ") + header;
        EXPECT_EQ(ToHex(data).substr(0, prefix.size()), prefix) << content;
        // The total is the EE octet, the final header and the content, so no spare length octets
        // remain when the short form suffices.
        EXPECT_EQ(data.size(), 1 + Hex(header).size() + content) << content;
    }
}
