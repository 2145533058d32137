/*
 * Tests the SNMPv3 USM key chain: per-protocol hash facts, HMAC against published vectors, turning
 * a password into a master key, localising that key with an engine ID, and deriving privacy keys
 * shorter or longer than one digest. Three parameterised suites each read a table of cases, and
 * PrintTo overloads plus name lambdas make gtest label each instance readably. Several tests
 * rebuild the expected value from simpler primitives (HashBytes, LocalizeKey, plain expansion), so
 * the library's optimised path is checked against a straightforward one.
 */
#include "snmp/crypto/hash.h"
#include "snmp/crypto/hmac.h"
#include "snmp/crypto/protocol_facts.h"
#include "snmp/crypto/usm_keys.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace Snmp;
using TestSupport::Hex;
using TestSupport::Text;
using TestSupport::ToHex;

namespace {

// The engine ID of the examples in RFC 3414 appendix A.3.
const TBytes RfcEngineId = Hex("00 00 00 00 00 00 00 00 00 00 00 02");

// The expansion done the plain way, one byte at a time, as a reference for the chunked one.
TBytes ExpandPassword(TByteView APassword)
{
    // 0x100000 bytes is 1,048,576 (one MiB). Byte i is the password byte at i modulo its length,
    // so "abc" yields "abcabc…" and byte 4 is 'b'.
    TBytes expanded(0x100000);
    for (size_t i = 0; i < expanded.size(); ++i)
        expanded[i] = APassword[i % APassword.size()];
    return expanded;
}

// The full chain from password through master key to localised key, always with the fixed engine
// ID.
TBytes LocalizedKey(TSnmpAuthProtocol AProtocol, std::string_view APassword)
{
    return LocalizeKey(AProtocol, PasswordToKey(AProtocol, Text(APassword)), RfcEngineId);
}

} // namespace

TEST(AuthProtocolFacts, DigestsAndLengthsPerProtocol)
{
    // DigestOfAbc is the plain hash of the three bytes "abc"; BlockSize and ParamLength are what
    // HashBlockSize and AuthParamLength must report for that protocol.
    struct Case { TSnmpAuthProtocol Protocol; const char* DigestOfAbc; size_t BlockSize; size_t ParamLength; };
    const Case cases[] = {
        {TSnmpAuthProtocol::authMD5, "900150983cd24fb0d6963f7d28e17f72", 64, 12},
        {TSnmpAuthProtocol::authSHA1, "a9993e364706816aba3e25717850c26c9cd0d89d", 64, 12},
        {TSnmpAuthProtocol::authSHA224, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7", 64, 16},
        {TSnmpAuthProtocol::authSHA256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 64, 24},
        {TSnmpAuthProtocol::authSHA384,
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7", 128, 32},
        {TSnmpAuthProtocol::authSHA512,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f", 128, 48},
    };
    for (const Case& c : cases) {
        // The protocol's name only labels failure output.
        const char* name = AuthProtocols.Name(c.Protocol);
        EXPECT_EQ(ToHex(HashBytes(c.Protocol, Text("abc"))), ToHex(Hex(c.DigestOfAbc))) << name;
        EXPECT_EQ(HashBlockSize(c.Protocol), c.BlockSize) << name;
        EXPECT_EQ(AuthParamLength(c.Protocol), c.ParamLength) << name;
    }
    // authNone does not throw from these two queries, unlike HashBytes: it reports a 64-byte block
    // and a zero parameter length.
    EXPECT_EQ(HashBlockSize(TSnmpAuthProtocol::authNone), 64u);
    EXPECT_EQ(AuthParamLength(TSnmpAuthProtocol::authNone), 0u);
}

TEST(PrivProtocolFacts, KeyLengthsInOrdinalOrder)
{
    // Indexed by enum ordinal from 0 to 6; ordinal 0 and the out-of-range ordinal 7 both report 0
    // instead of throwing.
    const size_t expected[] = {0, 16, 16, 24, 32, 24, 32};
    for (size_t ordinal = 0; ordinal < std::size(expected); ++ordinal)
        EXPECT_EQ(PrivKeyLength(static_cast<TSnmpPrivProtocol>(ordinal)), expected[ordinal]) << ordinal;
    EXPECT_EQ(PrivKeyLength(static_cast<TSnmpPrivProtocol>(7)), 0u);
}

// One HMAC vector; Name also becomes the gtest instance name, so it must be a valid identifier.
struct THmacCase {
    const char* Name;
    TSnmpAuthProtocol Protocol;
    TBytes Key;
    TBytes Message;
    const char* Expected;
};

// Parameters show by name in failure messages.
inline void PrintTo(const THmacCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class HmacVectors : public testing::TestWithParam<THmacCase> {};

// HmacBytes takes the message before the key, and the whole digest is compared, with no
// truncation.
TEST_P(HmacVectors, FullDigest)
{
    const THmacCase& c = GetParam();
    EXPECT_EQ(ToHex(HmacBytes(c.Protocol, c.Message, c.Key)), ToHex(Hex(c.Expected)));
}

namespace {

using enum TSnmpAuthProtocol;

const TBytes HiThere = Text("Hi There");
const TBytes Jefe = Text("Jefe");
const TBytes JefeMessage = Text("what do ya want for nothing?");
// This and the next two messages go with keys longer than the hash block, which the HMAC must hash
// before use.
const TBytes HashKeyFirst = Text("Test Using Larger Than Block-Size Key - Hash Key First");
const TBytes LargerData = Text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data");
const TBytes LargerBoth = Text("This is a test using a larger than block-size key and a larger than block-size data. "
                               "The key needs to be hashed before being used by the HMAC algorithm.");

// RFC 2202 (MD5, SHA-1) and RFC 4231 (SHA-2) test cases, plus keys at the block size and one
// byte over it (the first that is hashed), computed with Python's hmac module.
const THmacCase HmacCases[] = {
    {"Md5Case1", authMD5, TBytes(16, 0x0b), HiThere, "9294727a3638bb1c13f48ef8158bfc9d"},
    {"Md5Case2", authMD5, Jefe, JefeMessage, "750c783e6ab0b503eaa86e310a5db738"},
    {"Md5Case3", authMD5, TBytes(16, 0xaa), TBytes(50, 0xdd), "56be34521d144c88dbb8c733f0e8b3f6"},
    {"Md5Case6", authMD5, TBytes(80, 0xaa), HashKeyFirst, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
    {"Md5Case7", authMD5, TBytes(80, 0xaa), LargerData, "6f630fad67cda0ee1fb1f562db3aa53e"},
    {"Md5KeyOfBlockSize", authMD5, TBytes(64, 0xaa), JefeMessage, "663b18c9e489b2bd6fe79b325cd8ac61"},
    {"Md5KeyOverBlockSize", authMD5, TBytes(65, 0xaa), JefeMessage, "557bcac19b6d1ef7c2f5840037a2dd75"},
    {"Sha1Case1", authSHA1, TBytes(20, 0x0b), HiThere, "b617318655057264e28bc0b6fb378c8ef146be00"},
    {"Sha1Case2", authSHA1, Jefe, JefeMessage, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    {"Sha1Case3", authSHA1, TBytes(20, 0xaa), TBytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
    {"Sha1Case6", authSHA1, TBytes(80, 0xaa), HashKeyFirst, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    {"Sha1Case7", authSHA1, TBytes(80, 0xaa), LargerData, "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    {"Sha224Case1", authSHA224, TBytes(20, 0x0b), HiThere, "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22"},
    {"Sha224Case2", authSHA224, Jefe, JefeMessage, "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44"},
    {"Sha224Case3", authSHA224, TBytes(20, 0xaa), TBytes(50, 0xdd),
     "7fb3cb3588c6c1f6ffa9694d7d6ad2649365b0c1f65d69d1ec8333ea"},
    {"Sha224Case6", authSHA224, TBytes(131, 0xaa), HashKeyFirst,
     "95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e"},
    {"Sha224Case7", authSHA224, TBytes(131, 0xaa), LargerBoth,
     "3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1"},
    {"Sha256Case1", authSHA256, TBytes(20, 0x0b), HiThere,
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"Sha256Case2", authSHA256, Jefe, JefeMessage, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"Sha256Case3", authSHA256, TBytes(20, 0xaa), TBytes(50, 0xdd),
     "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    {"Sha256Case6", authSHA256, TBytes(131, 0xaa), HashKeyFirst,
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {"Sha256Case7", authSHA256, TBytes(131, 0xaa), LargerBoth,
     "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    {"Sha384Case1", authSHA384, TBytes(20, 0x0b), HiThere,
     "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6"},
    {"Sha384Case2", authSHA384, Jefe, JefeMessage,
     "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649"},
    {"Sha384Case3", authSHA384, TBytes(20, 0xaa), TBytes(50, 0xdd),
     "88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b2a5ab39dc13814b94e3ab6e101a34f27"},
    {"Sha384Case6", authSHA384, TBytes(131, 0xaa), HashKeyFirst,
     "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952"},
    {"Sha384Case7", authSHA384, TBytes(131, 0xaa), LargerBoth,
     "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e"},
    {"Sha384KeyOfBlockSize", authSHA384, TBytes(128, 0xaa), JefeMessage,
     "0e554b8cffb21c72efdef77347f7ecb2bfb760da2ea3eaf4ee05a59960a2fc3adaf5b7404cc52c014d44b9658d02e45c"},
    {"Sha384KeyOverBlockSize", authSHA384, TBytes(129, 0xaa), JefeMessage,
     "806d7aab51d84fd5053c58dd7b79abd11a21444e5d73f764ba3175549a8ae3732f886347f5a612a1ce4827435609e298"},
    {"Sha512Case1", authSHA512, TBytes(20, 0x0b), HiThere,
     "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
     "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
    {"Sha512Case2", authSHA512, Jefe, JefeMessage,
     "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
     "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
    {"Sha512Case3", authSHA512, TBytes(20, 0xaa), TBytes(50, 0xdd),
     "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39"
     "bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"},
    {"Sha512Case6", authSHA512, TBytes(131, 0xaa), HashKeyFirst,
     "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
     "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
    {"Sha512Case7", authSHA512, TBytes(131, 0xaa), LargerBoth,
     "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944"
     "b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"},
};

} // namespace

// The name lambda returns each row's Name; gtest rejects duplicate or non-alphanumeric names, so
// every Name in HmacCases must be unique.
INSTANTIATE_TEST_SUITE_P(Published, HmacVectors, testing::ValuesIn(HmacCases),
                         [](const testing::TestParamInfo<THmacCase>& AInfo) { return std::string(AInfo.param.Name); });

// Ku is the expected master key from the password, and Kul is that key localised with RfcEngineId.
struct TKeyCase {
    TSnmpAuthProtocol Protocol;
    const char* Ku;
    const char* Kul;
};

inline void PrintTo(const TKeyCase& ACase, std::ostream* AOut)
{
    *AOut << AuthProtocols.Name(ACase.Protocol);
}

class PasswordKeyVectors : public testing::TestWithParam<TKeyCase> {};

// The localised key is built from the computed Ku, not the expected one, so a wrong Ku makes both
// checks fail.
TEST_P(PasswordKeyVectors, MasterAndLocalisedKey)
{
    const TKeyCase& c = GetParam();
    const TBytes ku = PasswordToKey(c.Protocol, Text("maplesyrup"));
    EXPECT_EQ(ToHex(ku), ToHex(Hex(c.Ku)));
    EXPECT_EQ(ToHex(LocalizeKey(c.Protocol, ku, RfcEngineId)), ToHex(Hex(c.Kul)));
}

// MD5 and SHA-1: RFC 3414 A.3.1 and A.3.2. SHA-2 has no published example; those rows come
// from the same algorithm written out with Python's hashlib.
INSTANTIATE_TEST_SUITE_P(Maplesyrup, PasswordKeyVectors, testing::Values(
    TKeyCase{authMD5, "9faf3283884e92834ebc9847d8edd963", "526f5eed9fcce26f8964c2930787d82b"},
    TKeyCase{authSHA1, "9fb5cc0381497b3793528939ff788d5d79145211", "6695febc9288e36282235fc7151f128497b38f3f"},
    TKeyCase{authSHA224, "282a5867ee9aac639ad59df9572c7d3ac0fbc13a905b6df07dbbf00b",
             "0bd8827c6e29f8065e08e09237f177e410f69b90e1782be682075674"},
    TKeyCase{authSHA256, "ab51014d1e077f6017df2b12bee5f5aa72993177e9bb569c4dff5a4ca0b4afac",
             "8982e0e549e866db361a6b625d84cccc11162d453ee8ce3a6445c2d6776f0f8b"},
    TKeyCase{authSHA384,
             "e06eccdf2c68a06ed034723c9c26e0db3b669e1e2efed49150b55377a2e98f383c86fb836857444654b287c93f51ff64",
             "3b298f16164a11184279d5432bf169e2d2a48307de02b3d3f7e2b4f36eb6f0455a53689a3937eea07319a633d2ccba78"},
    TKeyCase{authSHA512,
             "7e4396de5aadc77be853819b98c9406265b3a9c37cc3176569847a4e4f6fba63"
             "dd3a73d04924d31a63f95a601f9385af6be4ed1b37f87d040f7c6ed6f8d38a91",
             "22a5a36cedfcc085807a128d7bc6c2382167ad6c0dbc5fdff856740f3d84c099"
             "ad1ea87a8db096714d9788bd544047c9021e4229ce27e4c0a69250adfcffbb0b"}),
    [](const testing::TestParamInfo<TKeyCase>& AInfo) {
        // Protocol names can contain '-', which gtest does not accept in parameter names, so each
        // '-' is removed.
        std::string name = AuthProtocols.Name(AInfo.param.Protocol);
        std::erase(name, '-');
        return name;
    });

// Each password's key must equal a plain hash of its 1 MiB cyclic expansion, whatever chunking the
// library uses internally.
TEST(PasswordToKey, EqualsTheDigestOfTheWholeExpansion)
{
    // Lengths around the chunking: one byte, not dividing the chunk, longer than a chunk,
    // longer than the expansion itself (only its first megabyte counts).
    std::vector<TBytes> passwords = {Text("x"), Text("abc"), Text("maplesyrup"), TBytes(16385, 0)};
    // i*7 + i/256 makes neighbouring bytes differ and shifts the pattern every 256 bytes, so
    // misaligned chunks give different digests; 16385 is one past 16384.
    for (size_t i = 0; i < passwords.back().size(); ++i)
        passwords.back()[i] = static_cast<uint8_t>(i * 7 + i / 256);
    // Five bytes longer than the expansion, with i % 251 so the pattern does not line up with
    // power-of-two offsets; ExpandPassword copies exactly the first 0x100000 bytes, so any bytes
    // past that must not affect the key.
    TBytes huge(0x100000 + 5);
    for (size_t i = 0; i < huge.size(); ++i)
        huge[i] = static_cast<uint8_t>(i % 251);
    passwords.push_back(huge);

    // MD5 and SHA-256 use 64-byte blocks and SHA-512 uses 128-byte blocks, so both block sizes are
    // exercised.
    for (const TSnmpAuthProtocol protocol : {authMD5, authSHA256, authSHA512})
        for (const TBytes& password : passwords)
            EXPECT_EQ(ToHex(PasswordToKey(protocol, password)), ToHex(HashBytes(protocol, ExpandPassword(password))))
                << AuthProtocols.Name(protocol) << ", password of " << password.size() << " bytes";
}

TEST(PasswordToKey, UmlautsContributeTheirUtf8Bytes)
{
    const TBytes password = Text("Gr\xC3\xBC\xC3\x9F" "e");  // "Grüße" in UTF-8: 7 bytes for 5 characters
    ASSERT_EQ(password.size(), 7u);
    // MD5 is pinned to a fixed digest; the other two protocols are checked against the plain
    // expansion.
    EXPECT_EQ(ToHex(PasswordToKey(authMD5, password)), ToHex(Hex("8b18dafed991b2f39085e24de9d34dec")));
    for (const TSnmpAuthProtocol protocol : {authSHA1, authSHA384})
        EXPECT_EQ(ToHex(PasswordToKey(protocol, password)), ToHex(HashBytes(protocol, ExpandPassword(password))))
            << AuthProtocols.Name(protocol);
}

TEST(LocalizeKey, AnyEngineIdLengthIncludingEmpty)
{
    // This is the MD5 master key from the password table.
    const TBytes ku = Hex("9faf3283884e92834ebc9847d8edd963");
    TBytes joined = ku;
    joined.insert(joined.end(), ku.begin(), ku.end());
    // With an empty engine ID the localised key is the hash of Ku followed directly by Ku, which
    // shows that the engine ID sits between the two copies.
    EXPECT_EQ(ToHex(LocalizeKey(authMD5, ku, {})), ToHex(HashBytes(authMD5, joined)));
    // Different engine IDs must give different localised keys from the same master key.
    EXPECT_NE(LocalizeKey(authMD5, ku, Hex("80 00 1F 88 04")), LocalizeKey(authMD5, ku, RfcEngineId));
}

// Name labels the instance; Expected is the derived privacy key in hex.
struct TPrivKeyCase {
    const char* Name;
    TSnmpAuthProtocol Auth;
    TSnmpPrivProtocol Priv;
    const char* Expected;
};

// Parameters show by name in failure messages.
inline void PrintTo(const TPrivKeyCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class DerivePrivKeyVectors : public testing::TestWithParam<TPrivKeyCase> {};

TEST_P(DerivePrivKeyVectors, FromMaplesyrup)
{
    const TPrivKeyCase& c = GetParam();
    const TBytes key = DerivePrivKey(c.Auth, c.Priv, Text("maplesyrup"), RfcEngineId);
    // The length is checked apart from the content so that a length mismatch is reported plainly.
    EXPECT_EQ(key.size(), PrivKeyLength(c.Priv));
    EXPECT_EQ(ToHex(key), ToHex(Hex(c.Expected)));
}

// Both extensions written out with Python's hashlib from their description.
INSTANTIATE_TEST_SUITE_P(Extensions, DerivePrivKeyVectors, testing::Values(
    TPrivKeyCase{"Md5Aes256", authMD5, TSnmpPrivProtocol::privAES256,
                 "526f5eed9fcce26f8964c2930787d82bfa24a92467426c2f4b09192be10dfaec"},
    TPrivKeyCase{"Md5Aes256C", authMD5, TSnmpPrivProtocol::privAES256C,
                 "526f5eed9fcce26f8964c2930787d82b79eff44a90650ee0a3a40abfac5acc12"},
    TPrivKeyCase{"Md5Aes192C", authMD5, TSnmpPrivProtocol::privAES192C,
                 "526f5eed9fcce26f8964c2930787d82b79eff44a90650ee0"},
    TPrivKeyCase{"Sha1Aes192", authSHA1, TSnmpPrivProtocol::privAES192,
                 "6695febc9288e36282235fc7151f128497b38f3f505e07eb"},
    TPrivKeyCase{"Sha1Aes256", authSHA1, TSnmpPrivProtocol::privAES256,
                 "6695febc9288e36282235fc7151f128497b38f3f505e07eb9af25568fa1f5dbe"},
    TPrivKeyCase{"Sha1Aes256C", authSHA1, TSnmpPrivProtocol::privAES256C,
                 "6695febc9288e36282235fc7151f128497b38f3f9b8b6d78936ba6e7d19dfd9c"},
    TPrivKeyCase{"Sha224Aes256C", authSHA224, TSnmpPrivProtocol::privAES256C,
                 "0bd8827c6e29f8065e08e09237f177e410f69b90e1782be68207567422c34be4"},
    TPrivKeyCase{"Sha512Des", authSHA512, TSnmpPrivProtocol::privDES, "22a5a36cedfcc085807a128d7bc6c238"}),
    [](const testing::TestParamInfo<TPrivKeyCase>& AInfo) { return std::string(AInfo.param.Name); });

// For MD5 with AES-256, the 16-byte localised key is followed by the 16-byte MD5 of itself: 16 +
// 16 = 32 bytes.
TEST(DerivePrivKey, HashExtensionAppendsTheDigestOfTheKey)
{
    const TBytes kul = LocalizedKey(authMD5, "maplesyrup");
    TBytes expected = kul;
    const TBytes digest = HashBytes(authMD5, kul);
    expected.insert(expected.end(), digest.begin(), digest.end());
    EXPECT_EQ(ToHex(DerivePrivKey(authMD5, TSnmpPrivProtocol::privAES256, Text("maplesyrup"), RfcEngineId)),
              ToHex(expected));
}

// For SHA-1 with AES-256C, the next block comes from treating the 20-byte localised key as a
// password and localising again. Only 12 of its bytes are taken to reach 32. Both variants share
// the first 20 bytes and differ after them.
TEST(DerivePrivKey, ReLocalisationUsesTheLastBlockAsPassword)
{
    const TBytes kul = LocalizedKey(authSHA1, "maplesyrup");
    TBytes expected = kul;
    const TBytes block = LocalizeKey(authSHA1, PasswordToKey(authSHA1, kul), RfcEngineId);
    expected.insert(expected.end(), block.begin(), block.begin() + 12);
    const TBytes c = DerivePrivKey(authSHA1, TSnmpPrivProtocol::privAES256C, Text("maplesyrup"), RfcEngineId);
    const TBytes hashed = DerivePrivKey(authSHA1, TSnmpPrivProtocol::privAES256, Text("maplesyrup"), RfcEngineId);
    EXPECT_EQ(ToHex(c), ToHex(expected));
    EXPECT_NE(c, hashed);
    EXPECT_EQ(ToHex(TByteView(c).first(20)), ToHex(TByteView(hashed).first(20)));
}

// The 32-byte SHA-256 localised key already covers every AES length, so each derived key is a
// prefix of it.
TEST(DerivePrivKey, LongDigestsAreCutNeverExtended)
{
    const TBytes kul256 = LocalizedKey(authSHA256, "maplesyrup");
    for (const TSnmpPrivProtocol priv : {TSnmpPrivProtocol::privAES128, TSnmpPrivProtocol::privAES192,
                                         TSnmpPrivProtocol::privAES256, TSnmpPrivProtocol::privAES192C,
                                         TSnmpPrivProtocol::privAES256C})
        EXPECT_EQ(ToHex(DerivePrivKey(authSHA256, priv, Text("maplesyrup"), RfcEngineId)),
                  ToHex(TByteView(kul256).first(PrivKeyLength(priv))))
            << PrivProtocols.Name(priv);

    // The 64-byte SHA-512 key is cut to the 16 bytes DES asks for, and privNone yields an empty
    // key.
    const TBytes kul512 = LocalizedKey(authSHA512, "maplesyrup");
    EXPECT_EQ(ToHex(DerivePrivKey(authSHA512, TSnmpPrivProtocol::privDES, Text("maplesyrup"), RfcEngineId)),
              ToHex(TByteView(kul512).first(16)));
    EXPECT_TRUE(DerivePrivKey(authSHA1, TSnmpPrivProtocol::privNone, Text("maplesyrup"), RfcEngineId).empty());
}
