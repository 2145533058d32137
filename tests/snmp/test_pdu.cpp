/*
 * Tests building and parsing SNMP PDUs and v1/v2c messages byte for byte, decoding each value type
 * into its integer, unsigned and text fields, and turning octet strings into UTF-8 text. They also
 * cover the error-status names and the conversion of the client's exceptions into failure records.
 * BuildPdu and BuildV12Message produce the bytes, while ParsePdu, ParseV12Response and DecodeValue
 * read them back. The tests compare against hex strings produced by the Hex and ToHex helpers.
 */
#include "snmp/ber.h"
#include "snmp/errors.h"
#include "snmp/pdu.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

using namespace Snmp;
using TestSupport::Hex;
using TestSupport::ToHex;

namespace {

// The expected bytes of a GetRequest for 1.3.6.1.2.1.1.5.0 with request id 1. It is reused as the
// tail of the v2c message check so that both assertions agree on the PDU part.
const char* const kGetSysNamePdu =
    "A0 19 02 01 01 02 01 00 02 01 00 30 0E 30 0C 06 08 2B 06 01 02 01 01 05 00 05 00";

// Decodes one value element (tag, length, content) the way ParsePdu does.
TSnmpVarBind DecodeElement(const TBytes& AElement)
{
    int32_t pos = 0;
    int32_t length = 0;
    TSnmpVarBind bind;
    // BerReadHeader fills in the tag and content length and leaves pos at the content. DecodeValue
    // then reads exactly that many bytes from there into the bind.
    BerReadHeader(AElement, pos, bind.ValueType, length);
    DecodeValue(AElement, pos, length, bind);
    return bind;
}

} // namespace

// Comparing the whole hex text makes any change to lengths, tag bytes or field order fail here.
TEST(Pdu, BuildsGetRequestAndV2cMessageByteExact)
{
    const TBytes pdu = BuildPdu(PduTag::GetRequest, 1, 0, 0, {"1.3.6.1.2.1.1.5.0"});
    EXPECT_EQ(ToHex(pdu), kGetSysNamePdu);
    EXPECT_EQ(ToHex(BuildV12Message(1, "public", pdu)),
              std::string("30 26 02 01 01 04 06 70 75 62 6C 69 63 ") + kGetSysNamePdu);
}

// Only one value is given for two OIDs, so the first binding takes it and the second falls back to
// NULL. Request id 300 needs more than one content byte.
TEST(Pdu, FirstBindingTakesTheValueAndTheRestCarryNull)
{
    const TBytes value = BerTlv(BerTag::OctetString, Hex("41"));
    const TBytes pdu = BuildPdu(PduTag::SetRequest, 300, 0, 0, {"1.3.6.1", "1.3.6.2"}, {value});
    EXPECT_EQ(ToHex(pdu), "A3 1F 02 02 01 2C 02 01 00 02 01 00 30 13 "
                          "30 08 06 03 2B 06 01 04 01 41 30 07 06 03 2B 06 02 05 00");
}

TEST(Pdu, GetBulkCarriesNonRepeatersAndMaxRepetitions)
{
    const TBytes pdu = BuildPdu(PduTag::GetBulkRequest, 7, 0, 25, {"1.3.6.1"});
    EXPECT_EQ(ToHex(pdu), "A5 14 02 01 07 02 01 00 02 01 19 30 09 30 07 06 03 2B 06 01 05 00");
}

TEST(Pdu, InvalidOidProducesNoPdu)
{
    // The second OID is invalid, so BuildPdu throws instead of emitting a PDU that holds only the
    // first binding.
    EXPECT_THROW(BuildPdu(PduTag::GetRequest, 1, 0, 0, {"1.3.6.1", "1..2"}), ESnmpError);
}

TEST(Pdu, CommunityGoesOutInTheLegacyCodePage)
{
    // The community arrives as six UTF-8 bytes and goes out as four octets, one per character, in
    // the single-byte legacy code page.
    const TBytes message = BuildV12Message(0, "gr\xC3\xBC\xC3\x9F", Hex("A0 00"));
    EXPECT_EQ(ToHex(message), "30 0B 02 01 00 04 04 67 72 FC DF A0 00");
}

// Each case shows how one tag fills the three fields. A signed INTEGER of -1 also sets UIntValue
// to all ones. A nine-byte value with a leading zero gives UINT64_MAX with IntValue -1, because
// both fields carry the same 64 bits. A four-byte address prints as dotted decimal and a six-byte
// one as colon-separated hex. The three context tags print their exception names.
TEST(Values, EveryTypeDecodes)
{
    struct Case { const char* Element; int64_t Int; uint64_t UInt; const char* Text; };
    const Case cases[] = {
        {"02 01 FF", -1, UINT64_MAX, "-1"},
        {"02 02 01 00", 256, 256, "256"},
        {"04 05 48 65 6C 6C 6F", 0, 0, "Hello"},
        {"05 00", 0, 0, ""},
        {"06 03 2B 06 01", 0, 0, "1.3.6.1"},
        {"40 04 C0 A8 01 01", 0, 0, "192.168.1.1"},
        {"40 06 00 11 22 33 44 55", 0, 0, "00:11:22:33:44:55"},
        {"41 05 00 FF FF FF FF", 4294967295, 4294967295, "4294967295"},
        {"42 02 03 E8", 1000, 1000, "1000"},
        {"43 04 07 5B CD 15", 123456789, 123456789, "123456789"},
        {"44 02 41 42", 0, 0, "AB"},
        {"46 09 00 FF FF FF FF FF FF FF FF", -1, UINT64_MAX, "18446744073709551615"},
        {"46 08 80 00 00 00 00 00 00 00", INT64_MIN, 0x8000000000000000ULL, "9223372036854775808"},
        {"80 00", 0, 0, "noSuchObject"},
        {"81 00", 0, 0, "noSuchInstance"},
        {"82 00", 0, 0, "endOfMibView"},
        {"45 02 0A 0B", 0, 0, "0A:0B"},
        {"47 00", 0, 0, ""},
    };
    for (const Case& c : cases) {
        const TSnmpVarBind bind = DecodeElement(Hex(c.Element));
        EXPECT_EQ(bind.IntValue, c.Int) << c.Element;
        EXPECT_EQ(bind.UIntValue, c.UInt) << c.Element;
        EXPECT_EQ(bind.StrValue, c.Text) << c.Element;
    }
}

TEST(Values, ExceptionsAreNullAndTheThreeContextTags)
{
    // Exactly NULL and the context tags 0x80 to 0x82 count as exceptions, and the neighbouring tag
    // 0x83 does not.
    for (const uint8_t tag : {0x05, 0x80, 0x81, 0x82}) {
        TSnmpVarBind bind;
        bind.ValueType = tag;
        EXPECT_TRUE(bind.IsException()) << int{tag};
    }
    for (const uint8_t tag : {0x00, 0x02, 0x04, 0x41, 0x46, 0x83}) {
        TSnmpVarBind bind;
        bind.ValueType = tag;
        EXPECT_FALSE(bind.IsException()) << int{tag};
    }
}

TEST(Values, OctetStringText)
{
    // Trailing NUL bytes are dropped before deciding how to show the octets. Any other control
    // byte, such as 01, or a NUL inside the data switches the whole value to colon-separated hex.
    // Tab, CR, LF and DEL stay as text. Bytes that are not valid UTF-8 are read as Windows-1252
    // and re-encoded as UTF-8.
    const std::pair<const char*, const char*> cases[] = {
        {"48 65 6C 6C 6F 00 00", "Hello"},
        {"00 00", ""},
        {"", ""},
        {"41 01 42", "41:01:42"},
        {"00 1A 2B 00", "00:1A:2B:00"},
        {"C3 A4", "\xC3\xA4"},                  // UTF-8 ä
        {"E4", "\xC3\xA4"},                     // Windows-1252 ä
        {"80 9F", "\xE2\x82\xAC\xC5\xB8"},      // Windows-1252 € and Ÿ
        {"C0 80", "\xC3\x80\xE2\x82\xAC"},      // overlong UTF-8 falls back to the code page
        {"ED A0 80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a UTF-16 surrogate is not UTF-8 either
        {"61 09 62 0D 0A 7F", "a\tb\r\n\x7F"},
        {"F0 9F 98 80", "\xF0\x9F\x98\x80"},    // four-byte UTF-8
    };
    for (const auto& [hex, text] : cases) {
        const TBytes data = Hex(hex);
        EXPECT_EQ(OctetsToText(data, 0, static_cast<int32_t>(data.size())), text) << hex;
    }
}

TEST(ParsePduTest, SkipsExtraBytesInsideABindingAndKeepsOrder)
{
    // First binding: OID 1.3.6.1, INTEGER 5, then two stray bytes inside its SEQUENCE.
    const TBytes data = Hex("A2 1F 02 01 09 02 01 00 02 01 00 30 14 "
                            "30 0A 06 03 2B 06 01 02 01 05 FF FF "
                            "30 06 06 02 2B 06 05 00");
    int32_t pos = 0;
    const TParsedPdu pdu = ParsePdu(data, pos);
    EXPECT_EQ(pdu.Tag, 0xA2);
    EXPECT_EQ(pdu.RequestId, 9);
    ASSERT_EQ(pdu.Bindings.size(), 2u);
    EXPECT_EQ(pdu.Bindings[0].Oid, "1.3.6.1");
    EXPECT_EQ(pdu.Bindings[0].IntValue, 5);
    EXPECT_EQ(pdu.Bindings[1].Oid, "1.3.6");
}

TEST(ParsePduTest, MalformedInputRaises)
{
    // Each buffer is cut short, or carries an unexpected tag where a field should start. Every one
    // must throw rather than return a partial PDU.
    for (const char* hex : {"A2 03 02 01", "A2 06 02 01 01 04 01 00", "A2 0B 02 01 01 02 01 00 02 01 00 30 05 30 03 06 01",
                            "A2 0B 02 01 01 02 01 00 02 01 00 04 00"}) {
        const TBytes data = Hex(hex);
        int32_t pos = 0;
        EXPECT_THROW(ParsePdu(data, pos), ESnmpError) << hex;
    }
}

TEST(ParseV12, AcceptsOnlyAResponseAndReadsItsId)
{
    // Builds a complete v1/v2c message around a one-binding PDU with the given tag, id, version
    // and community.
    const auto message = [](uint8_t ATag, int32_t AId, int32_t AVersion, const char* ACommunity) {
        return BuildV12Message(AVersion, ACommunity, BuildPdu(ATag, AId, 0, 0, {"1.3.6.1.2.1.1.5.0"}));
    };
    struct Case { TBytes Datagram; bool Accepted; int64_t Id; };
    const Case cases[] = {
        {message(PduTag::Response, 42, 1, "public"), true, 42},
        {message(PduTag::Response, 42, 0, "other"), true, 42},     // version and community are not compared
        {message(PduTag::GetRequest, 42, 1, "public"), false, 42},
        {message(PduTag::Response, 43, 1, "public"), true, 43},
    };
    for (const Case& c : cases) {
        TParsedPdu pdu;
        // A PDU that is not a Response is refused with false, but its request id and bindings are
        // still filled in, as the GetRequest case shows. A datagram too short to parse throws
        // instead of returning false.
        EXPECT_EQ(ParseV12Response(c.Datagram, pdu), c.Accepted) << ToHex(c.Datagram);
        EXPECT_EQ(pdu.RequestId, c.Id);
        EXPECT_EQ(pdu.Bindings.size(), 1u);
    }
    TParsedPdu pdu;
    EXPECT_THROW(ParseV12Response(Hex("30 03 02 01"), pdu), ESnmpError);
}

TEST(ErrorStatus, NamesAndStatusErrors)
{
    // Statuses 0 to 18 have names. Any other value, negative ones included, becomes "Fehler"
    // followed by the number.
    EXPECT_EQ(ErrorStatusName(TErrorStatus{0}), "noError");
    EXPECT_EQ(ErrorStatusName(TErrorStatus{2}), "noSuchName");
    EXPECT_EQ(ErrorStatusName(TErrorStatus{6}), "noAccess");
    EXPECT_EQ(ErrorStatusName(TErrorStatus{18}), "inconsistentName");
    EXPECT_EQ(ErrorStatusName(TErrorStatus{19}), "Fehler 19");
    EXPECT_EQ(ErrorStatusName(TErrorStatus{-1}), "Fehler -1");

    const ESnmpError error = ESnmpError::CreateStatus(TErrorStatus{2}, 1);
    EXPECT_STREQ(error.what(), "SNMP-Fehler: noSuchName (Index 1)");
    EXPECT_EQ(error.ErrorStatus(), TErrorStatus::noSuchName);
    EXPECT_EQ(error.ErrorIndex(), 1);
}

TEST(ErrorStatus, FailuresAsData)
{
    // FailureOf turns each exception type into a kind, status and index. Only Status and Other
    // failures are reported as affecting just the one request. Timeout, Auth and Transport
    // failures are not, so a caller is expected to treat them as touching more than that request.
    const struct {
        TSnmpFailure Failure;
        TFailureKind Kind;
        TErrorStatus Status;
        int32_t Index;
        bool OnlyThisRequest;
    } cases[] = {
        {FailureOf(ESnmpTimeout("Zeitüberschreitung")), TFailureKind::Timeout, TErrorStatus::noError, 0, false},
        {FailureOf(ESnmpAuthError("SNMPv3: x")), TFailureKind::Auth, TErrorStatus::noError, 0, false},
        {FailureOf(ESnmpTransportError("Kein Host angegeben")), TFailureKind::Transport, TErrorStatus::noError, 0,
         false},
        {FailureOf(ESnmpError::CreateStatus(TErrorStatus{1}, 0)), TFailureKind::Status, TErrorStatus::tooBig, 0, true},
        {FailureOf(ESnmpError::CreateStatus(TErrorStatus{2}, 3)), TFailureKind::Status, TErrorStatus::noSuchName, 3, true},
        {FailureOf(ESnmpError("SNMPv3: Unerwarteter PDU-Typ $A8")), TFailureKind::Other, TErrorStatus::noError, 0,
         true},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.Failure) << c.Failure.Message;
        EXPECT_EQ(c.Failure.Kind, c.Kind) << c.Failure.Message;
        EXPECT_EQ(c.Failure.Status, c.Status) << c.Failure.Message;
        EXPECT_EQ(c.Failure.Index, c.Index) << c.Failure.Message;
        EXPECT_EQ(AffectsOnlyThisRequest(c.Failure.Kind), c.OnlyThisRequest) << c.Failure.Message;
    }
    EXPECT_EQ(FailureOf(ESnmpError::CreateStatus(TErrorStatus{2}, 3)).Message, "SNMP-Fehler: noSuchName (Index 3)");
    // A default-built failure converts to false, so the flag tells whether a failure was recorded
    // at all.
    EXPECT_FALSE(TSnmpFailure{});
}
