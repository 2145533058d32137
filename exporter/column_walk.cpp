#include "exporter/column_walk.h"

#include "snmp/oid.h"

#include <numeric>

namespace Exporter {

namespace {

// Bindings per column at the most, so that an agent that never ends a column cannot keep
// the walk going.
constexpr size_t kColumnLimit = 100000;

} // namespace

std::vector<std::vector<Snmp::TSnmpVarBind>> WalkColumns(Snmp::TSnmpClient& AClient,
                                                         const std::vector<std::string>& AColumns,
                                                         const std::function<void()>& ABeforeRequest)
{
    std::vector<std::string> roots;
    for (const std::string& column : AColumns)
        roots.push_back(Snmp::NormalizeOid(column));
    std::vector<std::string> last = roots;
    std::vector<std::vector<Snmp::TSnmpVarBind>> result(roots.size());
    std::vector<size_t> open(roots.size());   // columns still walked, by position in the request
    std::iota(open.begin(), open.end(), size_t{0});

    while (!open.empty()) {
        std::vector<std::string> oids;
        for (const size_t column : open)
            oids.push_back(last[column]);
        ABeforeRequest();
        std::vector<Snmp::TSnmpVarBind> response;
        if (AClient.Version() == Snmp::TSnmpVersion::snmpV1) {
            try {
                response = AClient.GetNext(oids);
            } catch (const Snmp::ESnmpError& e) {
                // A v1 agent answers noSuchName for the column that ran past the end of its view.
                const Snmp::TSnmpFailure failure = Snmp::FailureOf(e);
                const auto index = static_cast<size_t>(failure.Index);
                if (failure.Status != Snmp::TErrorStatus::noSuchName || index == 0 || index > open.size())
                    throw;
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(index - 1));
                continue;
            }
        } else {
            response = AClient.GetBulk(oids, AClient.MaxRepetitions());
        }

        // Bindings come row by row, one per open column; an agent may cut the last row short.
        std::vector<bool> ended(open.size(), false);
        bool progress = false;
        for (size_t i = 0; i < response.size(); ++i) {
            const size_t slot = i % open.size();
            const size_t column = open[slot];
            Snmp::TSnmpVarBind& bind = response[i];
            if (ended[slot])
                continue;
            if (bind.ValueType == Snmp::ValueTag::EndOfMibView || !Snmp::OidInSubtree(bind.Oid, roots[column]) ||
                Snmp::CompareOids(bind.Oid, last[column]) <= 0 || result[column].size() >= kColumnLimit) {
                ended[slot] = true;
                progress = true;
                continue;
            }
            last[column] = bind.Oid;
            result[column].push_back(std::move(bind));
            progress = true;
        }
        if (!progress)
            break;
        std::vector<size_t> stillOpen;
        for (size_t slot = 0; slot < open.size(); ++slot) {
            if (!ended[slot])
                stillOpen.push_back(open[slot]);
        }
        open = std::move(stillOpen);
    }
    return result;
}

} // namespace Exporter
