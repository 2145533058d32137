// The SNMPv3 side of a session: USM messages, engine discovery, keys and reports.
#include "snmp/session.h"
#include "snmp/conversation.h"

#include "snmp/ber.h"
#include "snmp/crypto/aes.h"
#include "snmp/crypto/byte_order.h"
#include "snmp/crypto/des.h"
#include "snmp/crypto/hmac.h"
#include "snmp/crypto/protocol_facts.h"
#include "snmp/crypto/usm_keys.h"
#include "snmp/crypto/wipe.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"
#include "util/text_format.h"

#include <algorithm>
#include <openssl/crypto.h>

namespace Snmp {

namespace {

// Bits of the one-octet msgFlags: SecurityFlags combines them for requests, and ParseV3Response
// and SettleV3 test them on responses.
constexpr uint8_t kFlagAuth = 0x01;
constexpr uint8_t kFlagPriv = 0x02;
constexpr uint8_t kFlagReportable = 0x04;
// Written as msgMaxSize into every message this file builds.
constexpr int32_t kMsgMaxSize = 65507;
// Written as msgSecurityModel, and required in every response ParseV3Response accepts.
constexpr int32_t kUsmSecurityModel = 3;
// Upper bound for entry.Pass in SettleV3; once it is reached, a discovery report fails the request
// instead of resending it.
constexpr int kMaxPasses = 3;

// SettleV3 answers these two report OIDs with a resend carrying the agent's data, not with a
// failure.
constexpr const char* kUnknownEngineId = "1.3.6.1.6.3.15.1.1.4.0";
constexpr const char* kNotInTimeWindow = "1.3.6.1.6.3.15.1.1.2.0";

// The sizes are compared first, so std::equal never reads past the end of B.
bool SameBytes(TByteView A, TByteView B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin());
}

// Returns a copy of A followed by B; the AES IV is built from two nested calls.
TBytes Concat(TByteView A, TByteView B)
{
    TBytes result(A.begin(), A.end());
    BerAppend(result, B);
    return result;
}

// Leaves the vector empty, which is what the FAuthKey.empty() and FPrivKey.empty() checks in
// ParseV3Response detect.
void Discard(TBytes& ABytes)
{
    Wipe(ABytes);
    ABytes.clear();
}

} // namespace

// Turns a normalized report OID into a German message; any OID not listed falls through to a
// generic text that quotes it.
std::string ReportMessage(const std::string& AOid)
{
    if (AOid == "1.3.6.1.6.3.15.1.1.1.0")
        return "SNMPv3: Die Sicherheitsstufe wird für diesen Benutzer nicht unterstützt "
               "(Auth-/Priv-Einstellung prüfen).";
    if (AOid == "1.3.6.1.6.3.15.1.1.3.0")
        return "SNMPv3: Unbekannter Benutzername.";
    if (AOid == "1.3.6.1.6.3.15.1.1.5.0")
        return "SNMPv3: Authentifizierung fehlgeschlagen - Auth-Passwort oder Auth-Protokoll falsch.";
    if (AOid == "1.3.6.1.6.3.15.1.1.6.0")
        return "SNMPv3: Entschlüsselung fehlgeschlagen - Privacy-Passwort oder Privacy-Protokoll falsch.";
    if (AOid == kNotInTimeWindow)
        return "SNMPv3: Zeitsynchronisation mit dem Agenten fehlgeschlagen (notInTimeWindow).";
    if (AOid == kUnknownEngineId)
        return "SNMPv3: Engine-ID des Agenten unbekannt.";
    if (AOid == "1.3.6.1.6.3.12.1.5.0" || AOid == "1.3.6.1.6.3.12.1.4.0")
        return "SNMPv3: Unbekannter oder nicht verfügbarer Kontext.";
    return "SNMPv3: Der Agent meldet einen Fehler (Report " + AOid + ").";
}

// Reportable is always set. authNone yields noAuthNoPriv even when a privacy protocol is chosen;
// for example, SHA with privNone gives 0x05.
uint8_t TSnmpSession::SecurityFlags() const
{
    if (FSettings.AuthProtocol == TSnmpAuthProtocol::authNone)
        return kFlagReportable;
    if (FSettings.PrivProtocol == TSnmpPrivProtocol::privNone)
        return kFlagReportable | kFlagAuth;
    return kFlagReportable | kFlagAuth | kFlagPriv;
}

// Stores the agent's boots and time together with a local steady-clock mark, which EngineTimeNow
// extrapolates from.
void TSnmpSession::SyncEngineTime(int32_t ABoots, int32_t ATime)
{
    FEngineBoots = ABoots;
    FEngineTime = ATime;
    FEngineSync = std::chrono::steady_clock::now();
}

int32_t TSnmpSession::EngineTimeNow() const
{
    // Elapsed time is truncated to whole seconds: synced at 1000 and read 12.7 s later, this gives
    // 1012.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - FEngineSync);
    return static_cast<int32_t>(FEngineTime + elapsed.count());
}

void TSnmpSession::UpdateKeys()
{
    // The keys depend on both protocols, both passwords and the engine ID, so a change to any of
    // them, including a new engine ID from discovery, yields a new signature.
    const std::string signature =
        Util::Format("%d|%d|%s|%s|%s", static_cast<int>(FSettings.AuthProtocol), static_cast<int>(FSettings.PrivProtocol),
               FSettings.AuthPassword.c_str(), FSettings.PrivPassword.c_str(),
               BytesToHex(FEngineId, 0, static_cast<int32_t>(FEngineId.size())).c_str());
    // Same inputs: the cached keys are reused, and FKeyDerivations is not counted.
    if (signature == FKeySig)
        return;
    // Both keys are cleared before the password checks. If one of them throws, no stale key
    // survives and FKeySig keeps its old value, so the next call tries again.
    Discard(FAuthKey);
    Discard(FPrivKey);
    if (FSettings.AuthProtocol != TSnmpAuthProtocol::authNone) {
        if (FSettings.AuthPassword.empty())
            throw ESnmpAuthError("SNMPv3: Kein Auth-Passwort angegeben.");
        // The password key is localized to FEngineId, so a key derived before discovery does not
        // match the agent's.
        FAuthKey = LocalizeKey(FSettings.AuthProtocol, PasswordToKey(FSettings.AuthProtocol, TextBytes(FSettings.AuthPassword)), FEngineId);
        // Without auth, no privacy key is derived either, whatever PrivProtocol says.
        if (FSettings.PrivProtocol != TSnmpPrivProtocol::privNone) {
            if (FSettings.PrivPassword.empty())
                throw ESnmpAuthError("SNMPv3: Kein Privacy-Passwort angegeben.");
            // The privacy key also depends on the auth protocol, which DerivePrivKey receives as
            // well.
            FPrivKey = DerivePrivKey(FSettings.AuthProtocol, FSettings.PrivProtocol, TextBytes(FSettings.PrivPassword), FEngineId);
        }
    }
    ++FKeyDerivations;
    FKeySig = signature;
}

TBytes TSnmpSession::BuildV3Message(int32_t AMsgId, TByteView APdu, uint8_t AFlags, TByteView AEngineId,
                                   int32_t ABoots, int32_t ATime, const std::string& AUserName,
                                   const std::string& AContextName)
{
    // The scopedPDU is a SEQUENCE of contextEngineID, contextName and the encoded PDU.
    TBytes scoped;
    BerAppendTlv(scoped, BerTag::OctetString, AEngineId);
    BerAppendTlv(scoped, BerTag::OctetString, TextBytes(AContextName));
    BerAppend(scoped, APdu);
    scoped = BerTlv(BerTag::Sequence, scoped);

    TBytes msgData;
    TBytes privParams;
    if (AFlags & kFlagPriv) {
        // A fresh salt for each encrypted message, so no two messages share an IV.
        ++FSalt;
        TBytes ciphertext;
        if (FSettings.PrivProtocol == TSnmpPrivProtocol::privDES) {
            // For DES, the privacy parameters are 8 bytes: boots followed by the low 32 bits of
            // the salt. The IV is bytes 8 to 15 of the privacy key XORed with them, so FPrivKey
            // must hold at least 16 bytes.
            privParams = Concat(UInt32BE(static_cast<uint32_t>(ABoots)), UInt32BE(static_cast<uint32_t>(FSalt)));
            TBytes iv(FPrivKey.begin() + 8, FPrivKey.begin() + 16);
            for (size_t i = 0; i < 8; ++i)
                iv[i] ^= privParams[i];
            ciphertext = DesCbcEncrypt(FPrivKey, iv, scoped);
        } else {
            // For AES, the 8-byte salt itself is the parameter, and the IV is boots, time and
            // salt: 4 + 4 + 8 = 16 bytes.
            privParams = UInt64BE(FSalt);
            const TBytes iv = Concat(Concat(UInt32BE(static_cast<uint32_t>(ABoots)),
                                            UInt32BE(static_cast<uint32_t>(ATime))),
                                     privParams);
            ciphertext = AesCfbEncrypt(FPrivKey, iv, scoped);
        }
        // The ciphertext travels as an OCTET STRING in place of the plain scopedPDU.
        msgData = BerTlv(BerTag::OctetString, ciphertext);
    } else {
        msgData = std::move(scoped);
    }

    const size_t authLength = (AFlags & kFlagAuth) ? AuthParamLength(FSettings.AuthProtocol) : 0;
    TBytes usm;
    BerAppendTlv(usm, BerTag::OctetString, AEngineId);
    BerAppend(usm, BerInteger(ABoots));
    BerAppend(usm, BerInteger(ATime));
    BerAppendTlv(usm, BerTag::OctetString, TextBytes(AUserName));
    const size_t authInUsm = usm.size() + 2;   // tag and one length octet: L is at most 48
    // A zero-filled placeholder of the MAC's length. The HMAC is computed over the message with
    // these zeros in place and then written over them.
    BerAppendTlv(usm, BerTag::OctetString, TBytes(authLength, 0));
    BerAppendTlv(usm, BerTag::OctetString, privParams);
    const TBytes usmElement = BerTlv(BerTag::Sequence, usm);
    // The USM SEQUENCE is wrapped once more in an OCTET STRING, as msgSecurityParameters.
    const TBytes securityParameters = BerTlv(BerTag::OctetString, usmElement);

    // The header: msgID, msgMaxSize, one flags octet and the security model.
    TBytes global = BerInteger(AMsgId);
    BerAppend(global, BerInteger(kMsgMaxSize));
    BerAppendTlv(global, BerTag::OctetString, TBytes{AFlags});
    BerAppend(global, BerInteger(kUsmSecurityModel));

    TBytes body = BerInteger(3);
    BerAppendTlv(body, BerTag::Sequence, global);
    // The offset of the msgSecurityParameters TLV within the body, recorded before it is appended.
    const size_t securityInBody = body.size();
    BerAppend(body, securityParameters);
    BerAppend(body, msgData);
    TBytes message = BerTlv(BerTag::Sequence, body);

    if (authLength > 0) {
        // Each size difference is the length of one TLV header. For example, a 4-byte message
        // header, securityInBody 21, two 2-byte headers and authInUsm 40 place the MAC at byte 69.
        const size_t offset = (message.size() - body.size()) + securityInBody +
                              (securityParameters.size() - usmElement.size()) + (usmElement.size() - usm.size()) +
                              authInUsm;
        // Only the first authLength bytes of the HMAC go into the message.
        TBytes mac = HmacBytes(FSettings.AuthProtocol, message, FAuthKey);
        std::copy_n(mac.begin(), authLength, message.begin() + static_cast<std::ptrdiff_t>(offset));
        Discard(mac);
    }
    return message;
}

// Returns false for any datagram to be dropped: wrong version or model, a bad MAC, or missing
// keys. Malformed BER is left to the reader, whose exceptions SettleV3 catches.
bool TSnmpSession::ParseV3Response(TByteView ADatagram, TV3Response& R) const
{
    R = TV3Response{};
    TBerReader reader(ADatagram);
    reader.Expect(BerTag::Sequence);
    if (reader.ReadInteger() != 3)
        return false;
    reader.Expect(BerTag::Sequence);
    R.MsgId = reader.ReadInteger();
    // msgMaxSize is read and not used.
    reader.ReadInteger();
    const TByteView flags = reader.ReadOctets();
    // An empty flags string is rejected before flags[0] is read.
    if (flags.empty())
        return false;
    R.Flags = flags[0];
    if (reader.ReadInteger() != kUsmSecurityModel)
        return false;

    const int32_t securityLength = reader.Expect(BerTag::OctetString);
    // The end of msgSecurityParameters, so the reader skips anything left over inside it.
    const int32_t securityEnd = reader.Pos() + securityLength;
    reader.Expect(BerTag::Sequence);
    const TByteView engineId = reader.ReadOctets();
    R.EngineId.assign(engineId.begin(), engineId.end());
    R.Boots = static_cast<int32_t>(reader.ReadInteger());
    R.Time = static_cast<int32_t>(reader.ReadInteger());
    // The user name is skipped.
    reader.ReadOctets();
    const TByteView authParams = reader.ReadOctets();
    // The view points into ADatagram, so this difference is the MAC's offset within the datagram.
    const auto authStart = authParams.data() - ADatagram.data();
    const TByteView privParams = reader.ReadOctets();
    reader.Seek(securityEnd);

    if (R.Flags & kFlagAuth) {
        // Verification needs a derived key, a MAC of exactly the expected length and the same
        // engine ID the key was localized to.
        if (FAuthKey.empty() || authParams.size() != AuthParamLength(FSettings.AuthProtocol) ||
            !SameBytes(R.EngineId, FEngineId))
            return false;
        // Mirrors the sender: the HMAC is recomputed over a copy whose MAC bytes are zeroed.
        TBytes copy(ADatagram.begin(), ADatagram.end());
        std::fill_n(copy.begin() + authStart, authParams.size(), uint8_t{0});
        TBytes mac = HmacBytes(FSettings.AuthProtocol, copy, FAuthKey);
        // CRYPTO_memcmp takes the same time wherever the bytes differ.
        const bool equal = CRYPTO_memcmp(mac.data(), authParams.data(), authParams.size()) == 0;
        Discard(mac);
        if (!equal)
            return false;
        R.Authentic = true;
    }

    TBytes decrypted;
    TByteView plaintext;
    if (R.Flags & kFlagPriv) {
        // Decryption is attempted only for an authenticated message; both DES and AES carry 8-byte
        // privacy parameters.
        if (!R.Authentic || FPrivKey.empty() || privParams.size() != 8)
            return false;
        const TByteView ciphertext = reader.ReadOctets();
        if (FSettings.PrivProtocol == TSnmpPrivProtocol::privDES) {
            TBytes iv(FPrivKey.begin() + 8, FPrivKey.begin() + 16);
            for (size_t i = 0; i < 8; ++i)
                iv[i] ^= privParams[i];
            decrypted = DesCbcDecrypt(FPrivKey, iv, ciphertext);
        } else {
            // The IV uses the boots and time from the response, not the local clock.
            const TBytes iv = Concat(Concat(UInt32BE(static_cast<uint32_t>(R.Boots)),
                                            UInt32BE(static_cast<uint32_t>(R.Time))),
                                     privParams);
            decrypted = AesCfbDecrypt(FPrivKey, iv, ciphertext);
        }
        plaintext = decrypted;
    } else {
        // Unencrypted, the scopedPDU simply follows msgSecurityParameters in the datagram.
        plaintext = ADatagram.subspan(static_cast<size_t>(reader.Pos()));
    }

    TBerReader scoped(plaintext);
    scoped.Expect(BerTag::Sequence);
    // contextEngineID and contextName are skipped.
    scoped.ReadOctets();
    scoped.ReadOctets();
    TParsedPdu pdu = ParsePdu(scoped);
    Wipe(decrypted);
    R.PduTag = pdu.Tag;
    R.ReqId = pdu.RequestId;
    R.ErrStatus = pdu.ErrorStatus;
    R.ErrIndex = pdu.ErrorIndex;
    R.Binds = std::move(pdu.Bindings);
    return true;
}

// Throws where CheckSettings would return a problem, for the two rules this session depends on.
void TSnmpSession::CheckV3Settings() const
{
    if (FSettings.UserName.empty())
        throw ESnmpAuthError("SNMPv3: Kein Benutzername angegeben.");
    if (FSettings.PrivProtocol != TSnmpPrivProtocol::privNone && FSettings.AuthProtocol == TSnmpAuthProtocol::authNone)
        throw ESnmpAuthError("SNMPv3: Verschlüsselung (Priv) erfordert Authentifizierung (Auth).");
}

TBytes TSnmpSession::BuildV3Request(TSnmpInFlight& AEntry, int32_t AMsgId)
{
    const int32_t requestId = NextRequestId();
    // The discovery probe is reportable only, with an empty engine ID, zero boots and time, no
    // user and no bindings, so the agent answers with a report carrying its engine ID and time.
    if (AEntry.Probe) {
        AEntry.Flags = kFlagReportable;
        return BuildV3Message(AMsgId, BuildPdu(PduTag::GetRequest, requestId, 0, 0, {}), AEntry.Flags, {}, 0, 0, {},
                              {});
    }
    // The keys are brought up to date before the message is signed; this throws when a needed
    // password is empty.
    UpdateKeys();
    const TSnmpRequest& r = AEntry.Request;
    // The flags are kept on the entry so that SettleV3 can require the same security level of the
    // answer.
    AEntry.Flags = SecurityFlags();
    return BuildV3Message(AMsgId, BuildPdu(r.PduTag, requestId, r.NonRepeaters, r.MaxRepetitions, r.Oids, r.Values),
                          AEntry.Flags, FEngineId, FEngineBoots, EngineTimeNow(), FSettings.UserName, FSettings.ContextName);
}

TSnmpSession::TSettle TSnmpSession::SettleV3(TByteView ADatagram, std::vector<TSnmpInFlight>& AFlight, size_t& AIndex,
                                           TSnmpReply& AReply)
{
    TV3Response response;
    // A datagram that fails to parse is ignored, so one bad packet does not end the exchange.
    try {
        if (!ParseV3Response(ADatagram, response))
            return TSettle::Ignore;
    } catch (...) {
        return TSettle::Ignore;
    }
    // The msgID must match a try still in flight; FindTry sets AIndex and AReply.Sent.
    if (!FindTry(AFlight, response.MsgId, AIndex, AReply.Sent))
        return TSettle::Ignore;
    TSnmpInFlight& entry = AFlight[AIndex];
    AReply.Tag = entry.Request.Tag;
    // A probe ends with the agent's engine ID and clock adopted; no PDU content is used.
    if (entry.Probe) {
        if (response.EngineId.empty())
            throw ESnmpAuthError("SNMPv3: Der Agent hat keine Engine-ID geliefert.");
        FEngineId = response.EngineId;
        SyncEngineTime(response.Boots, response.Time);
        return TSettle::Finished;
    }
    // A report may come at a lower security level; anything else must be protected as the
    // request was, or a forged answer could pass for the agent's.
    const uint8_t level = kFlagAuth | kFlagPriv;
    if (response.PduTag != PduTag::Report &&
        ((response.Flags & level) != (entry.Flags & level) || (!response.Authentic && (entry.Flags & kFlagAuth))))
        return TSettle::Ignore;
    // Only an authenticated response may move the engine clock.
    if (response.Authentic)
        SyncEngineTime(response.Boots, response.Time);

    if (response.PduTag == PduTag::Report) {
        // The first binding's OID names the report; with no bindings, the empty string falls to
        // the generic message.
        const std::string oid = response.Binds.empty() ? std::string() : NormalizeOid(response.Binds[0].Oid);
        if (oid == kUnknownEngineId || oid == kNotInTimeWindow) {
            if (oid == kUnknownEngineId)
                FEngineId = response.EngineId;
            SyncEngineTime(response.Boots, response.Time);
            // Once more with the engine's data, a few times at the most.
            if (++entry.Pass < kMaxPasses) {
                // The attempt count restarts, so the resend gets the full retries.
                entry.Attempt = 0;
                return TSettle::Resent;
            }
            // After kMaxPasses passes, the request fails with the time-window message, whichever
            // of the two reports came last.
            AReply.Fail(ESnmpAuthError(ReportMessage(kNotInTimeWindow)));
            return TSettle::Finished;
        }
        AReply.Fail(ESnmpAuthError(ReportMessage(oid)));
    } else if (response.PduTag != PduTag::Response) {
        // Any PDU other than Report or Response fails with its tag in hex.
        AReply.Fail(ESnmpError(Util::Format("SNMPv3: Unerwarteter PDU-Typ $%.2X", response.PduTag)));
    } else if (response.ErrStatus != TErrorStatus::noError) {
        AReply.Fail(ESnmpError::CreateStatus(response.ErrStatus, response.ErrIndex));
    } else {
        AReply.Bindings = std::move(response.Binds);
    }
    return TSettle::Finished;
}

} // namespace Snmp
