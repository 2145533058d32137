/*
 * Drives one TSnmpExchange over a send function, while the session builds messages and settles
 * answers. Start must come first: for SNMPv3 without an engine id it sends only a discovery probe,
 * and requests begin once that probe finishes. Fill then keeps up to Window() requests in flight.
 * The caller passes datagrams to Receive and calls Expire, waiting no later than Deadline(), until
 * Ended() holds.
 */
#include "snmp/conversation.h"

#include <algorithm>

namespace Snmp {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TSnmpConversation::TSnmpConversation(TSnmpSession& ASession, TSnmpExchange& AExchange, TSend ASend)
    : FSession(ASession), FExchange(AExchange), FSend(std::move(ASend))
{
}

void TSnmpConversation::Start()
{
    if (FSession.Version() == TSnmpVersion::snmpV3) {
        FSession.CheckV3Settings();
        if (FSession.EngineId().empty()) {
            // With no tries allowed, discovery cannot happen, so the time-out error is thrown at
            // once.
            if (FSession.Retries() < 0)
                throw FSession.TimeoutError();
            TSnmpInFlight probe;
            probe.Probe = true;
            SendTry(probe);
            FFlight.push_back(std::move(probe));
            FProbing = true;
            return;
        }
    }
    FMore = true;
    Fill();
}

void TSnmpConversation::Fill()
{
    // Stops at the window size, or when the exchange has no request ready or has stopped. Each
    // Finish sets FMore again, because a finished request may let the exchange produce more.
    while (FMore && !FExchange.Stopped() && FFlight.size() < static_cast<size_t>(FSession.Window())) {
        TSnmpInFlight entry;
        if (!FExchange.Next(entry.Request)) {
            FMore = false;
            return;
        }
        if (FSession.Retries() < 0) {
            // No try at all: the request ends as if unanswered.
            TSnmpReply reply;
            reply.Tag = entry.Request.Tag;
            reply.Sent = steady_clock::now();
            reply.Fail(FSession.TimeoutError());
            FExchange.Done(std::move(reply));
            continue;
        }
        SendTry(entry);
        FFlight.push_back(std::move(entry));
    }
}

void TSnmpConversation::SendTry(TSnmpInFlight& AEntry)
{
    // Each try takes a fresh id and restarts the request's deadline from this send.
    const int32_t id = FSession.NextRequestId();
    const TBytes message = FSession.BuildMessage(AEntry, id);
    const auto sent = steady_clock::now();
    FSend(message);
    ++FSession.FRequestsSent;
    AEntry.Tries.push_back({id, sent});
    AEntry.Deadline = sent + milliseconds(FSession.Timeout());
}

void TSnmpConversation::Finish(size_t AIndex, TSnmpReply AReply)
{
    const bool probe = FFlight[AIndex].Probe;
    // Erased before Done or Raise, so the entry is gone whichever way the reply leaves.
    FFlight.erase(FFlight.begin() + static_cast<std::ptrdiff_t>(AIndex));
    if (probe) {
        FProbing = false;
        if (AReply.Failure)
            Raise(AReply.Failure);
    } else {
        FExchange.Done(std::move(AReply));
    }
    FMore = true;
}

bool TSnmpConversation::Receive(TByteView ADatagram)
{
    if (ADatagram.empty())
        return false;
    size_t index = 0;
    TSnmpReply reply;
    const TSnmpSession::TSettle settle = FSession.Version() == TSnmpVersion::snmpV3
                                            ? FSession.SettleV3(ADatagram, FFlight, index, reply)
                                            : FSession.SettleV12(ADatagram, FFlight, index, reply);
    switch (settle) {
    case TSnmpSession::TSettle::Ignore:
        return false;
    case TSnmpSession::TSettle::Resent:
        // Sends another try of the same request without counting it against Attempt.
        SendTry(FFlight[index]);
        return true;
    case TSnmpSession::TSettle::Finished:
        Finish(index, std::move(reply));
        Fill();
        return true;
    }
    return false;
}

void TSnmpConversation::Expire(steady_clock::time_point ANow)
{
    for (size_t i = 0; i < FFlight.size();) {
        TSnmpInFlight& entry = FFlight[i];
        if (entry.Deadline > ANow) {
            ++i;
        } else if (entry.Attempt < FSession.Retries()) {
            ++entry.Attempt;
            ++FRetries;
            SendTry(entry);
            ++i;
        } else {
            ++FTimeouts;
            TSnmpReply reply;
            reply.Tag = entry.Request.Tag;
            reply.Sent = entry.Tries.back().Sent;
            reply.Fail(FSession.TimeoutError());
            Finish(i, std::move(reply));
        }
    }
    Fill();
}

steady_clock::time_point TSnmpConversation::Deadline() const
{
    // With nothing in flight the result is time_point::max().
    auto deadline = steady_clock::time_point::max();
    for (const TSnmpInFlight& entry : FFlight)
        deadline = std::min(deadline, entry.Deadline);
    return deadline;
}

bool TSnmpConversation::Ended() const
{
    // A stopped exchange ends the conversation even with requests still in flight.
    return FExchange.Stopped() || (FFlight.empty() && !FMore && !FProbing);
}

} // namespace Snmp
