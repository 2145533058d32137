/*
 * Compares each cycle's 32-bit octet counters with the last remembered reading and asks the agent
 * for the last break time only of interfaces whose counters went down. A break after that reading
 * marks a discontinuity. The calls run in order Suspects, Oids, Apply on the answers, then
 * Remember.
 */
#include "monitor/counter_discontinuity.h"

#include "monitor/if_mib.h"

namespace Snmp {

std::vector<size_t> TCounterDiscontinuity::Suspects(std::span<const TPollTarget> ATargets,
                                                    std::span<const TPollResult> AResults) const
{
    std::vector<size_t> suspects;
    if (FRefused)
        return suspects;
    for (size_t i = 0; i < AResults.size() && i < ATargets.size() && i < FLast.size(); ++i) {
        const TPollResult& result = AResults[i];
        // Without the uptime of the last reading there is nothing to compare the break time with.
        if (ATargets[i].Use64 || !result.Valid || !FLast[i] || FLast[i]->Uptime == 0)
            continue;
        if (result.InOctets < FLast[i]->In || result.OutOctets < FLast[i]->Out)
            suspects.push_back(i);
    }
    return suspects;
}

std::vector<std::string> TCounterDiscontinuity::Oids(std::span<const TPollTarget> ATargets,
                                                     std::span<const size_t> ASuspects)
{
    std::vector<std::string> oids;
    oids.reserve(ASuspects.size());
    for (const size_t position : ASuspects)
        oids.push_back(std::string(IfMib::IfCounterDiscontinuityTime) + "." + std::to_string(ATargets[position].IfIndex));
    return oids;
}

void TCounterDiscontinuity::Apply(std::span<const size_t> ASuspects, std::span<const TSnmpVarBind> ABinds,
                                  std::vector<TPollResult>& AResults) const
{
    for (size_t k = 0; k < ASuspects.size() && k < ABinds.size(); ++k) {
        const size_t position = ASuspects[k];
        // Binds are matched to suspects by position; an exception value leaves the result
        // unmarked.
        if (!ABinds[k].IsException() && ABinds[k].UIntValue > FLast[position]->Uptime)
            AResults[position].CounterDiscontinuity = true;
    }
}

void TCounterDiscontinuity::Remember(std::span<const TPollResult> AResults, uint64_t AUptime)
{
    // Resizing keeps earlier entries; an invalid or unrefreshed reading keeps the interface's
    // previous one.
    FLast.resize(AResults.size());
    for (size_t i = 0; i < AResults.size(); ++i) {
        if (AResults[i].Valid && !AResults[i].Unrefreshed)
            FLast[i] = TLast{AResults[i].InOctets, AResults[i].OutOctets, AUptime};
    }
}

} // namespace Snmp
