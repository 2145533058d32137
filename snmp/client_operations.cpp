/*
 * Maps each client operation onto one PDU sent through Execute, or onto walks run by a
 * TWalkExchange through Exchange. The single-request and single-walk forms raise on failure, while
 * WalkAll returns each failure with its walk.
 */
#include "snmp/client.h"

#include "snmp/ber.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"
#include "snmp/walk_exchange.h"

#include <algorithm>

namespace Snmp {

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
    // Refused before any message goes out, as v1 has no GETBULK.
    if (Version() == TSnmpVersion::snmpV1)
        throw ESnmpError("GETBULK ist mit SNMP v1 nicht möglich");
    return Execute(PduTag::GetBulkRequest, AOids, {}, 0, AMaxRepetitions);
}

TSnmpVarBind TSnmpClient::SetString(const std::string& AOid, const std::string& AValue)
{
    const TBytes value = BerTlv(BerTag::OctetString, TextBytes(AValue));
    std::vector<TSnmpVarBind> response = Execute(PduTag::SetRequest, {AOid}, {value}, 0, 0);
    // An empty response gives a default binding rather than an error.
    return response.empty() ? TSnmpVarBind{} : std::move(response.front());
}

std::vector<TSnmpVarBind> TSnmpClient::Walk(const std::string& ARootOid)
{
    TWalkResult walk = std::move(WalkAll({ARootOid}).front());
    if (walk.Failure)
        Raise(walk.Failure);
    return std::move(walk.Bindings);
}

std::vector<TWalkResult> TSnmpClient::WalkAll(const std::vector<std::string>& ARootOids)
{
    TWalkExchange walks(ARootOids, Version() == TSnmpVersion::snmpV1, MaxRepetitions());
    // An empty list of roots sends nothing and returns no results.
    if (!ARootOids.empty())
        Exchange(walks);
    return walks.TakeResults();
}

} // namespace Snmp
