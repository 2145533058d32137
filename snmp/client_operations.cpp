#include "snmp/client.h"

#include "snmp/ber.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"

#include <algorithm>

namespace Snmp {

namespace {
constexpr size_t kWalkLimit = 100000;

// Walks of several subtrees side by side: each one a chain of GetBulk requests (GetNext over
// v1), every chain with at most one request in flight.
class TWalks final : public TSnmpExchange {
public:
    TWalks(const std::vector<std::string>& ARoots, bool AV1, int32_t ARepetitions) : FV1(AV1)
    {
        for (const std::string& root : ARoots) {
            TWalk walk;
            walk.Root = NormalizeOid(root);
            walk.Last = walk.Root;
            walk.Repetitions = ARepetitions;
            FWalks.push_back(std::move(walk));
        }
    }

    bool Next(TSnmpRequest& ARequest) override
    {
        // Round robin, so that no walk waits for all before it to end.
        for (size_t n = 0; n < FWalks.size(); ++n) {
            const size_t i = (FCursor + n) % FWalks.size();
            TWalk& walk = FWalks[i];
            if (walk.Ended || walk.InFlight)
                continue;
            walk.InFlight = true;
            FCursor = i + 1;
            ARequest = FV1 ? TSnmpRequest{PduTag::GetNextRequest, {walk.Last}, {}, 0, 0, i}
                           : TSnmpRequest{PduTag::GetBulkRequest, {walk.Last}, {}, 0, walk.Repetitions, i};
            return true;
        }
        return false;
    }

    void Done(TSnmpReply AReply) override
    {
        TWalk& walk = FWalks[AReply.Tag];
        walk.InFlight = false;
        if (AReply.Failure) {
            Failed(walk, AReply);
            return;
        }
        if (AReply.Bindings.empty())
            walk.Ended = true;
        for (TSnmpVarBind& bind : AReply.Bindings) {
            if (bind.ValueType == ValueTag::EndOfMibView || !OidInSubtree(bind.Oid, walk.Root) ||
                CompareOids(bind.Oid, walk.Last) <= 0 || walk.Result.Bindings.size() >= kWalkLimit) {
                walk.Ended = true;
                return;
            }
            walk.Last = bind.Oid;
            walk.Result.Bindings.push_back(std::move(bind));
        }
    }

    std::vector<TWalkResult> TakeResults()
    {
        std::vector<TWalkResult> results;
        for (TWalk& walk : FWalks)
            results.push_back(std::move(walk.Result));
        return results;
    }

private:
    struct TWalk {
        std::string Root;
        std::string Last;
        int32_t Repetitions = 0;
        bool InFlight = false;
        bool Ended = false;
        TWalkResult Result;
    };

    void Failed(TWalk& AWalk, const TSnmpReply& AReply) const
    {
        const TErrorStatus status = AReply.Failure.Status;
        // An answer too big for the agent's buffer: ask for fewer rows at a time.
        if (status == TErrorStatus::tooBig && !FV1 && AWalk.Repetitions > 1) {
            AWalk.Repetitions = std::max(AWalk.Repetitions / 2, 1);
            return;
        }
        // A v1 agent answers noSuchName beyond the end of its view.
        if (status == TErrorStatus::noSuchName) {
            AWalk.Ended = true;
            return;
        }
        AWalk.Result.Error = AReply.Error;
        AWalk.Result.Failure = AReply.Failure;
        AWalk.Ended = true;
    }

    const bool FV1;
    std::vector<TWalk> FWalks;
    size_t FCursor = 0;
};

} // namespace

std::vector<TSnmpVarBind> TSnmpClient::Get(const std::vector<std::string>& AOids)
{
    return Execute(PduTag::GetRequest, AOids, {}, 0, 0);
}

std::vector<TSnmpVarBind> TSnmpClient::GetNext(const std::vector<std::string>& AOids)
{
    return Execute(PduTag::GetNextRequest, AOids, {}, 0, 0);
}

std::vector<TSnmpVarBind> TSnmpClient::GetBulk(const std::vector<std::string>& AOids, int32_t AMaxRepetitions)
{
    if (Version() == TSnmpVersion::snmpV1)
        throw ESnmpError("GETBULK ist mit SNMP v1 nicht möglich");
    return Execute(PduTag::GetBulkRequest, AOids, {}, 0, AMaxRepetitions);
}

TSnmpVarBind TSnmpClient::SetString(const std::string& AOid, const std::string& AValue)
{
    const TBytes value = BerTlv(BerTag::OctetString, TextBytes(AValue));
    std::vector<TSnmpVarBind> response = Execute(PduTag::SetRequest, {AOid}, {value}, 0, 0);
    return response.empty() ? TSnmpVarBind{} : std::move(response.front());
}

std::vector<TSnmpVarBind> TSnmpClient::Walk(const std::string& ARootOid)
{
    TWalkResult walk = std::move(WalkAll({ARootOid}).front());
    if (walk.Error)
        std::rethrow_exception(walk.Error);
    return std::move(walk.Bindings);
}

std::vector<TWalkResult> TSnmpClient::WalkAll(const std::vector<std::string>& ARootOids)
{
    TWalks walks(ARootOids, Version() == TSnmpVersion::snmpV1, MaxRepetitions());
    if (!ARootOids.empty())
        Exchange(walks);
    return walks.TakeResults();
}

} // namespace Snmp
