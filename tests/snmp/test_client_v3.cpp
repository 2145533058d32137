// The SNMPv3 exchange against a scripted agent, for what a real agent will not do on demand.
#include "snmp/ber.h"
#include "snmp/client.h"
#include "snmp/crypto/byte_order.h"
#include "snmp/pdu.h"
#include "tests/support/client_peer.h"
#include "tests/support/hex.h"
#include "tests/support/scripted_responder.h"
#include "tests/support/v3_test_agent.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Snmp;
using TestSupport::Hex;
using TestSupport::Join;
using TestSupport::kNotInTimeWindow;
using TestSupport::kSysName;
using TestSupport::kUnknownEngineIds;
using TestSupport::kUnknownUserNames;
using TestSupport::TReply;
using TestSupport::TScriptedResponder;
using TestSupport::TV3Message;
using TestSupport::TV3Request;
using TestSupport::TV3Responder;
using TestSupport::TV3TestAgent;

namespace {

// Runs the action and turns its outcome into a string the tests can compare. A timeout gets the
// prefix "timeout: " so it can be told apart from other errors with the same text. Other
// std::exception types give their what() text, and a normal return gives "no error". Handlers are
// tried in order, so the timeout handler must stay above the general one.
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

// The first Get needs one discovery message before the real request, and the second Get reuses
// what was learned. That makes three datagrams in all, not four.
TEST(ClientV3, DiscoveryPrecedesTheFirstRequestOnly)
{
    const TV3TestAgent agent(TSnmpAuthProtocol::authSHA256, TSnmpPrivProtocol::privAES128);
    TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
        return std::vector<TReply>{{agent.Response(r, "ok")}};
    });
    TSnmpClient client;
    agent.Configure(client, responder.Port());
    // The engine id is only known after the first Get, because the client learns it from the
    // discovery answer.
    EXPECT_EQ(client.Get({kSysName}).at(0).StrValue, "ok");
    EXPECT_EQ(client.EngineId(), agent.EngineId());
    EXPECT_EQ(client.Get({kSysName}).at(0).StrValue, "ok");

    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const TV3Request& discovery = requests[0];
    // Flags 0x04 is reportable with neither authentication nor privacy. The discovery therefore
    // carries no engine id, user, context, boots, time or bindings.
    EXPECT_EQ(discovery.Flags, 0x04);
    EXPECT_TRUE(discovery.EngineId.empty());
    EXPECT_TRUE(discovery.User.empty());
    EXPECT_TRUE(discovery.Context.empty());
    EXPECT_EQ(discovery.Boots, 0);
    EXPECT_EQ(discovery.Time, 0);
    EXPECT_TRUE(discovery.Pdu.Bindings.empty());
    // In both discovery and real requests the request id is the message id plus one, so the two
    // ids are tied together.
    EXPECT_EQ(discovery.Pdu.RequestId, discovery.MsgId + 1);
    for (size_t i = 1; i < 3; ++i) {
        // Flags 0x07 adds authentication and privacy to reportable. Boots is taken from the
        // agent's discovery answer. Time is checked with a lower bound only, since the client may
        // move it forward as seconds pass.
        EXPECT_EQ(requests[i].Flags, 0x07);
        EXPECT_EQ(requests[i].User, "tester");
        EXPECT_EQ(requests[i].Context, "ctx");
        EXPECT_EQ(requests[i].Boots, 5);
        EXPECT_GE(requests[i].Time, 1000);
        EXPECT_EQ(requests[i].Pdu.RequestId, requests[i].MsgId + 1);
        EXPECT_EQ(requests[i].Pdu.Bindings.at(0).Oid, kSysName);
    }
}

// Changing the host through ChangeSettings throws away the socket and the learned engine. Requests
// 0 and 1 share a source port, request 2 starts a fresh discovery from a new port, and request 3
// reuses that port.
TEST(ClientV3, ANewHostNameGetsANewSocketAndANewDiscovery)
{
    const TV3TestAgent agent(TSnmpAuthProtocol::authSHA1, TSnmpPrivProtocol::privDES);
    TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
        return std::vector<TReply>{{agent.Response(r, "ok")}};
    });
    TSnmpClient client;
    agent.Configure(client, responder.Port());
    EXPECT_EQ(client.Get({kSysName}).at(0).StrValue, "ok");
    ChangeSettings(client, [](TSnmpSettings& s) { s.Host = "localhost"; });
    EXPECT_EQ(client.Get({kSysName}).at(0).StrValue, "ok");

    const auto requests = responder.Requests();
    const auto ports = responder.SourcePorts();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_TRUE(requests[2].EngineId.empty()) << "the engine is discovered again";
    EXPECT_EQ(ports[0], ports[1]);
    EXPECT_NE(ports[1], ports[2]);
    EXPECT_EQ(ports[2], ports[3]);
}

// Replies are matched only by msgID. Shifting the msgID by 7 leaves the reply unmatched, so Get
// times out, while shifting only the PDU request id is still accepted. rfind with position 0 equal
// to 0 is a starts-with check.
TEST(ClientV3, MatchingRestsOnTheMessageIdAlone)
{
    const TV3TestAgent agent(TSnmpAuthProtocol::authSHA1, TSnmpPrivProtocol::privNone);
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

// Each case answers every request in the same way. Requests counts the datagrams after discovery,
// which is why 1 is added when checking. Three notInTimeWindow reports stop the client after three
// attempts. unknownEngineID reports count toward the same limit of three before the final
// notInTimeWindow error. An empty report leaves the OID part of the message blank. Error status 17
// at index 1 ends after one request.
TEST(ClientV3, ReportsAndUnexpectedPdus)
{
    const TV3TestAgent agent(TSnmpAuthProtocol::authSHA256, TSnmpPrivProtocol::privAES128);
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
             // A SetRequest (tag 0xA3) sent back as a reply is rejected, and its tag is quoted in
             // hex with a $ prefix.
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
    // Reads the msgID out of the raw request: it enters the outer SEQUENCE, skips the version
    // INTEGER and enters the header SEQUENCE, whose first INTEGER is the msgID. The msgID is
    // echoed so the client matches the reply. The message leaves EngineId at its default, so the
    // client must raise the missing-engine error rather than time out.
    TScriptedResponder responder([](const TBytes& ARequest, size_t) {
        // Echo the message id back in a report that names no engine.
        TBerReader reader(ARequest);
        reader.Expect(BerTag::Sequence);
        reader.Skip(BerTag::Integer);
        reader.Expect(BerTag::Sequence);
        const auto msgId = static_cast<int32_t>(reader.ReadInteger());
        const TV3TestAgent noEngine(TSnmpAuthProtocol::authNone, TSnmpPrivProtocol::privNone);
        TV3Message m;
        m.MsgId = msgId;
        m.Pdu = BuildPdu(PduTag::Report, 0, 0, 0, {kUnknownEngineIds});
        return std::vector<TReply>{{noEngine.Encode(m)}};
    });
    const TV3TestAgent agent(TSnmpAuthProtocol::authMD5, TSnmpPrivProtocol::privNone);
    TSnmpClient client;
    agent.Configure(client, responder.Port());
    EXPECT_EQ(ErrorOf([&] { client.Get({kSysName}); }), "SNMPv3: Der Agent hat keine Engine-ID geliefert.");
}

// The first answer comes from a copy of the agent with boots 9 and time 42. The client adopts
// these values and sends a freshly built message. That message's time may be 42 or 43 because a
// second can pass in between.
TEST(ClientV3, NotInTimeWindowResynchronisesAndTheNextPassSucceeds)
{
    TV3TestAgent agent(TSnmpAuthProtocol::authSHA512, TSnmpPrivProtocol::privAES256);
    TV3Responder responder(agent, [&](const TV3Request& r, size_t n) {
        if (n > 0)
            return std::vector<TReply>{{agent.Response(r, "synchronised")}};
        TV3TestAgent rebooted = agent;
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

// Each case builds a response that would otherwise be valid, with the right request id and the
// value "forged", then bends one field. The client must drop that datagram and end with its own
// timeout, never returning the value or raising another error. A 12-byte auth parameter does not
// match SHA-256's length, AES needs an 8-byte salt, and DES ciphertext must be a whole number of
// 8-byte blocks.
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
        const TV3TestAgent agent(c.Auth, c.Priv);
        TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
            // The request id is copied from the request so that the bent field is the only thing
            // wrong.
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

// Keys are derived once on the first Get. Changing the user and context leaves the count at 1.
// Changing the privacy password forces a second derivation. The 100 ms timeout keeps the failing
// call short.
TEST(ClientV3, KeysAreDerivedOnlyWhenTheirInputsChange)
{
    const TV3TestAgent agent(TSnmpAuthProtocol::authSHA256, TSnmpPrivProtocol::privAES128);
    TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
        return std::vector<TReply>{{agent.Response(r, "ok")}};
    });
    TSnmpClient client;
    agent.Configure(client, responder.Port());
    client.Get({kSysName});
    EXPECT_EQ(TSnmpClientPeer::KeyDerivations(client), 1u);
    client.Get({kSysName});
    ChangeSettings(client, [](TSnmpSettings& s) {
        s.UserName = "someone-else";
        s.ContextName = "";
    });
    client.Get({kSysName});
    EXPECT_EQ(TSnmpClientPeer::KeyDerivations(client), 1u);
    ChangeSettings(client, [](TSnmpSettings& s) {
        s.PrivPassword = "privpass2";
        s.TimeoutMs = 100;
    });
    ErrorOf([&] { client.Get({kSysName}); });   // the agent cannot read it now; only the count matters
    EXPECT_EQ(TSnmpClientPeer::KeyDerivations(client), 2u);
}

TEST(ClientV3, MissingCredentialsAreRefusedBeforeSending)
{
    const TV3TestAgent agent(TSnmpAuthProtocol::authSHA1, TSnmpPrivProtocol::privDES);
    TV3Responder responder(agent, [&](const TV3Request& r, size_t) {
        return std::vector<TReply>{{agent.Response(r, "ok")}};
    });
    // Each case takes away one credential. The auth-none case shows that privacy without
    // authentication is refused with its own message rather than a password message. A new client
    // per case means no case inherits state from another.
    struct Case { std::function<void(TSnmpSettings&)> Change; const char* Message; };
    const Case cases[] = {
        {[](TSnmpSettings& s) { s.UserName = ""; }, "SNMPv3: Kein Benutzername angegeben."},
        {[](TSnmpSettings& s) { s.AuthProtocol = TSnmpAuthProtocol::authNone; },
         "SNMPv3: Verschlüsselung (Priv) erfordert Authentifizierung (Auth)."},
        {[](TSnmpSettings& s) { s.AuthPassword = ""; }, "SNMPv3: Kein Auth-Passwort angegeben."},
        {[](TSnmpSettings& s) { s.PrivPassword = ""; }, "SNMPv3: Kein Privacy-Passwort angegeben."},
    };
    for (const Case& c : cases) {
        TSnmpClient client;
        agent.Configure(client, responder.Port());
        ChangeSettings(client, c.Change);
        EXPECT_EQ(ErrorOf([&] { client.Get({kSysName}); }), c.Message);
    }
}

// Discovery is not encrypted and uses no salt, so request i carries start plus i. If start is 10,
// request 1 uses salt 11. DES sends boots 5 in four bytes followed by the low 32 bits of the salt.
// AES sends the whole salt as 8 big-endian bytes.
TEST(ClientV3, EveryEncryptedMessageAdvancesTheSalt)
{
    for (const TSnmpPrivProtocol priv : {TSnmpPrivProtocol::privDES, TSnmpPrivProtocol::privAES192}) {
        const TV3TestAgent agent(TSnmpAuthProtocol::authSHA1, priv);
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
            EXPECT_EQ(requests[i].PrivParams, expected) << PrivProtocols.Name(priv) << " message " << i;
        }
    }
}
