/*
 * Runs several SNMP subtree walks side by side. Next hands out one request for the next idle walk
 * in round-robin order. Done files that reply's rows under the walk or ends it, and passes error
 * replies to Failed, which retries with fewer repetitions, ends quietly or records the failure.
 * TakeResults moves the rows out.
 */
#include "snmp/walk_exchange.h"

#include "snmp/oid.h"
#include "snmp/pdu.h"

#include <algorithm>

namespace Snmp {

namespace {
constexpr size_t kWalkLimit = 100000;
} // namespace

// Last starts at the root, so the first request asks for the first OID after it.
TWalkExchange::TWalkExchange(const std::vector<std::string>& ARoots, bool AV1, int32_t ARepetitions,
                             TDisorder ADisorder)
    : FV1(AV1), FDisorder(ADisorder)
{
    for (const std::string& root : ARoots) {
        TWalk walk;
        walk.Root = NormalizeOid(root);
        walk.Last = walk.Root;
        walk.Repetitions = ARepetitions;
        FWalks.push_back(std::move(walk));
    }
}

bool TWalkExchange::Next(TSnmpRequest& ARequest)
{
    // Round robin, so that no walk waits for all before it to end.
    for (size_t n = 0; n < FWalks.size(); ++n) {
        const size_t i = (FCursor + n) % FWalks.size();
        TWalk& walk = FWalks[i];
        if (walk.Ended || walk.InFlight)
            continue;
        walk.InFlight = true;
        FCursor = i + 1;
        // The walk's index is the last field. Done finds the walk by AReply.Tag, so the reply must
        // carry that index back.
        ARequest = FV1 ? TSnmpRequest{PduTag::GetNextRequest, {walk.Last}, {}, 0, 0, i}
                       : TSnmpRequest{PduTag::GetBulkRequest, {walk.Last}, {}, 0, walk.Repetitions, i};
        return true;
    }
    return false;
}

void TWalkExchange::Done(TSnmpReply AReply)
{
    TWalk& walk = FWalks[AReply.Tag];
    walk.InFlight = false;
    if (AReply.Failure) {
        Failed(walk, AReply);
        return;
    }
    bool progressed = false;
    for (TSnmpVarBind& bind : AReply.Bindings) {
        // A row beyond the view, outside the root or past kWalkLimit stored rows ends the walk,
        // dropping that row and any after it.
        if (bind.ValueType == ValueTag::EndOfMibView || !OidInSubtree(bind.Oid, walk.Root) ||
            walk.Result.Bindings.size() >= kWalkLimit) {
            walk.Ended = true;
            return;
        }
        // A row not above Last is out of order. Skip leaves Last as is, so the next request
        // resumes after the highest OID seen; a reply of only skipped rows ends the walk.
        if (CompareOids(bind.Oid, walk.Last) <= 0) {
            if (FDisorder == TDisorder::Skip)
                continue;
            if (FDisorder == TDisorder::Fail && FFault.empty())
                FFault = "OID " + NormalizeOid(bind.Oid) + " folgt auf " + walk.Last + " (nicht aufsteigend)";
            walk.Ended = true;
            return;
        }
        walk.Last = bind.Oid;
        walk.Result.Bindings.push_back(std::move(bind));
        progressed = true;
    }
    // An answer without a new row would only be asked for again.
    if (!progressed)
        walk.Ended = true;
}

std::vector<TWalkResult> TWalkExchange::TakeResults()
{
    std::vector<TWalkResult> results;
    for (TWalk& walk : FWalks)
        results.push_back(std::move(walk.Result));
    return results;
}

void TWalkExchange::Failed(TWalk& AWalk, const TSnmpReply& AReply) const
{
    const TErrorStatus status = AReply.Failure.Status;
    // An answer too big for the agent's buffer: ask for fewer rows at a time.
    if (status == TErrorStatus::tooBig && !FV1 && AWalk.Repetitions > 1) {
        // Halving keeps at least one: 25 goes to 12, 6, 3 and 1, and a tooBig at 1 records the
        // failure. The walk stays open with the same Last, so Next sends it again.
        AWalk.Repetitions = std::max(AWalk.Repetitions / 2, 1);
        return;
    }
    // A v1 agent answers noSuchName beyond the end of its view.
    if (status == TErrorStatus::noSuchName) {
        AWalk.Ended = true;
        return;
    }
    AWalk.Result.Failure = AReply.Failure;
    AWalk.Ended = true;
}

} // namespace Snmp
