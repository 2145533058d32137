/*
 * Connects the interface list to a measurement and builds the German status lines the measurement
 * shows. PollTargetsOf fixes the order of the targets, and ApplyPollResults relies on the results
 * coming back in that same order, matching them by position and then by IfIndex. CycleFacts takes
 * the device-wide facts from the first result of a cycle. PollStatusText combines those facts with
 * the ports' current rates and the read count into one line.
 */
#include "monitor/poll_cycle.h"

#include "util/number_format.h"
#include "util/ole_date.h"
#include "util/text_format.h"

#include <algorithm>

namespace Snmp {

std::vector<TPollTarget> PollTargetsOf(std::span<const TPortInfo> APorts)
{
    std::vector<TPollTarget> targets;
    targets.reserve(APorts.size());
    for (const TPortInfo& port : APorts)
        targets.push_back({port.IfIndex, port.Use64, port.DisplayName(), port.Name.empty()});
    return targets;
}

int32_t ApplyPollResults(std::span<TPortInfo> APorts, std::span<const TPollResult> AResults, int32_t AIntervalMs)
{
    int32_t read = 0;
    // The largest port speed becomes the wrap limit for any port whose own speed is unknown (see
    // OctetDelta).
    uint64_t largestSpeed = 0;
    for (const TPortInfo& port : APorts)
        largestSpeed = std::max(largestSpeed, port.SpeedBps);
    // Ports or results beyond the shorter of the two spans are left untouched.
    const size_t count = std::min(APorts.size(), AResults.size());
    for (size_t i = 0; i < count; ++i) {
        // After a renumbering the interface follows its name to its new number.
        if (AResults[i].Gone)
            APorts[i].Gone = true;
        else if (AResults[i].Renumbered)
            APorts[i].IfIndex = AResults[i].IfIndex;
        // A result is only applied to a port with the same number. The poll thread gives gone
        // results IfIndex 0, and a gone port keeps its old number, so such a result is skipped
        // here.
        if (APorts[i].IfIndex != AResults[i].IfIndex)
            continue;
        APorts[i].ApplyResult(AResults[i], AIntervalMs, largestSpeed);
        // Invalid results that match still go to ApplyResult, which returns at once for them, but
        // they do not add to the read count.
        if (AResults[i].Valid)
            ++read;
    }
    return read;
}

TCycleFacts CycleFacts(std::span<const TPollResult> AResults) noexcept
{
    // An empty cycle gives all-zero facts, so the status line gets no device remarks.
    if (AResults.empty())
        return {};
    // The device-wide fields are taken from the first result only.
    const TPollResult& first = AResults.front();
    return {first.DeviceRestarted,       first.Renumbered,     first.UptimeTicks,  first.CounterRefreshSeconds,
            first.CounterRefreshPerPort, first.UnchangedSince, first.FirstValueBy};
}

std::string CounterRefreshText(double ASeconds, bool APerPort)
{
    if (ASeconds <= 0)
        return {};
    return std::string("Gerät aktualisiert Zähler ") + (APerPort ? "je Interface " : "") + "alle " +
           Util::FormatFixed(ASeconds, ASeconds < 1 ? 1 : 0) + " s";
}

std::string PollStatusText(std::span<const TPortInfo> APorts, int32_t AReadCount, const std::string& AError,
                           double ATime, const TCycleFacts& AFacts)
{
    const auto up = std::count_if(APorts.begin(), APorts.end(), [](const TPortInfo& p) { return p.IsUp(); });
    const TPortInfo* best = nullptr;
    double bestPct = -1;
    // Ports without samples or without a known speed are left out. Only a strictly higher
    // percentage replaces the current best, so on a tie the earlier port stays.
    for (const TPortInfo& port : APorts) {
        if (port.SampleCount <= 0 || !port.HasSpeed())
            continue;
        const double pct = std::max(port.InPct(), port.OutPct());
        if (pct > bestPct) {
            best = &port;
            bestPct = pct;
        }
    }

    std::string text = Util::Format("Letzte Abfrage: %s   |   %d/%d Interfaces gelesen, %d up",
                              Util::FormatTimeText(ATime).c_str(), AReadCount, static_cast<int>(APorts.size()),
                              static_cast<int>(up));
    if (best != nullptr)
        text += Util::Format("   |   höchste Auslastung: %s (%s %%)", best->DisplayName().c_str(),
                       Util::FormatFixed(bestPct, 1).c_str());
    // Each device fact adds its own segment only when it is known or set, in the order they appear
    // here.
    if (AFacts.RefreshSeconds > 0)
        text += "   |   " + CounterRefreshText(AFacts.RefreshSeconds, AFacts.RefreshPerPort);
    if (AFacts.UnchangedSince > 0)
        text += "   |   Zähler unverändert seit " + Util::FormatTimeText(AFacts.UnchangedSince) +
                ", erster Wert spätestens " + Util::FormatTimeText(AFacts.FirstValueBy);
    if (AFacts.Restarted)
        text += "   |   Gerät wurde neu gestartet, Zähler neu bezogen";
    if (AFacts.Renumbered)
        text += "   |   Gerät hat seine Interfaces neu nummeriert";
    if (!AError.empty())
        text += "   |   FEHLER: " + AError;
    return text;
}

std::string NoAnswerText(double ASince, const std::string& AError)
{
    return "Keine Antwort seit " + Util::FormatTimeText(ASince) + "   |   FEHLER: " + AError;
}

std::string PollStartText(int32_t AIntervalMs)
{
    // Integer division: an interval of 1500 ms is shown as 1 s.
    return Util::Format("Messung läuft (alle %d s) - erster Wert nach dem zweiten Abfragezyklus ...",
                        AIntervalMs / 1000);
}

} // namespace Snmp
