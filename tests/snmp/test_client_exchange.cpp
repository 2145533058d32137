// The client's request/response exchange against a scripted UDP responder on loopback.
#include "snmp/ber.h"
#include "snmp/client.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"
#include "tests/support/client_peer.h"
#include "tests/support/hex.h"
#include "tests/support/scripted_responder.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace Snmp;
using namespace std::chrono_literals;
using TestSupport::ResponseV2c;
using TestSupport::RequestIdOf;
using TestSupport::RequestPdu;
using TestSupport::TReply;
using TestSupport::TScriptedResponder;

namespace {

constexpr const char* kSysName = "1.3.6.1.2.1.1.5.0";

// A TSnmpClient aimed at the local responder with the given port, time-out and retries; every
// other setting keeps its default, which is a version that walks with GetBulk, as the Walk tests
// expect.
class TTestClient : public TSnmpClient {
public:
    explicit TTestClient(uint16_t APort, int32_t ATimeout = 1000, int32_t ARetries = 0)
        : TSnmpClient(Settings(APort, ATimeout, ARetries))
    {
    }

private:
    // Static so it can build the settings in the base-class initializer before the object exists.
    static TSnmpSettings Settings(uint16_t APort, int32_t ATimeout, int32_t ARetries)
    {
        TSnmpSettings settings;
        settings.Host = "127.0.0.1";
        settings.Port = APort;
        settings.TimeoutMs = ATimeout;
        settings.Retries = ARetries;
        return settings;
    }
};

TBytes OctetString(const std::string& AText)
{
    // The value form ResponseV2c takes: a complete OCTET STRING element around the text's bytes.
    return BerTlv(BerTag::OctetString, TextBytes(AText));
}

// A Get of sysName.0 answers with exactly AExpected.
void ExpectSysName(TSnmpClient& AClient, const std::string& AExpected)
{
    const auto binds = AClient.Get({kSysName});
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].StrValue, AExpected);
}

// Datagrams already sent reach the responder's thread within a few milliseconds on loopback.
size_t SettledRequestCount(const TScriptedResponder& AResponder)
{
    // Counting without the pause could miss a retry that was sent but not yet received.
    std::this_thread::sleep_for(100ms);
    return AResponder.Requests().size();
}

// A small agent over a sorted table: answers Get, GetNext and GetBulk like a v1 or v2c agent.
class TTableAgent {
public:
    // Rows keyed by arc vectors, so the map orders them arc by arc numerically: .2.9 sorts before
    // .2.10, unlike a text comparison.
    explicit TTableAgent(std::map<std::vector<uint32_t>, std::string> ARows) : FRows(std::move(ARows)) {}

    // Reads the version, skips the community, parses the PDU and answers each requested OID in
    // order.
    std::vector<TReply> Answer(const TBytes& ARequest) const
    {
        TBerReader reader(ARequest);
        reader.Expect(BerTag::Sequence);
        const int64_t version = reader.ReadInteger();
        reader.Skip(BerTag::OctetString);
        const TParsedPdu pdu = ParsePdu(reader);

        std::vector<std::string> oids;
        std::vector<TBytes> values;
        const auto add = [&](const std::string& AOid, TBytes AValue) {
            oids.push_back(AOid);
            values.push_back(std::move(AValue));
        };
        // For GetBulk the max-repetitions value travels in the error-index field, so each binding
        // gets that many rows; Get and GetNext get one row each.
        const int32_t rounds = pdu.Tag == PduTag::GetBulkRequest ? pdu.ErrorIndex : 1;
        for (const TSnmpVarBind& requested : pdu.Bindings) {
            std::vector<uint32_t> last = OidToArcs(requested.Oid);
            for (int32_t r = 0; r < rounds; ++r) {
                // Get looks up the exact OID; GetNext and GetBulk take the first row sorted after
                // it.
                auto next = pdu.Tag == PduTag::GetRequest ? FRows.find(last) : FRows.upper_bound(last);
                if (next == FRows.end()) {
                    // Past the table's end a v1 request gets status 2 (noSuchName) with index 1
                    // for the whole PDU, while v2c gets an endOfMibView for that binding and stops
                    // its repetitions.
                    if (version == 0)
                        return {{ResponseV2c(static_cast<int32_t>(pdu.RequestId), {requested.Oid}, {}, 2, 1)}};
                    // endOfMibView has an empty body, hence the two raw bytes; its OID repeats the
                    // last one reached.
                    add(Text(last), TBytes{ValueTag::EndOfMibView, 0x00});
                    break;
                }
                add(Text(next->first), OctetString(next->second));
                last = next->first;
            }
        }
        return {{ResponseV2c(static_cast<int32_t>(pdu.RequestId), oids, values)}};
    }

private:
    // Joins arcs with dots; an empty vector gives an empty string.
    static std::string Text(const std::vector<uint32_t>& AArcs)
    {
        std::string text;
        for (const uint32_t arc : AArcs)
            text += (text.empty() ? "" : ".") + std::to_string(arc);
        return text;
    }
    std::map<std::vector<uint32_t>, std::string> FRows;
};

// ifDescr.1..N plus the first row of the next column, so a walk must stop at the column's end.
std::map<std::vector<uint32_t>, std::string> DescrColumn(uint32_t ARows)
{
    std::map<std::vector<uint32_t>, std::string> rows;
    for (uint32_t i = 1; i <= ARows; ++i)
        rows[{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, i}] = "port" + std::to_string(i);
    rows[{1, 3, 6, 1, 2, 1, 2, 2, 1, 3, 1}] = "next column";
    return rows;
}

} // namespace

TEST(ClientExchange, AttemptsAreRetriesPlusOneAndEndInTimeout)
{
    struct Case { int32_t Retries; int32_t Timeout; size_t Sent; };
    // Attempts are retries + 1, e.g. {2, 60} sends three; -1 retries sends nothing yet still ends
    // in a time-out, and a zero or negative time-out still sends every attempt.
    const Case cases[] = {{0, 100, 1}, {1, 100, 2}, {2, 60, 3}, {-1, 100, 0}, {1, 0, 2}, {2, -5, 3}};
    for (const Case& c : cases) {
        // A silent responder: every request goes unanswered.
        TScriptedResponder silent([](const TBytes&, size_t) { return std::vector<TReply>{}; });
        TTestClient client(silent.Port(), c.Timeout, c.Retries);
        try {
            client.Get({kSysName});
            ADD_FAILURE() << "no time-out";
        } catch (const ESnmpTimeout& e) {
            EXPECT_EQ(e.what(), "Zeitüberschreitung: keine Antwort von 127.0.0.1:" + std::to_string(silent.Port()) +
                                    " (Host, Community und SNMP-Version prüfen)");
            // A time-out carries noError, which tells it apart from an error status reported by an
            // agent.
            EXPECT_EQ(e.ErrorStatus(), TErrorStatus::noError);
        }
        EXPECT_EQ(SettledRequestCount(silent), c.Sent) << "retries " << c.Retries << ", timeout " << c.Timeout;
        // Every attempt carries an id of its own, so that an answer tells which one it answers.
        const auto requests = silent.Requests();
        // Consecutive attempts must have consecutive ids, so a late answer can be matched to the
        // attempt it belongs to.
        for (size_t i = 1; i < requests.size(); ++i)
            EXPECT_EQ(RequestIdOf(requests[i]), RequestIdOf(requests[i - 1]) + 1) << "attempt " << i;
    }
}

TEST(ClientExchange, V3TimeoutTextNamesTheCredentials)
{
    // Nothing is sent here: the test peer builds the time-out error directly, and port 1161 only
    // appears in its text.
    TTestClient client(1161);
    // With v3 the hint names user, protocols and passwords instead of the community.
    ChangeSettings(client, [](TSnmpSettings& s) {
        s.Version = TSnmpVersion::snmpV3;
        s.Host = "agent.example";
    });
    EXPECT_STREQ(TSnmpClientPeer::TimeoutError(client).what(),
                 "Zeitüberschreitung: keine Antwort von agent.example:1161 (Host, SNMP-Version, Benutzer, "
                 "Protokolle und Passwörter prüfen)");
}

TEST(ClientExchange, UnrelatedDatagramsAreIgnoredWhileWaiting)
{
    TScriptedResponder responder([](const TBytes& ARequest, size_t) {
        const int32_t id = RequestIdOf(ARequest);
        // Only the last reply may be taken: a truncated packet, an impossible length, a foreign
        // id, a non-Response PDU and an answer from another source port must all be dropped while
        // the client keeps waiting.
        return std::vector<TReply>{
            {TestSupport::Hex("30 03 02 01")},                                              // broken
            {TestSupport::Hex("30 84 FF FF FF FF")},                                        // absurd length
            {ResponseV2c(id + 1, {kSysName}, {OctetString("other id")})},                  // foreign id
            {ResponseV2c(id, {kSysName}, {OctetString("wrong type")}, 0, 0, PduTag::GetRequest)},
            {ResponseV2c(id, {kSysName}, {OctetString("foreign port")}), 0ms, true},       // other source port
            {ResponseV2c(id, {kSysName}, {OctetString("real")}), 50ms},
        };
    });
    TTestClient client(responder.Port(), 2000, 0);
    ExpectSysName(client, "real");
    EXPECT_EQ(SettledRequestCount(responder), 1u);
}

TEST(ClientExchange, LateAnswerToAnEarlierAttemptIsAccepted)
{
    // Only the first attempt is answered, 150 ms late; with a 100 ms time-out the retry has gone
    // out by then, and the answer to the first attempt's id must still be accepted.
    TScriptedResponder responder([](const TBytes& ARequest, size_t ANumber) {
        if (ANumber > 0)
            return std::vector<TReply>{};
        return std::vector<TReply>{{ResponseV2c(RequestIdOf(ARequest), {kSysName}, {OctetString("late")}), 150ms}};
    });
    TTestClient client(responder.Port(), 100, 1);
    ExpectSysName(client, "late");
    // The original attempt plus one retry.
    EXPECT_EQ(SettledRequestCount(responder), 2u);
}

TEST(ClientExchange, ErrorStatusBecomesAnExceptionAndTheClientStaysUsable)
{
    // The first request gets status 2 with index 1, the second a normal answer.
    TScriptedResponder responder([](const TBytes& ARequest, size_t ANumber) {
        const int32_t id = RequestIdOf(ARequest);
        if (ANumber == 0)
            return std::vector<TReply>{{ResponseV2c(id, {kSysName}, {}, 2, 1)}};
        return std::vector<TReply>{{ResponseV2c(id, {kSysName}, {OctetString("ok")})}};
    });
    TTestClient client(responder.Port());
    try {
        client.Get({kSysName});
        FAIL() << "no error";
    } catch (const ESnmpTimeout&) {
        FAIL() << "status error reported as time-out";
    } catch (const ESnmpError& e) {
        EXPECT_STREQ(e.what(), "SNMP-Fehler: noSuchName (Index 1)");
        EXPECT_EQ(e.ErrorStatus(), TErrorStatus::noSuchName);
        EXPECT_EQ(e.ErrorIndex(), 1);
    }
    // The same client must work after the error.
    EXPECT_EQ(client.Get({kSysName}).at(0).StrValue, "ok");
    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(RequestIdOf(requests[1]), RequestIdOf(requests[0]) + 1) << "a failed id is not reused";
}

TEST(ClientExchange, RequestIdWrapsAfterItsLastValue)
{
    TScriptedResponder responder([](const TBytes& ARequest, size_t) {
        return std::vector<TReply>{{ResponseV2c(RequestIdOf(ARequest), {kSysName}, {OctetString("x")})}};
    });
    TTestClient client(responder.Port());
    // The last id used becomes 2147483631, so the next request takes 2147483632 and the one after
    // that wraps to 1.
    TSnmpClientPeer::SetLastRequestId(client, 2147483631);
    client.Get({kSysName});
    client.Get({kSysName});
    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(RequestIdOf(requests[0]), 2147483632);
    EXPECT_EQ(RequestIdOf(requests[1]), 1);
}

TEST(ClientExchange, NothingIsSentForAnEmptyListOrABulkOnV1)
{
    TScriptedResponder responder([](const TBytes&, size_t) { return std::vector<TReply>{}; });
    for (const TSnmpVersion version : {TSnmpVersion::snmpV1, TSnmpVersion::snmpV2c, TSnmpVersion::snmpV3}) {
        TTestClient client(responder.Port());
        ChangeSettings(client, [&](TSnmpSettings& s) { s.Version = version; });
        // An empty list returns empty for each version without sending anything.
        EXPECT_TRUE(client.Get({}).empty());
        EXPECT_TRUE(client.GetNext({}).empty());
    }
    TTestClient v1(responder.Port());
    ChangeSettings(v1, [](TSnmpSettings& s) { s.Version = TSnmpVersion::snmpV1; });
    try {
        // GetBulk is refused on v1 before anything is sent.
        v1.GetBulk({kSysName}, 10);
        FAIL() << "GetBulk accepted on v1";
    } catch (const ESnmpError& e) {
        EXPECT_STREQ(e.what(), "GETBULK ist mit SNMP v1 nicht möglich");
    }
    TTestClient v2(responder.Port());
    // An invalid OID anywhere in the list throws before sending, even after a valid one.
    EXPECT_THROW(v2.Get({"1.3.6.1", "1..3"}), ESnmpError);
    // All of the calls above together sent nothing.
    EXPECT_EQ(SettledRequestCount(responder), 0u);
}

TEST(ClientExchange, SetStringSendsUtf8OctetString)
{
    TScriptedResponder responder([](const TBytes& ARequest, size_t) {
        const TParsedPdu pdu = RequestPdu(ARequest);
        // Echoes the received string back, so the returned binding shows what arrived.
        return std::vector<TReply>{{ResponseV2c(static_cast<int32_t>(pdu.RequestId), {pdu.Bindings[0].Oid},
                                                {OctetString(pdu.Bindings[0].StrValue)})}};
    });
    TTestClient client(responder.Port());
    const TSnmpVarBind echoed = client.SetString("1.3.6.1.2.1.31.1.1.1.18.3", "Bürogebäude");
    EXPECT_EQ(echoed.StrValue, "Bürogebäude");
    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string wire = TestSupport::ToHex(requests[0]);
    // 'Bürogebäude' is 11 characters but 13 octets in UTF-8, hence the length 0D in front of the
    // string.
    EXPECT_NE(wire.find("04 0D 42 C3 BC 72 6F 67 65 62 C3 A4 75 64 65"), std::string::npos) << wire;
    EXPECT_EQ(RequestPdu(requests[0]).Tag, PduTag::SetRequest);
}

TEST(ClientExchange, SocketProblemsNameTheHost)
{
    TSnmpClient client;
    // A name under .invalid never resolves; the error must name the host and count as affecting
    // every request, not only this one.
    ChangeSettings(client, [](TSnmpSettings& s) { s.Host = "no-such-host.invalid"; });
    try {
        client.Get({kSysName});
        FAIL() << "unknown host accepted";
    } catch (const ESnmpTransportError& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-host.invalid"), std::string::npos) << e.what();
        EXPECT_FALSE(AffectsOnlyThisRequest(e)) << "nothing else can be asked either";
    }
    ChangeSettings(client, [](TSnmpSettings& s) { s.Host = ""; });
    // An empty host is a transport error as well.
    EXPECT_THROW(client.Get({kSysName}), ESnmpTransportError);
}

TEST(ClientExchange, ANewTargetGetsANewSocket)
{
    TScriptedResponder responder([](const TBytes& ARequest, size_t) {
        return std::vector<TReply>{{ResponseV2c(RequestIdOf(ARequest), {kSysName}, {OctetString("da")})}};
    });
    TScriptedResponder other([](const TBytes& ARequest, size_t) {
        return std::vector<TReply>{{ResponseV2c(RequestIdOf(ARequest), {kSysName}, {OctetString("dort")})}};
    });
    TTestClient client(responder.Port());
    ExpectSysName(client, "da");
    ExpectSysName(client, "da");
    // The same address under another name, then another port: each is a new target.
    ChangeSettings(client, [](TSnmpSettings& s) { s.Host = "localhost"; });
    ExpectSysName(client, "da");
    ChangeSettings(client, [&](TSnmpSettings& s) { s.Port = other.Port(); });
    ExpectSysName(client, "dort");
    // The first responder saw three requests: two from the first socket and one from the socket
    // opened for 'localhost', whose port must differ.
    const auto ports = responder.SourcePorts();
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0], ports[1]) << "the socket stays while the target does";
    EXPECT_NE(ports[1], ports[2]);
    ASSERT_EQ(other.SourcePorts().size(), 1u);
    // The new port gets a new socket again, not the one used for 'localhost'.
    EXPECT_NE(other.SourcePorts()[0], ports[2]);
}

TEST(Walk, BulkWalkStopsAtTheEndOfTheColumn)
{
    // 60 rows at 25 repetitions take three GetBulks: rows 1-25, 26-50, then 51-60 followed by the
    // next column's row, which ends the walk.
    const TTableAgent agent(DescrColumn(60));
    TScriptedResponder responder([&](const TBytes& ARequest, size_t) { return agent.Answer(ARequest); });
    TTestClient client(responder.Port());
    ChangeSettings(client, [](TSnmpSettings& s) { s.MaxRepetitions = 25; });
    // The leading space and dot in the root are tolerated here too.
    const auto rows = client.Walk(" .1.3.6.1.2.1.2.2.1.2");
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(rows.front().Oid, "1.3.6.1.2.1.2.2.1.2.1");
    EXPECT_EQ(rows.back().StrValue, "port60");
    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const TBytes& r : requests) {
        const TParsedPdu pdu = RequestPdu(r);
        EXPECT_EQ(pdu.Tag, PduTag::GetBulkRequest);
        // Non-repeaters travel in the error-status field, max-repetitions in the error-index
        // field.
        EXPECT_EQ(static_cast<int32_t>(pdu.ErrorStatus), 0) << "non-repeaters";
        EXPECT_EQ(pdu.ErrorIndex, 25);
    }
    // The third request starts from row 50, the last one received.
    EXPECT_EQ(RequestPdu(requests[2]).Bindings[0].Oid, "1.3.6.1.2.1.2.2.1.2.50");
}

TEST(Walk, TooBigHalvesTheRepetitionsAndTheWalkGoesOn)
{
    // The agent's buffer holds at most six rows; a larger GetBulk is answered with tooBig.
    const TTableAgent agent(DescrColumn(20));
    // Any GetBulk asking for more than six repetitions gets tooBig (status 1) with no bindings.
    TScriptedResponder responder([&](const TBytes& ARequest, size_t) {
        const TParsedPdu pdu = RequestPdu(ARequest);
        if (pdu.ErrorIndex > 6)
            return std::vector<TReply>{{ResponseV2c(static_cast<int32_t>(pdu.RequestId), {}, {}, 1, 0)}};
        return agent.Answer(ARequest);
    });
    TTestClient client(responder.Port());
    ChangeSettings(client, [](TSnmpSettings& s) { s.MaxRepetitions = 25; });
    const auto rows = client.Walk("1.3.6.1.2.1.2.2.1.2");
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.back().StrValue, "port20");
    // After halving, 20 rows at 6 per request take four requests: 1-6, 7-12, 13-18, then 19-20 and
    // the next column.
    std::vector<int32_t> asked;
    for (const TBytes& r : responder.Requests())
        asked.push_back(RequestPdu(r).ErrorIndex);
    // 25 and 12 are too big; 6 rows a request from then on.
    EXPECT_EQ(asked, (std::vector<int32_t>{25, 12, 6, 6, 6, 6}));
}

TEST(Walk, V1WalkUsesGetNextAndEndsOnNoSuchName)
{
    // A table of only three rows answered for v1, which runs past the end into noSuchName.
    const TTableAgent agent({{{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 1}, "lo"},
                             {{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 2}, "eth0"},
                             {{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 3}, "eth1"}});
    TScriptedResponder responder([&](const TBytes& ARequest, size_t) { return agent.Answer(ARequest); });
    TTestClient client(responder.Port());
    ChangeSettings(client, [](TSnmpSettings& s) { s.Version = TSnmpVersion::snmpV1; });
    const auto rows = client.Walk("1.3.6.1.2.1.2.2.1.2");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].StrValue, "eth1");
    const auto requests = responder.Requests();
    // Three rows need four GetNexts: the fourth, from eth1's row, gets noSuchName, which ends the
    // walk without an error.
    ASSERT_EQ(requests.size(), 4u);
    for (const TBytes& r : requests)
        EXPECT_EQ(RequestPdu(r).Tag, PduTag::GetNextRequest);
}

TEST(Walk, EndsOnRepeatedOrBackwardOidAndOnUnknownRoots)
{
    // The agent answers every request with the same two rows: the second request repeats Last.
    TScriptedResponder looping([](const TBytes& ARequest, size_t) {
        // Every answer gives 9.1 and 9.2, whatever was asked; the second request, from 9.2, gets
        // 9.1 again, which does not follow the last OID, so the walk ends with the first answer's
        // two rows.
        return std::vector<TReply>{{ResponseV2c(RequestIdOf(ARequest), {"1.3.6.1.9.1", "1.3.6.1.9.2"},
                                                {OctetString("a"), OctetString("b")})}};
    });
    TTestClient client(looping.Port());
    EXPECT_EQ(client.Walk("1.3.6.1.9").size(), 2u);
    EXPECT_EQ(looping.Requests().size(), 2u);

    const TTableAgent agent(DescrColumn(2));
    TScriptedResponder responder([&](const TBytes& ARequest, size_t) { return agent.Answer(ARequest); });
    for (const TSnmpVersion version : {TSnmpVersion::snmpV1, TSnmpVersion::snmpV2c}) {
        TTestClient c(responder.Port());
        ChangeSettings(c, [&](TSnmpSettings& s) { s.Version = version; });
        // A root past every row gives noSuchName on v1 and endOfMibView on v2c; both yield an
        // empty walk.
        EXPECT_TRUE(c.Walk("1.3.6.1.4.1.99999").empty());
    }
    try {
        // A root with a single arc is refused; the message quotes it without the surrounding space
        // and dot.
        client.Walk(" .1 ");
        FAIL() << "single-arc root accepted";
    } catch (const ESnmpError& e) {
        EXPECT_STREQ(e.what(), "Ungültige OID: \"1\"");
    }
}

namespace {

// Gets of sysName.0, one per tag; keeps the replies by tag.
class TGets final : public TSnmpExchange {
public:
    // One reply slot per request; the request's tag is the slot's index.
    explicit TGets(size_t ACount) : Replies(ACount) {}

    // Hands out one Get per call until the count is reached, then returns false; the running count
    // becomes the request's tag, so Done can file the reply.
    bool Next(TSnmpRequest& ARequest) override
    {
        if (FHandedOut == Replies.size())
            return false;
        ARequest = TSnmpRequest{PduTag::GetRequest, {kSysName}, {}, 0, 0, FHandedOut++};
        return true;
    }
    // at() throws for a tag outside the slots.
    void Done(TSnmpReply AReply) override { Replies.at(AReply.Tag) = std::move(AReply); }

    std::vector<TSnmpReply> Replies;

private:
    size_t FHandedOut = 0;
};

} // namespace

TEST(Exchange, EightRequestsAreInFlightTogetherAndMatchedByIdInAnyOrder)
{
    // The agent answers nothing until the eighth request has come, then all eight, last first;
    // later ones at once. Each answer names the request id it answers.
    std::vector<int32_t> held;
    // The first eight requests are held; on the eighth all of them are answered, newest first;
    // every request after that is answered at once.
    TScriptedResponder responder([&](const TBytes& ARequest, size_t ANumber) {
        const auto answer = [](int32_t AId) { return ResponseV2c(AId, {kSysName}, {OctetString(std::to_string(AId))}); };
        if (ANumber >= 8)
            return std::vector<TReply>{{answer(RequestIdOf(ARequest))}};
        held.push_back(RequestIdOf(ARequest));
        std::vector<TReply> replies;
        // Only on the eighth request (number 7) does this loop run, answering the held ids from
        // last to first.
        for (auto id = held.rbegin(); ANumber == 7 && id != held.rend(); ++id)
            replies.push_back({answer(*id)});
        return replies;
    });
    TTestClient client(responder.Port(), 1000, 0);
    // With fewer than eight requests in flight the responder would never see its eighth, and the
    // held ones would time out.
    ASSERT_EQ(client.Window(), 8);
    TGets gets(10);
    client.Exchange(gets);

    const auto requests = responder.Requests();
    // Ten requests for ten gets means none timed out and was sent again.
    ASSERT_EQ(requests.size(), 10u) << "no request was tried twice";
    for (size_t i = 0; i < gets.Replies.size(); ++i) {
        const TSnmpReply& reply = gets.Replies[i];
        ASSERT_FALSE(reply.Failure) << i;
        ASSERT_EQ(reply.Bindings.size(), 1u) << i;
        // Each answer carries its request's id as text, so reply i must have been filed under the
        // i-th request sent.
        EXPECT_EQ(reply.Bindings[0].StrValue, std::to_string(RequestIdOf(requests[i]))) << i;
        if (i > 0) {
            // Send times never decrease in the order the requests were handed out.
            EXPECT_LE(gets.Replies[i - 1].Sent, reply.Sent) << "timed by its own send";
        }
    }
}

TEST(Exchange, ALateAnswerIsTimedByTheTryItAnswers)
{
    // The first try goes unanswered for 150 ms; the agent answers it then, ignoring the retry.
    TScriptedResponder responder([](const TBytes& ARequest, size_t ANumber) {
        if (ANumber > 0)
            return std::vector<TReply>{};
        return std::vector<TReply>{{ResponseV2c(RequestIdOf(ARequest), {kSysName}, {OctetString("late")}), 150ms}};
    });
    // A 100 ms time-out with one retry, so the late answer arrives after the retry.
    TTestClient client(responder.Port(), 100, 1);
    const auto started = std::chrono::steady_clock::now();
    TGets gets(1);
    client.Exchange(gets);
    ASSERT_FALSE(gets.Replies[0].Failure);
    EXPECT_EQ(gets.Replies[0].Bindings.at(0).StrValue, "late");
    // Sent before the retry, which went out 100 ms after the first try.
    EXPECT_LT(gets.Replies[0].Sent - started, 100ms);
    // The first try plus its retry; the answer to the first ended the exchange without another
    // attempt.
    EXPECT_EQ(SettledRequestCount(responder), 2u);
}
