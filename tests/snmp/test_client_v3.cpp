// The SNMPv3 exchange against a scripted agent, for what a real agent will not do on demand.
#include "snmp/ber.h"
#include "snmp/client.h"
#include "snmp/crypto/aes.h"
#include "snmp/crypto/byte_order.h"
#include "snmp/crypto/des.h"
#include "snmp/crypto/hmac.h"
#include "snmp/crypto/protocol_facts.h"
#include "snmp/crypto/usm_keys.h"
#include "snmp/pdu.h"
#include "tests/support/client_peer.h"
#include "tests/support/hex.h"
#include "tests/support/scripted_responder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Snmp;
using TestSupport::Hex;
using TestSupport::TReply;
using TestSupport::TScriptedResponder;

namespace {

constexpr const char* kSysName = "1.3.6.1.2.1.1.5.0";
constexpr const char* kNotInTimeWindow = "1.3.6.1.6.3.15.1.1.2.0";
constexpr const char* kUnknownEngineIds = "1.3.6.1.6.3.15.1.1.4.0";
constexpr const char* kUnknownUserNames = "1.3.6.1.6.3.15.1.1.3.0";

TBytes Join(std::initializer_list<TByteView> AParts)
{
    TBytes result;
    for (const TByteView part : AParts)
        BerAppend(result, part);
    return result;
}

// The header and USM fields of one message, either way.
struct TV3Header {
    int32_t MsgId = 0;
    uint8_t Flags = 0;
    TBytes EngineId;
    int32_t Boots = 0;
    int32_t Time = 0;
    std::string User;
};

// What the test agent read from one request.
struct TV3Request : TV3Header {
    TBytes PrivParams;
    std::string Context;
    TParsedPdu Pdu;
};

// One message as the test agent sends it; every part can be bent for a test.
struct TV3Message : TV3Header {
    std::optional<size_t> AuthLength;     // default: the protocol's length when authenticated
    TBytes PrivParams;                    // default: 8 bytes when encrypted
    std::optional<TBytes> Ciphertext;     // default: the scoped PDU encrypted with PrivParams
    int64_t Version = 3;
    int64_t SecurityModel = 3;
    bool EmptyFlags = false;
    TBytes Pdu;
};

// The agent's side of USM, written from the protocol documents and independent of the client.
class TTestAgent {
public:
    TTestAgent(TSnmpAuthProtocol AAuth, TSnmpPrivProtocol APriv)
        : FAuth(AAuth), FPriv(APriv), FEngineId(Hex("80 00 1F 88 04 74 77 2D 74 65 73 74"))
    {
        if (AAuth != TSnmpAuthProtocol::authNone)
            FAuthKey = LocalizeKey(AAuth, PasswordToKey(AAuth, TextBytes("authpass1")), FEngineId);
        if (APriv != TSnmpPrivProtocol::privNone)
            FPrivKey = DerivePrivKey(AAuth, APriv, TextBytes("privpass1"), FEngineId);
    }

    const TBytes& EngineId() const { return FEngineId; }
    int32_t Boots = 5;
    int32_t Time = 1000;

    void Configure(TSnmpClient& AClient, uint16_t APort) const
    {
        AClient.SetHost("127.0.0.1");
        AClient.SetPort(APort);
        AClient.SetVersion(TSnmpVersion::snmpV3);
        AClient.SetTimeout(300);
        AClient.SetRetries(0);
        AClient.SetUserName("tester");
        AClient.SetContextName("ctx");
        AClient.SetAuthProtocol(FAuth);
        AClient.SetAuthPassword("authpass1");
        AClient.SetPrivProtocol(FPriv);
        AClient.SetPrivPassword("privpass1");
    }

    TV3Request Parse(const TBytes& AData) const
    {
        TV3Request r;
        TBerReader reader(AData);
        reader.Expect(BerTag::Sequence);
        reader.ReadInteger();
        reader.Expect(BerTag::Sequence);
        r.MsgId = static_cast<int32_t>(reader.ReadInteger());
        reader.ReadInteger();
        r.Flags = reader.ReadOctets()[0];
        reader.ReadInteger();
        reader.Expect(BerTag::OctetString);
        reader.Expect(BerTag::Sequence);
        r.EngineId = Copy(reader.ReadOctets());
        r.Boots = static_cast<int32_t>(reader.ReadInteger());
        r.Time = static_cast<int32_t>(reader.ReadInteger());
        const TByteView user = reader.ReadOctets();
        r.User.assign(user.begin(), user.end());
        reader.ReadOctets();
        r.PrivParams = Copy(reader.ReadOctets());
        TBytes scoped(AData.begin() + reader.Pos(), AData.end());
        if (r.Flags & 0x02)
            scoped = Decrypt(Copy(reader.ReadOctets()), r.PrivParams, r.Boots, r.Time);
        TBerReader inner(scoped);
        inner.Expect(BerTag::Sequence);
        inner.ReadOctets();
        const TByteView context = inner.ReadOctets();
        r.Context.assign(context.begin(), context.end());
        r.Pdu = ParsePdu(inner);
        return r;
    }

    // A message from this agent about the given request, with the request's security level.
    TV3Message Reply(const TV3Request& ARequest, TBytes APdu) const
    {
        TV3Message m;
        m.MsgId = ARequest.MsgId;
        m.Flags = ARequest.Flags & 0x03;
        m.EngineId = FEngineId;
        m.Boots = Boots;
        m.Time = Time;
        m.User = ARequest.User;
        m.Pdu = std::move(APdu);
        return m;
    }

    TBytes Response(const TV3Request& ARequest, const std::string& AValue) const
    {
        const TBytes value = BerTlv(BerTag::OctetString, TextBytes(AValue));
        return Encode(Reply(ARequest, BuildPdu(PduTag::Response, static_cast<int32_t>(ARequest.Pdu.RequestId), 0, 0,
                                              {kSysName}, {value})));
    }

    TBytes Report(const TV3Request& ARequest, const std::vector<std::string>& AOids, uint8_t AFlags) const
    {
        TV3Message m = Reply(ARequest, BuildPdu(PduTag::Report, static_cast<int32_t>(ARequest.Pdu.RequestId), 0, 0,
                                                AOids, {BerTlv(0x41, Hex("01"))}));
        m.Flags = AFlags;
        return Encode(m);
    }

    TBytes Encode(const TV3Message& M) const
    {
        TBytes scoped = BerTlv(BerTag::Sequence, Join({BerTlv(BerTag::OctetString, M.EngineId),
                                                       BerTlv(BerTag::OctetString, {}), M.Pdu}));
        TBytes privParams = M.PrivParams;
        TBytes msgData = scoped;
        if (M.Flags & 0x02) {
            if (privParams.empty())
                privParams = Hex("00 00 00 07 12 34 56 78");
            msgData = BerTlv(BerTag::OctetString,
                             M.Ciphertext ? *M.Ciphertext : Encrypt(scoped, privParams, M.Boots, M.Time));
        }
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
        if ((M.Flags & 0x01) && !FAuthKey.empty()) {
            // The auth parameter's value follows the user name inside the USM sequence.
            const size_t offset = (message.size() - body.size()) + version.size() + global.size() +
                                  (securityParameters.size() - usm.size()) + (usm.size() - usmContent.size()) +
                                  usmHead.size() + 2;
            const TBytes mac = HmacBytes(FAuth, message, FAuthKey);
            std::copy_n(mac.begin(), std::min(authLength, mac.size()), message.begin() + static_cast<long>(offset));
        }
        return message;
    }

    TBytes Encrypt(const TBytes& APlain, const TBytes& ASalt, int32_t ABoots, int32_t ATime) const
    {
        if (FPriv == TSnmpPrivProtocol::privDES)
            return DesCbcEncrypt(FPrivKey, DesIv(ASalt), APlain);
        return AesCfbEncrypt(FPrivKey, AesIv(ASalt, ABoots, ATime), APlain);
    }

private:
    static TBytes Copy(TByteView AView) { return TBytes(AView.begin(), AView.end()); }
    TBytes DesIv(const TBytes& ASalt) const
    {
        TBytes iv(FPrivKey.begin() + 8, FPrivKey.begin() + 16);
        for (size_t i = 0; i < 8; ++i)
            iv[i] ^= ASalt[i];
        return iv;
    }
    static TBytes AesIv(const TBytes& ASalt, int32_t ABoots, int32_t ATime)
    {
        return Join({UInt32BE(static_cast<uint32_t>(ABoots)), UInt32BE(static_cast<uint32_t>(ATime)), ASalt});
    }
    TBytes Decrypt(const TBytes& ACipher, const TBytes& ASalt, int32_t ABoots, int32_t ATime) const
    {
        if (FPriv == TSnmpPrivProtocol::privDES)
            return DesCbcDecrypt(FPrivKey, DesIv(ASalt), ACipher);
        return AesCfbDecrypt(FPrivKey, AesIv(ASalt, ABoots, ATime), ACipher);
    }

    TSnmpAuthProtocol FAuth;
    TSnmpPrivProtocol FPriv;
    TBytes FEngineId;
    TBytes FAuthKey;
    TBytes FPrivKey;
};

// Answers discovery like an agent (unknownEngineID report) and hands every other request to
// the test's handler; records the parsed requests.
class TV3Responder {
public:
    using THandler = std::function<std::vector<TReply>(const TV3Request& ARequest, size_t ANumber)>;

    TV3Responder(const TTestAgent& AAgent, THandler AHandler)
        : FAgent(AAgent), FHandler(std::move(AHandler)),
          FResponder([this](const TBytes& AData, size_t) { return Answer(AData); })
    {
    }

    uint16_t Port() const { return FResponder.Port(); }
    std::vector<uint16_t> SourcePorts() const { return FResponder.SourcePorts(); }
    std::vector<TV3Request> Requests() const
    {
        std::vector<TV3Request> parsed;
        for (const TBytes& r : FResponder.Requests())
            parsed.push_back(FAgent.Parse(r));
        return parsed;
    }

private:
    std::vector<TReply> Answer(const TBytes& AData)
    {
        TV3Request request;
        try {
            request = FAgent.Parse(AData);
        } catch (const ESnmpError&) {
            return {};   // undecryptable under the agent's keys: a real agent drops it too
        }
        if (request.EngineId.empty())
            return {{FAgent.Report(request, {kUnknownEngineIds}, 0x00)}};
        return FHandler(request, FHandled++);
    }

    const TTestAgent& FAgent;
    THandler FHandler;
    size_t FHandled = 0;
    TScriptedResponder FResponder;
};

std::string ErrorOf(const std::function<void()>& AAction)
{
    try {
        AAction();
    } catch (const ESnmpTimeout& e) {
        return std::string("timeout: ") + e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(ClientV3, DiscoveryPrecedesTheFirstRequestOnly)
{
    const TTestAgent agent(TSnmpAuthProtocol::authSHA256, TSnmpPrivProtocol::privAES128);
    TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
        return std::vector<TReply>{{agent.Response(r, "ok")}};
    });
    TSnmpClient client;
    agent.Configure(client, responder.Port());
    EXPECT_EQ(client.Get({kSysName}).at(0).StrValue, "ok");
    EXPECT_EQ(client.EngineId(), agent.EngineId());
    EXPECT_EQ(client.Get({kSysName}).at(0).StrValue, "ok");

    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const TV3Request& discovery = requests[0];
    EXPECT_EQ(discovery.Flags, 0x04);
    EXPECT_TRUE(discovery.EngineId.empty());
    EXPECT_TRUE(discovery.User.empty());
    EXPECT_TRUE(discovery.Context.empty());
    EXPECT_EQ(discovery.Boots, 0);
    EXPECT_EQ(discovery.Time, 0);
    EXPECT_TRUE(discovery.Pdu.Bindings.empty());
    EXPECT_EQ(discovery.Pdu.RequestId, discovery.MsgId + 1);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(requests[i].Flags, 0x07);
        EXPECT_EQ(requests[i].User, "tester");
        EXPECT_EQ(requests[i].Context, "ctx");
        EXPECT_EQ(requests[i].Boots, 5);
        EXPECT_GE(requests[i].Time, 1000);
        EXPECT_EQ(requests[i].Pdu.RequestId, requests[i].MsgId + 1);
        EXPECT_EQ(requests[i].Pdu.Bindings.at(0).Oid, kSysName);
    }
}

TEST(ClientV3, ANewHostNameGetsANewSocketAndANewDiscovery)
{
    const TTestAgent agent(TSnmpAuthProtocol::authSHA1, TSnmpPrivProtocol::privDES);
    TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
        return std::vector<TReply>{{agent.Response(r, "ok")}};
    });
    TSnmpClient client;
    agent.Configure(client, responder.Port());
    EXPECT_EQ(client.Get({kSysName}).at(0).StrValue, "ok");
    client.SetHost("localhost");
    EXPECT_EQ(client.Get({kSysName}).at(0).StrValue, "ok");

    const auto requests = responder.Requests();
    const auto ports = responder.SourcePorts();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_TRUE(requests[2].EngineId.empty()) << "the engine is discovered again";
    EXPECT_EQ(ports[0], ports[1]);
    EXPECT_NE(ports[1], ports[2]);
    EXPECT_EQ(ports[2], ports[3]);
}

TEST(ClientV3, MatchingRestsOnTheMessageIdAlone)
{
    const TTestAgent agent(TSnmpAuthProtocol::authSHA1, TSnmpPrivProtocol::privNone);
    TV3Responder wrongMsgId(agent, [&](const TV3Request& r, size_t) {
        TV3Request other = r;
        other.MsgId += 7;
        return std::vector<TReply>{{agent.Response(other, "wrong msgID")}};
    });
    TSnmpClient a;
    agent.Configure(a, wrongMsgId.Port());
    EXPECT_EQ(ErrorOf([&] { a.Get({kSysName}); }).rfind("timeout: ", 0), 0u);

    TV3Responder wrongRequestId(agent, [&](const TV3Request& r, size_t) {
        TV3Request other = r;
        other.Pdu.RequestId += 7;
        return std::vector<TReply>{{agent.Response(other, "accepted")}};
    });
    TSnmpClient b;
    agent.Configure(b, wrongRequestId.Port());
    EXPECT_EQ(b.Get({kSysName}).at(0).StrValue, "accepted");
}

TEST(ClientV3, ReportsAndUnexpectedPdus)
{
    const TTestAgent agent(TSnmpAuthProtocol::authSHA256, TSnmpPrivProtocol::privAES128);
    struct Case {
        const char* What;
        std::function<TBytes(const TV3Request&, size_t)> Answer;
        std::string Message;
        size_t Requests;   // after discovery
    };
    const Case cases[] = {
        {"report without bindings", [&](const TV3Request& r, size_t) { return agent.Report(r, {}, 0x00); },
         "SNMPv3: Der Agent meldet einen Fehler (Report ).", 1},
        {"unknown user", [&](const TV3Request& r, size_t) { return agent.Report(r, {kUnknownUserNames}, 0x00); },
         "SNMPv3: Unbekannter Benutzername.", 1},
        {"unknown context", [&](const TV3Request& r, size_t) { return agent.Report(r, {"1.3.6.1.6.3.12.1.4.0"}, 0x01); },
         "SNMPv3: Unbekannter oder nicht verfügbarer Kontext.", 1},
        {"other report", [&](const TV3Request& r, size_t) { return agent.Report(r, {"1.3.6.1.6.3.99.0"}, 0x00); },
         "SNMPv3: Der Agent meldet einen Fehler (Report 1.3.6.1.6.3.99.0).", 1},
        {"set request as answer",
         [&](const TV3Request& r, size_t) {
             return agent.Encode(agent.Reply(r, BuildPdu(PduTag::SetRequest, 1, 0, 0, {kSysName})));
         },
         "SNMPv3: Unerwarteter PDU-Typ $A3", 1},
        {"three notInTimeWindow", [&](const TV3Request& r, size_t) { return agent.Report(r, {kNotInTimeWindow}, 0x01); },
         "SNMPv3: Zeitsynchronisation mit dem Agenten fehlgeschlagen (notInTimeWindow).", 3},
        {"two unknownEngineID then notInTimeWindow",
         [&](const TV3Request& r, size_t n) { return agent.Report(r, {n < 2 ? kUnknownEngineIds : kNotInTimeWindow}, 0x00); },
         "SNMPv3: Zeitsynchronisation mit dem Agenten fehlgeschlagen (notInTimeWindow).", 3},
        {"error status",
         [&](const TV3Request& r, size_t) {
             return agent.Encode(agent.Reply(r, BuildPdu(PduTag::Response, 1, 17, 1, {kSysName})));
         },
         "SNMP-Fehler: notWritable (Index 1)", 1},
    };
    for (const Case& c : cases) {
        TV3Responder responder(agent, [&](const TV3Request& r, size_t n) {
            return std::vector<TReply>{{c.Answer(r, n)}};
        });
        TSnmpClient client;
        agent.Configure(client, responder.Port());
        EXPECT_EQ(ErrorOf([&] { client.Get({kSysName}); }), c.Message) << c.What;
        EXPECT_EQ(responder.Requests().size(), 1 + c.Requests) << c.What;
    }
}

TEST(ClientV3, DiscoveryWithoutEngineIdIsAnError)
{
    TScriptedResponder responder([](const TBytes& ARequest, size_t) {
        // Echo the message id back in a report that names no engine.
        TBerReader reader(ARequest);
        reader.Expect(BerTag::Sequence);
        reader.Skip(BerTag::Integer);
        reader.Expect(BerTag::Sequence);
        const auto msgId = static_cast<int32_t>(reader.ReadInteger());
        const TTestAgent noEngine(TSnmpAuthProtocol::authNone, TSnmpPrivProtocol::privNone);
        TV3Message m;
        m.MsgId = msgId;
        m.Pdu = BuildPdu(PduTag::Report, 0, 0, 0, {kUnknownEngineIds});
        return std::vector<TReply>{{noEngine.Encode(m)}};
    });
    const TTestAgent agent(TSnmpAuthProtocol::authMD5, TSnmpPrivProtocol::privNone);
    TSnmpClient client;
    agent.Configure(client, responder.Port());
    EXPECT_EQ(ErrorOf([&] { client.Get({kSysName}); }), "SNMPv3: Der Agent hat keine Engine-ID geliefert.");
}

TEST(ClientV3, NotInTimeWindowResynchronisesAndTheNextPassSucceeds)
{
    TTestAgent agent(TSnmpAuthProtocol::authSHA512, TSnmpPrivProtocol::privAES256);
    TV3Responder responder(agent, [&](const TV3Request& r, size_t n) {
        if (n > 0)
            return std::vector<TReply>{{agent.Response(r, "synchronised")}};
        TTestAgent rebooted = agent;
        rebooted.Boots = 9;
        rebooted.Time = 42;
        return std::vector<TReply>{{rebooted.Report(r, {kNotInTimeWindow}, 0x01)}};
    });
    TSnmpClient client;
    agent.Configure(client, responder.Port());
    EXPECT_EQ(client.Get({kSysName}).at(0).StrValue, "synchronised");
    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].Boots, 5);
    EXPECT_EQ(requests[2].Boots, 9);
    EXPECT_GE(requests[2].Time, 42);
    EXPECT_LE(requests[2].Time, 43);
    EXPECT_NE(requests[2].MsgId, requests[1].MsgId) << "a new pass builds a new message";
}

TEST(ClientV3, DatagramsThatFailAnyCheckAreIgnored)
{
    struct Case {
        const char* What;
        TSnmpAuthProtocol Auth;
        TSnmpPrivProtocol Priv;
        std::function<void(TV3Message&)> Bend;
    };
    const Case cases[] = {
        {"foreign engine id", TSnmpAuthProtocol::authSHA1, TSnmpPrivProtocol::privNone,
         [](TV3Message& m) { m.EngineId = Hex("80 00 00 00 01 02 03"); }},
        {"12-byte auth parameter under SHA-256", TSnmpAuthProtocol::authSHA256, TSnmpPrivProtocol::privNone,
         [](TV3Message& m) { m.AuthLength = 12; }},
        {"7-byte privacy parameter", TSnmpAuthProtocol::authSHA256, TSnmpPrivProtocol::privAES128,
         [](TV3Message& m) { m.PrivParams = Hex("01 02 03 04 05 06 07"); m.Ciphertext = TBytes(40, 0x11); }},
        {"DES ciphertext of 13 bytes", TSnmpAuthProtocol::authMD5, TSnmpPrivProtocol::privDES,
         [](TV3Message& m) { m.Ciphertext = TBytes(13, 0x22); }},
        {"unauthenticated response to an authenticated request", TSnmpAuthProtocol::authSHA1,
         TSnmpPrivProtocol::privNone, [](TV3Message& m) { m.Flags = 0x00; }},
        {"authenticated but unencrypted response to an encrypted request", TSnmpAuthProtocol::authSHA1,
         TSnmpPrivProtocol::privAES128, [](TV3Message& m) { m.Flags = 0x01; }},
        {"msgVersion 1", TSnmpAuthProtocol::authSHA1, TSnmpPrivProtocol::privNone, [](TV3Message& m) { m.Version = 1; }},
        {"empty msgFlags", TSnmpAuthProtocol::authSHA1, TSnmpPrivProtocol::privNone,
         [](TV3Message& m) { m.EmptyFlags = true; }},
        {"security model 2", TSnmpAuthProtocol::authSHA1, TSnmpPrivProtocol::privNone,
         [](TV3Message& m) { m.SecurityModel = 2; }},
        {"auth flag without configured authentication", TSnmpAuthProtocol::authNone, TSnmpPrivProtocol::privNone,
         [](TV3Message& m) { m.Flags = 0x01; m.AuthLength = 12; }},
    };
    for (const Case& c : cases) {
        const TTestAgent agent(c.Auth, c.Priv);
        TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
            TV3Message bent = agent.Reply(r, BuildPdu(PduTag::Response, static_cast<int32_t>(r.Pdu.RequestId), 0, 0,
                                                      {kSysName}, {BerTlv(BerTag::OctetString, TextBytes("forged"))}));
            c.Bend(bent);
            return std::vector<TReply>{{agent.Encode(bent)}};
        });
        TSnmpClient client;
        agent.Configure(client, responder.Port());
        EXPECT_EQ(ErrorOf([&] { client.Get({kSysName}); }).rfind("timeout: Zeitüberschreitung", 0), 0u) << c.What;
    }
}

TEST(ClientV3, KeysAreDerivedOnlyWhenTheirInputsChange)
{
    const TTestAgent agent(TSnmpAuthProtocol::authSHA256, TSnmpPrivProtocol::privAES128);
    TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
        return std::vector<TReply>{{agent.Response(r, "ok")}};
    });
    TSnmpClient client;
    agent.Configure(client, responder.Port());
    client.Get({kSysName});
    EXPECT_EQ(TSnmpClientPeer::KeyDerivations(client), 1u);
    client.Get({kSysName});
    client.SetUserName("someone-else");
    client.SetContextName("");
    client.Get({kSysName});
    EXPECT_EQ(TSnmpClientPeer::KeyDerivations(client), 1u);
    client.SetPrivPassword("privpass2");
    client.SetTimeout(100);
    ErrorOf([&] { client.Get({kSysName}); });   // the agent cannot read it now; only the count matters
    EXPECT_EQ(TSnmpClientPeer::KeyDerivations(client), 2u);
}

TEST(ClientV3, MissingCredentialsAreRefusedBeforeSending)
{
    const TTestAgent agent(TSnmpAuthProtocol::authSHA1, TSnmpPrivProtocol::privDES);
    TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
        return std::vector<TReply>{{agent.Response(r, "ok")}};
    });
    struct Case { std::function<void(TSnmpClient&)> Change; const char* Message; };
    const Case cases[] = {
        {[](TSnmpClient& c) { c.SetUserName(""); }, "SNMPv3: Kein Benutzername angegeben."},
        {[](TSnmpClient& c) { c.SetAuthProtocol(TSnmpAuthProtocol::authNone); },
         "SNMPv3: Verschlüsselung (Priv) erfordert Authentifizierung (Auth)."},
        {[](TSnmpClient& c) { c.SetAuthPassword(""); }, "SNMPv3: Kein Auth-Passwort angegeben."},
        {[](TSnmpClient& c) { c.SetPrivPassword(""); }, "SNMPv3: Kein Privacy-Passwort angegeben."},
    };
    for (const Case& c : cases) {
        TSnmpClient client;
        agent.Configure(client, responder.Port());
        c.Change(client);
        EXPECT_EQ(ErrorOf([&] { client.Get({kSysName}); }), c.Message);
    }
}

TEST(ClientV3, EveryEncryptedMessageAdvancesTheSalt)
{
    for (const TSnmpPrivProtocol priv : {TSnmpPrivProtocol::privDES, TSnmpPrivProtocol::privAES192}) {
        const TTestAgent agent(TSnmpAuthProtocol::authSHA1, priv);
        TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
            return std::vector<TReply>{{agent.Response(r, "ok")}};
        });
        TSnmpClient client;
        agent.Configure(client, responder.Port());
        const uint64_t start = TSnmpClientPeer::Salt(client);
        client.Get({kSysName});
        client.Get({kSysName});
        const auto requests = responder.Requests();
        ASSERT_EQ(requests.size(), 3u);
        for (size_t i = 1; i < 3; ++i) {
            const uint64_t salt = start + i;
            const TBytes expected = priv == TSnmpPrivProtocol::privDES
                                        ? Join({UInt32BE(5), UInt32BE(static_cast<uint32_t>(salt))})
                                        : UInt64BE(salt);
            EXPECT_EQ(requests[i].PrivParams, expected) << PrivProtocolName(priv) << " message " << i;
        }
    }
}
