#include "snmp/conversation.h"

#include <algorithm>

namespace Snmp {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TSnmpConversation::TSnmpConversation(TSnmpClient& AClient, TSnmpExchange& AExchange, TSend ASend)
    : FClient(AClient), FExchange(AExchange), FSend(std::move(ASend))
{
}

void TSnmpConversation::Start()
{
    if (FClient.Version() == TSnmpVersion::snmpV3) {
        FClient.CheckV3Settings();
        if (FClient.EngineId().empty()) {
            if (FClient.Retries() < 0)
                throw FClient.TimeoutError();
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
    while (FMore && !FExchange.Stopped() && FFlight.size() < static_cast<size_t>(FClient.Window())) {
        TSnmpInFlight entry;
        if (!FExchange.Next(entry.Request)) {
            FMore = false;
            return;
        }
        if (FClient.Retries() < 0) {
            // No try at all: the request ends as if unanswered.
            TSnmpReply reply;
            reply.Tag = entry.Request.Tag;
            reply.Sent = steady_clock::now();
            reply.Fail(FClient.TimeoutError());
            FExchange.Done(std::move(reply));
            continue;
        }
        SendTry(entry);
        FFlight.push_back(std::move(entry));
    }
}

void TSnmpConversation::SendTry(TSnmpInFlight& AEntry)
{
    const int32_t id = FClient.NextRequestId();
    const TBytes message = FClient.BuildMessage(AEntry, id);
    const auto sent = steady_clock::now();
    FSend(message);
    ++FClient.FRequestsSent;
    AEntry.Tries.push_back({id, sent});
    AEntry.Deadline = sent + milliseconds(FClient.Timeout());
}

void TSnmpConversation::Finish(size_t AIndex, TSnmpReply AReply)
{
    const bool probe = FFlight[AIndex].Probe;
    FFlight.erase(FFlight.begin() + static_cast<std::ptrdiff_t>(AIndex));
    if (probe) {
        FProbing = false;
        if (AReply.Error)
            std::rethrow_exception(AReply.Error);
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
    const TSnmpClient::TSettle settle = FClient.Version() == TSnmpVersion::snmpV3
                                            ? FClient.SettleV3(ADatagram, FFlight, index, reply)
                                            : FClient.SettleV12(ADatagram, FFlight, index, reply);
    switch (settle) {
    case TSnmpClient::TSettle::Ignore:
        return false;
    case TSnmpClient::TSettle::Resent:
        SendTry(FFlight[index]);
        return true;
    case TSnmpClient::TSettle::Finished:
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
        } else if (entry.Attempt < FClient.Retries()) {
            ++entry.Attempt;
            ++FRetries;
            SendTry(entry);
            ++i;
        } else {
            ++FTimeouts;
            TSnmpReply reply;
            reply.Tag = entry.Request.Tag;
            reply.Sent = entry.Tries.back().Sent;
            reply.Fail(FClient.TimeoutError());
            Finish(i, std::move(reply));
        }
    }
    Fill();
}

steady_clock::time_point TSnmpConversation::Deadline() const
{
    auto deadline = steady_clock::time_point::max();
    for (const TSnmpInFlight& entry : FFlight)
        deadline = std::min(deadline, entry.Deadline);
    return deadline;
}

bool TSnmpConversation::Ended() const
{
    return FExchange.Stopped() || (FFlight.empty() && !FMore && !FProbing);
}

} // namespace Snmp
