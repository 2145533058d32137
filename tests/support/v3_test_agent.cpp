/*
 * Plays the agent side of SNMPv3 in tests, with a fixed engine id, keys derived from fixed
 * passwords and hand-built BER messages. TV3TestAgent parses incoming requests into TV3Request and
 * decrypts the scoped PDU when the priv bit is set. It builds Response and Report messages through
 * Reply and Encode, and Encode encrypts and fills in the HMAC. Configure gives a TSnmpClient the
 * same user, passwords and protocols, so both sides derive the same keys. TV3Responder wraps a
 * scripted UDP responder: a request with an empty engine id gets a Report naming
 * kUnknownEngineIds, and every other request goes to the test's handler with a running count.
 */
#include "tests/support/v3_test_agent.h"

#include "snmp/ber.h"
#include "snmp/crypto/aes.h"
#include "snmp/crypto/byte_order.h"
#include "snmp/crypto/des.h"
#include "snmp/crypto/hmac.h"
#include "snmp/crypto/protocol_facts.h"
#include "snmp/crypto/usm_keys.h"
#include "snmp/errors.h"
#include "tests/support/hex.h"

#include <algorithm>

namespace TestSupport {

using namespace Snmp;

namespace {

TBytes Copy(TByteView AView) { return TBytes(AView.begin(), AView.end()); }

// Four big-endian bytes of boots, four of time, then the salt; e.g. boots 7 and time 300 give 00
// 00 00 07 00 00 01 2C followed by the salt bytes.
TBytes AesIv(const TBytes& ASalt, int32_t ABoots, int32_t ATime)
{
    return Join({UInt32BE(static_cast<uint32_t>(ABoots)), UInt32BE(static_cast<uint32_t>(ATime)), ASalt});
}

} // namespace

// Concatenates the parts in the given order through BerAppend; the parts must already be encoded.
TBytes Join(std::initializer_list<TByteView> AParts)
{
    TBytes result;
    for (const TByteView part : AParts)
        BerAppend(result, part);
    return result;
}

TV3TestAgent::TV3TestAgent(TSnmpAuthProtocol AAuth, TSnmpPrivProtocol APriv)
    : FAuth(AAuth), FPriv(APriv), FEngineId(Hex("80 00 1F 88 04 74 77 2D 74 65 73 74"))
{
    // With authNone FAuthKey stays empty, and Encode then writes no MAC even when the auth bit is
    // set.
    if (AAuth != TSnmpAuthProtocol::authNone)
        FAuthKey = LocalizeKey(AAuth, PasswordToKey(AAuth, TextBytes("authpass1")), FEngineId);
    if (APriv != TSnmpPrivProtocol::privNone)
        FPrivKey = DerivePrivKey(AAuth, APriv, TextBytes("privpass1"), FEngineId);
}

void TV3TestAgent::Configure(TSnmpClient& AClient, uint16_t APort) const
{
    TSnmpSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = APort;
    settings.Version = TSnmpVersion::snmpV3;
    // A single attempt with a 300 ms timeout, so a request the test leaves unanswered fails
    // quickly.
    settings.TimeoutMs = 300;
    settings.Retries = 0;
    settings.UserName = "tester";
    settings.ContextName = "ctx";
    settings.AuthProtocol = FAuth;
    settings.AuthPassword = "authpass1";
    settings.PrivProtocol = FPriv;
    settings.PrivPassword = "privpass1";
    AClient.Reconfigure(settings);
}

TV3Request TV3TestAgent::Parse(const TBytes& AData) const
{
    TV3Request r;
    TBerReader reader(AData);
    reader.Expect(BerTag::Sequence);
    // Walks the message in wire order, discarding what the agent does not need: here the version,
    // then the size field, the security model and the authentication parameters, whose MAC is not
    // checked.
    reader.ReadInteger();
    reader.Expect(BerTag::Sequence);
    r.MsgId = static_cast<int32_t>(reader.ReadInteger());
    reader.ReadInteger();
    r.Flags = reader.ReadOctets()[0];
    reader.ReadInteger();
    // Enters the octet string that wraps the security parameters, so the USM sequence is read
    // next.
    reader.Expect(BerTag::OctetString);
    reader.Expect(BerTag::Sequence);
    r.EngineId = Copy(reader.ReadOctets());
    r.Boots = static_cast<int32_t>(reader.ReadInteger());
    r.Time = static_cast<int32_t>(reader.ReadInteger());
    const TByteView user = reader.ReadOctets();
    r.User.assign(user.begin(), user.end());
    reader.ReadOctets();
    r.PrivParams = Copy(reader.ReadOctets());
    // Without the priv bit, the rest of the message is the plaintext scoped PDU.
    TBytes scoped(AData.begin() + reader.Pos(), AData.end());
    if (r.Flags & 0x02)
        scoped = Decrypt(Copy(reader.ReadOctets()), r.PrivParams, r.Boots, r.Time);
    TBerReader inner(scoped);
    inner.Expect(BerTag::Sequence);
    // The context engine id is skipped; only the context name is kept.
    inner.ReadOctets();
    const TByteView context = inner.ReadOctets();
    r.Context.assign(context.begin(), context.end());
    r.Pdu = ParsePdu(inner);
    return r;
}

TV3Message TV3TestAgent::Reply(const TV3Request& ARequest, TBytes APdu) const
{
    TV3Message m;
    m.MsgId = ARequest.MsgId;
    // Keeps the request's two low flag bits, the ones Encode treats as auth (0x01) and priv
    // (0x02), and clears all others.
    m.Flags = ARequest.Flags & 0x03;
    m.EngineId = FEngineId;
    m.Boots = Boots;
    m.Time = Time;
    m.User = ARequest.User;
    m.Pdu = std::move(APdu);
    return m;
}

TBytes TV3TestAgent::Response(const TV3Request& ARequest, const std::string& AValue) const
{
    const TBytes value = BerTlv(BerTag::OctetString, TextBytes(AValue));
    // The answer always binds kSysName to AValue, whatever the request asked for.
    return Encode(Reply(ARequest, BuildPdu(PduTag::Response, static_cast<int32_t>(ARequest.Pdu.RequestId), 0, 0,
                                          {kSysName}, {value})));
}

TBytes TV3TestAgent::Report(const TV3Request& ARequest, const std::vector<std::string>& AOids, uint8_t AFlags) const
{
    TV3Message m = Reply(ARequest, BuildPdu(PduTag::Report, static_cast<int32_t>(ARequest.Pdu.RequestId), 0, 0,
                                            AOids, {BerTlv(0x41, Hex("01"))}));
    // AFlags replaces the request's flags, e.g. 0x00 for an unauthenticated, unencrypted report.
    m.Flags = AFlags;
    return Encode(m);
}

TBytes TV3TestAgent::Encode(const TV3Message& M) const
{
    TBytes scoped = BerTlv(BerTag::Sequence, Join({BerTlv(BerTag::OctetString, M.EngineId),
                                                   BerTlv(BerTag::OctetString, {}), M.Pdu}));
    TBytes privParams = M.PrivParams;
    TBytes msgData = scoped;
    if (M.Flags & 0x02) {
        // Used as the salt when the message carries none.
        if (privParams.empty())
            privParams = Hex("00 00 00 07 12 34 56 78");
        msgData = BerTlv(BerTag::OctetString,
                         M.Ciphertext ? *M.Ciphertext : Encrypt(scoped, privParams, M.Boots, M.Time));
    }
    // An explicit AuthLength wins; otherwise the auth bit selects the protocol's length, else 0.
    const size_t authLength = M.AuthLength ? *M.AuthLength : (M.Flags & 0x01) ? AuthParamLength(FAuth) : 0;
    const TBytes usmHead = Join({BerTlv(BerTag::OctetString, M.EngineId), BerInteger(M.Boots), BerInteger(M.Time),
                                 BerTlv(BerTag::OctetString, TextBytes(M.User))});
    const TBytes usmContent = Join({usmHead, BerTlv(BerTag::OctetString, TBytes(authLength, 0)),
                                    BerTlv(BerTag::OctetString, privParams)});
    const TBytes usm = BerTlv(BerTag::Sequence, usmContent);
    const TBytes securityParameters = BerTlv(BerTag::OctetString, usm);
    const TBytes version = BerInteger(M.Version);
    const TBytes flags = M.EmptyFlags ? TBytes{} : TBytes{M.Flags};
    const TBytes global = BerTlv(BerTag::Sequence, Join({BerInteger(M.MsgId), BerInteger(65507),
                                                         BerTlv(BerTag::OctetString, flags),
                                                         BerInteger(M.SecurityModel)}));
    const TBytes body = Join({version, global, securityParameters, msgData});
    TBytes message = BerTlv(BerTag::Sequence, body);
    // The MAC is computed over the whole message while the auth field holds zeros, then copied
    // into that field, so it must come after all other bytes are final.
    if ((M.Flags & 0x01) && !FAuthKey.empty()) {
        // The auth parameter's value follows the user name inside the USM sequence.
        const size_t offset = (message.size() - body.size()) + version.size() + global.size() +
                              (securityParameters.size() - usm.size()) + (usm.size() - usmContent.size()) +
                              usmHead.size() + 2;
        const TBytes mac = HmacBytes(FAuth, message, FAuthKey);
        // At most authLength bytes are copied, truncating a longer MAC to the field's size.
        std::copy_n(mac.begin(), std::min(authLength, mac.size()), message.begin() + static_cast<long>(offset));
    }
    return message;
}

TBytes TV3TestAgent::Encrypt(const TBytes& APlain, const TBytes& ASalt, int32_t ABoots, int32_t ATime) const
{
    if (FPriv == TSnmpPrivProtocol::privDES)
        return DesCbcEncrypt(FPrivKey, DesIv(ASalt), APlain);
    return AesCfbEncrypt(FPrivKey, AesIv(ASalt, ABoots, ATime), APlain);
}

TBytes TV3TestAgent::DesIv(const TBytes& ASalt) const
{
    // Bytes 8 to 15 of the privacy key, XORed with the first eight bytes of the salt.
    TBytes iv(FPrivKey.begin() + 8, FPrivKey.begin() + 16);
    for (size_t i = 0; i < 8; ++i)
        iv[i] ^= ASalt[i];
    return iv;
}

TBytes TV3TestAgent::Decrypt(const TBytes& ACipher, const TBytes& ASalt, int32_t ABoots, int32_t ATime) const
{
    if (FPriv == TSnmpPrivProtocol::privDES)
        return DesCbcDecrypt(FPrivKey, DesIv(ASalt), ACipher);
    return AesCfbDecrypt(FPrivKey, AesIv(ASalt, ABoots, ATime), ACipher);
}

TV3Responder::TV3Responder(const TV3TestAgent& AAgent, THandler AHandler)
    : FAgent(AAgent), FHandler(std::move(AHandler)),
      FResponder([this](const TBytes& AData, size_t) { return Answer(AData); })
{
}

std::vector<TV3Request> TV3Responder::Requests() const
{
    std::vector<TV3Request> parsed;
    for (const TBytes& r : FResponder.Requests())
        parsed.push_back(FAgent.Parse(r));
    return parsed;
}

std::vector<TReply> TV3Responder::Answer(const TBytes& AData)
{
    TV3Request request;
    try {
        request = FAgent.Parse(AData);
    } catch (const ESnmpError&) {
        return {};   // undecryptable under the agent's keys: a real agent drops it too
    }
    // An empty engine id is the discovery request; it gets a Report with flags 0x00 and never
    // reaches the handler.
    if (request.EngineId.empty())
        return {{FAgent.Report(request, {kUnknownEngineIds}, 0x00)}};
    // The handler receives FHandled's value from before the increment, and discovery requests do
    // not advance it.
    return FHandler(request, FHandled++);
}

} // namespace TestSupport
