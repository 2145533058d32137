/*
 * Checks that the crypto functions reject bad input by throwing exactly std::runtime_error with a
 * fixed message. Each TFailureCase row pairs a label, a lambda that makes one bad call, and the
 * text it must raise. A single loop runs every row and fails the row if nothing is thrown.
 * Otherwise it compares the dynamic exception type and the message. Rows where two inputs are
 * wrong fix the order in which the library runs its checks.
 */
#include "snmp/crypto/aes.h"
#include "snmp/crypto/des.h"
#include "snmp/crypto/hash.h"
#include "snmp/crypto/hmac.h"
#include "snmp/crypto/usm_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <typeinfo>

using namespace Snmp;

namespace {

// One table row: Situation only labels failure output, Call must throw, and Message is compared
// character by character with what().
struct TFailureCase {
    const char* Situation;
    std::function<void()> Call;
    const char* Message;
};

// Every buffer holds byte 1, so only its length matters. The lengths sit just around the valid
// ones: 7 and 8 for DES, 15, 16 and 17 for the AES IV and 128-bit key, 13 as a non-multiple of 8,
// and 33 as one past the longest AES key.
const TBytes Bytes7(7, 1), Bytes8(8, 1), Bytes13(13, 1), Bytes15(15, 1), Bytes16(16, 1), Bytes17(17, 1),
    Bytes33(33, 1);
// authNone is the protocol every hashing row here rejects; Md5 and Aes128 are valid choices, so
// the other argument in a row is the one at fault.
constexpr auto NoHash = TSnmpAuthProtocol::authNone;
constexpr auto Md5 = TSnmpAuthProtocol::authMD5;
constexpr auto Aes128 = TSnmpPrivProtocol::privAES128;

} // namespace

// Every input check raises the general exception class with its exact text; where two
// inputs are wrong, the one checked first decides.
TEST(CryptoFailures, ExactTextsOfTheGeneralExceptionClass)
{
    // Three rows pin the check order: an empty password wins over authNone, a bad AES IV wins over
    // a bad key, and a DES length of 13 wins over a 7-byte key. A cast to 7, outside the
    // enumeration, is handled the same way as authNone.
    const TFailureCase cases[] = {
        {"HashBytes, authNone", [] { HashBytes(NoHash, Bytes8); }, "Kein Hash-Algorithmus gewählt"},
        {"HashBytes, value outside the enumeration", [] { HashBytes(static_cast<TSnmpAuthProtocol>(7), Bytes8); },
         "Kein Hash-Algorithmus gewählt"},
        {"THasher, authNone", [] { THasher hasher(NoHash); }, "Kein Hash-Algorithmus gewählt"},
        {"HmacBytes, authNone", [] { HmacBytes(NoHash, Bytes8, Bytes16); }, "Kein Hash-Algorithmus gewählt"},
        {"LocalizeKey, authNone", [] { LocalizeKey(NoHash, Bytes16, Bytes8); }, "Kein Hash-Algorithmus gewählt"},
        {"PasswordToKey, authNone", [] { PasswordToKey(NoHash, Bytes8); }, "Kein Hash-Algorithmus gewählt"},
        {"PasswordToKey, empty password", [] { PasswordToKey(Md5, {}); }, "Leeres SNMPv3-Passwort"},
        {"PasswordToKey, empty password and authNone", [] { PasswordToKey(NoHash, {}); }, "Leeres SNMPv3-Passwort"},
        {"DerivePrivKey, authNone", [] { DerivePrivKey(NoHash, Aes128, Bytes8, Bytes8); },
         "Kein Hash-Algorithmus gewählt"},
        {"DerivePrivKey, empty password", [] { DerivePrivKey(Md5, Aes128, {}, Bytes8); }, "Leeres SNMPv3-Passwort"},
        {"AesExpandKey, 15 bytes", [] { AesExpandKey(Bytes15); }, "Ungültige AES-Schlüssellänge"},
        {"AesExpandKey, 17 bytes", [] { AesExpandKey(Bytes17); }, "Ungültige AES-Schlüssellänge"},
        {"AesExpandKey, 33 bytes", [] { AesExpandKey(Bytes33); }, "Ungültige AES-Schlüssellänge"},
        {"AesExpandKey, empty", [] { AesExpandKey({}); }, "Ungültige AES-Schlüssellänge"},
        {"AesCfbEncrypt, key of 8 bytes", [] { AesCfbEncrypt(Bytes8, Bytes16, Bytes16); },
         "Ungültige AES-Schlüssellänge"},
        {"AesCfbEncrypt, IV of 15 bytes", [] { AesCfbEncrypt(Bytes16, Bytes15, Bytes16); },
         "AES-CFB: IV muss 16 Byte lang sein"},
        {"AesCfbDecrypt, IV of 17 bytes", [] { AesCfbDecrypt(Bytes16, Bytes17, Bytes16); },
         "AES-CFB: IV muss 16 Byte lang sein"},
        {"AesCfbDecrypt, IV and key wrong", [] { AesCfbDecrypt(Bytes8, Bytes8, Bytes16); },
         "AES-CFB: IV muss 16 Byte lang sein"},
        {"DesKeySchedule, 7 bytes", [] { DesKeySchedule(Bytes7); }, "DES-Schlüssel zu kurz"},
        {"DesCbcEncrypt, key of 7 bytes", [] { DesCbcEncrypt(Bytes7, Bytes8, Bytes16); }, "DES-Schlüssel zu kurz"},
        {"DesCbcDecrypt, key of 7 bytes", [] { DesCbcDecrypt(Bytes7, Bytes8, Bytes16); }, "DES-Schlüssel zu kurz"},
        {"DesCbcDecrypt, 13 bytes", [] { DesCbcDecrypt(Bytes8, Bytes8, Bytes13); },
         "DES: Länge ist kein Vielfaches von 8"},
        {"DesCbcDecrypt, 13 bytes and key wrong", [] { DesCbcDecrypt(Bytes7, Bytes8, Bytes13); },
         "DES: Länge ist kein Vielfaches von 8"},
        {"DesCbcEncrypt, IV of 7 bytes", [] { DesCbcEncrypt(Bytes8, Bytes7, Bytes16); },
         "DES-CBC: IV muss 8 Byte lang sein"},
        {"DesCbcDecrypt, IV of 16 bytes", [] { DesCbcDecrypt(Bytes8, Bytes16, Bytes16); },
         "DES-CBC: IV muss 8 Byte lang sein"},
    };
    for (const TFailureCase& c : cases) {
        try {
            c.Call();
            // ADD_FAILURE records the miss without leaving the test, so the remaining rows still
            // run.
            ADD_FAILURE() << "no exception: " << c.Situation;
        } catch (const std::exception& e) {
            // The exception is caught by base reference, so typeid sees its dynamic type; a class
            // derived from runtime_error would fail here even if its text matched.
            EXPECT_EQ(typeid(e), typeid(std::runtime_error)) << c.Situation;
            // EXPECT_STREQ compares the contents of the C strings, not their addresses.
            EXPECT_STREQ(e.what(), c.Message) << c.Situation;
        }
    }
}
