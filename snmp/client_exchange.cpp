// The request machinery of TSnmpClient: several requests in flight, tries, time-outs and the
// matching of answers to the tries they belong to.
#include "snmp/client.h"

#include "snmp/pdu.h"

#include <algorithm>

namespace Snmp {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

} // namespace

void TSnmpClient::Exchange(TSnmpExchange& AExchange)
{
    if (FSettings.Version == TSnmpVersion::snmpV3) {
        CheckV3Settings();
        if (FEngineId.empty())
            DiscoverEngine();
    }
    std::vector<TInFlight> flight;
    RunFlight(flight, &AExchange);
}

void TSnmpClient::RunFlight(std::vector<TInFlight>& AFlight, TSnmpExchange* AExchange)
{
    bool more = AExchange != nullptr;
    const auto finish = [&](size_t AIndex, TSnmpReply AReply) {
        const bool probe = AFlight[AIndex].Probe;
        AFlight.erase(AFlight.begin() + static_cast<std::ptrdiff_t>(AIndex));
        if (probe || AExchange == nullptr) {
            if (AReply.Error)
                std::rethrow_exception(AReply.Error);
            return;
        }
        AExchange->Done(std::move(AReply));
        more = true;
    };

    for (;;) {
        if (AExchange != nullptr && AExchange->Stopped())
            return;
        while (more && AFlight.size() < static_cast<size_t>(Window())) {
            TInFlight entry;
            if (!AExchange->Next(entry.Request)) {
                more = false;
                break;
            }
            if (FSettings.Retries < 0) {
                // No try at all: the request ends as if unanswered.
                TSnmpReply reply;
                reply.Tag = entry.Request.Tag;
                reply.Sent = steady_clock::now();
                reply.Fail(TimeoutError());
                AExchange->Done(std::move(reply));
                continue;
            }
            SendTry(entry);
            AFlight.push_back(std::move(entry));
        }
        if (AFlight.empty())
            return;

        const auto deadline = std::min_element(AFlight.begin(), AFlight.end(), [](const TInFlight& A, const TInFlight& B) {
                                  return A.Deadline < B.Deadline;
                              })->Deadline;
        const auto wait = std::max(std::chrono::ceil<milliseconds>(deadline - steady_clock::now()), milliseconds(0));
        const std::optional<TBytes> datagram = FUdp.Receive(wait);
        if (datagram && !datagram->empty()) {
            size_t index = 0;
            TSnmpReply reply;
            const TSettle settle = FSettings.Version == TSnmpVersion::snmpV3 ? SettleV3(*datagram, AFlight, index, reply)
                                                                    : SettleV12(*datagram, AFlight, index, reply);
            if (settle == TSettle::Finished)
                finish(index, std::move(reply));
        }

        // Tries whose time is up: the next try, or the end of the request.
        const auto now = steady_clock::now();
        for (size_t i = 0; i < AFlight.size();) {
            TInFlight& entry = AFlight[i];
            if (entry.Deadline > now) {
                ++i;
            } else if (entry.Attempt < FSettings.Retries) {
                ++entry.Attempt;
                SendTry(entry);
                ++i;
            } else {
                TSnmpReply reply;
                reply.Tag = entry.Request.Tag;
                reply.Sent = entry.Tries.back().Sent;
                reply.Fail(TimeoutError());
                finish(i, std::move(reply));
            }
        }
    }
}

void TSnmpClient::SendTry(TInFlight& AEntry)
{
    const int32_t id = NextRequestId();
    const TBytes message = BuildMessage(AEntry, id);
    const auto sent = steady_clock::now();
    FUdp.Send(message);
    ++FRequestsSent;
    AEntry.Tries.push_back({id, sent});
    AEntry.Deadline = sent + milliseconds(FSettings.TimeoutMs);
}

TBytes TSnmpClient::BuildMessage(TInFlight& AEntry, int32_t AId)
{
    if (FSettings.Version == TSnmpVersion::snmpV3)
        return BuildV3Request(AEntry, AId);
    const TSnmpRequest& r = AEntry.Request;
    return BuildV12Message(static_cast<int32_t>(FSettings.Version), FSettings.Community,
                           BuildPdu(r.PduTag, AId, r.NonRepeaters, r.MaxRepetitions, r.Oids, r.Values));
}

bool TSnmpClient::FindTry(const std::vector<TInFlight>& AFlight, int64_t AId, size_t& AIndex,
                          steady_clock::time_point& ASent)
{
    for (size_t i = 0; i < AFlight.size(); ++i) {
        for (const TTry& attempt : AFlight[i].Tries) {
            if (attempt.Id == AId) {
                AIndex = i;
                ASent = attempt.Sent;
                return true;
            }
        }
    }
    return false;
}

TSnmpClient::TSettle TSnmpClient::SettleV12(TByteView ADatagram, std::vector<TInFlight>& AFlight, size_t& AIndex,
                                            TSnmpReply& AReply)
{
    TParsedPdu pdu;
    try {
        if (!ParseV12Response(ADatagram, pdu))
            return TSettle::Ignore;
    } catch (...) {
        return TSettle::Ignore;
    }
    if (!FindTry(AFlight, pdu.RequestId, AIndex, AReply.Sent))
        return TSettle::Ignore;
    AReply.Tag = AFlight[AIndex].Request.Tag;
    if (pdu.ErrorStatus != 0)
        AReply.Fail(ESnmpError::CreateStatus(pdu.ErrorStatus, pdu.ErrorIndex));
    else
        AReply.Bindings = std::move(pdu.Bindings);
    return TSettle::Finished;
}

} // namespace Snmp
