#include "snmp/client.h"

#include "snmp/ber.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"

#include <algorithm>

namespace Snmp {

namespace {
constexpr size_t kWalkLimit = 100000;
constexpr int32_t kTooBig = 1;
constexpr int32_t kNoSuchName = 2;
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
    const std::string root = NormalizeOid(ARootOid);
    std::string last = root;
    std::vector<TSnmpVarBind> result;
    int32_t repetitions = MaxRepetitions();
    for (;;) {
        std::vector<TSnmpVarBind> response;
        try {
            response = Version() == TSnmpVersion::snmpV1 ? GetNext({last}) : GetBulk({last}, repetitions);
        } catch (const ESnmpAuthError&) {
            throw;
        } catch (const ESnmpError& error) {
            // An answer too big for the agent's buffer: ask for fewer rows at a time.
            if (error.ErrorStatus() == kTooBig && Version() != TSnmpVersion::snmpV1 && repetitions > 1) {
                repetitions = std::max(repetitions / 2, 1);
                continue;
            }
            // A v1 agent answers noSuchName beyond the end of its view.
            if (error.ErrorStatus() != kNoSuchName)
                throw;
        }
        if (response.empty())
            return result;
        for (TSnmpVarBind& bind : response) {
            if (bind.ValueType == ValueTag::EndOfMibView || !OidInSubtree(bind.Oid, root) ||
                CompareOids(bind.Oid, last) <= 0 || result.size() >= kWalkLimit)
                return result;
            last = bind.Oid;
            result.push_back(std::move(bind));
        }
    }
}

} // namespace Snmp
