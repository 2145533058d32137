/*
 * Keeps, per measurement, which rule was raised for which interface, since when each interface has
 * been at or above its limit, and which interfaces were seen up. Check runs once per cycle, and
 * every rule's condition goes through one helper. That helper clears the stored alarm when the
 * condition fails and reports the alarm only in the cycle the condition starts to hold, so a
 * standing condition is reported once.
 */
#include "monitor/alarm_watch.h"

#include <algorithm>

namespace Snmp {

bool TAlarmWatch::Raise(TAlarmRule ARule, int32_t AIfIndex)
{
    // The set's insert result: false while this rule and interface are already raised.
    return FRaised.emplace(ARule, AIfIndex).second;
}

void TAlarmWatch::Clear(TAlarmRule ARule, int32_t AIfIndex)
{
    FRaised.erase({ARule, AIfIndex});
}

bool TAlarmWatch::Raised(int32_t AIfIndex) const
{
    return std::ranges::any_of(FRaised, [AIfIndex](const auto& AKey) { return AKey.second == AIfIndex; });
}

void TAlarmWatch::Reset()
{
    FRaised.clear();
    FAboveSince.clear();
    FWasUp.clear();
}

std::vector<TAlarm> TAlarmWatch::Check(const TAlarmRules& ARules, std::span<const TPortInfo> APorts,
                                       const std::set<const TPortInfo*>& ALive, bool ASilent, double ASeconds)
{
    std::vector<TAlarm> raised;
    // The text is written only for an alarm raised: the rules are checked for every interface
    // in every cycle.
    const auto raise = [&](bool AHolds, TAlarmRule ARule, int32_t AIfIndex, const std::string& APort,
                           const auto& AText) {
        if (!AHolds)
            Clear(ARule, AIfIndex);
        else if (Raise(ARule, AIfIndex))
            raised.push_back({ARule, AIfIndex, APort, AText()});
    };
    // Disabled alarms drop what was raised and the running above-limit times, but keep which
    // interfaces were seen up.
    if (!ARules.Enabled) {
        FRaised.clear();
        FAboveSince.clear();
        return raised;
    }
    // The device alarm is stored under ifIndex 0; in a silent cycle the port rules are not
    // checked, so their alarms neither clear nor rise.
    raise(ARules.Silent && ASilent, TAlarmRule::arSilent, 0, {}, [] { return "Gerät antwortet nicht"; });
    if (ASilent)
        return raised;
    for (const TPortInfo& port : APorts) {
        // A port the cycle did not read keeps what it had: nothing began or ended.
        if (!ALive.contains(&port))
            continue;
        const int32_t index = port.IfIndex;
        const std::string name = port.DisplayName();
        if (ARules.Muted.contains(name)) {
            // A muted interface loses its standing alarms and its running above-limit time, so
            // unmuting starts it afresh.
            std::erase_if(FRaised, [index](const auto& AKey) { return AKey.second == index; });
            FAboveSince.erase(index);
            continue;
        }
        const bool up = port.IsUp();
        // Down from the start is how the interface is, not news.
        if (up)
            FWasUp.insert(index);
        raise(ARules.Down && !up && FWasUp.contains(index), TAlarmRule::arDown, index, name,
              [] { return "Interface ist down"; });

        const uint64_t errors = port.InErrDelta + port.OutErrDelta;
        const uint64_t discards = port.DiscardDelta;
        raise(ARules.Errors && errors + discards > 0, TAlarmRule::arErrors, index, name, [errors, discards] {
            return errors > 0 && discards > 0 ? "Fehler und Discards steigen (" + std::to_string(errors) + " + " +
                                                    std::to_string(discards) + " neue)"
                   : errors > 0 ? "Fehler steigen (" + std::to_string(errors) + " neue)"
                                : "Discards steigen (" + std::to_string(discards) + " neue)";
        });

        const bool above = up && port.HasSpeed() && port.SampleCount > 0 &&
                           std::max(port.InPct(), port.OutPct()) >= ARules.AlarmPct;
        if (!above)
            FAboveSince.erase(index);
        // try_emplace keeps the first time the limit was reached: with UtilSeconds 30 and the
        // limit reached at 100 s, the alarm comes with the first cycle read at 130 s or later.
        const double since = above ? FAboveSince.try_emplace(index, ASeconds).first->second : ASeconds;
        raise(ARules.Utilisation && above && ASeconds - since >= ARules.UtilSeconds, TAlarmRule::arUtilisation, index,
              name, [&ARules] {
                  return "Auslastung über " + std::to_string(ARules.AlarmPct) + " % seit " +
                         std::to_string(ARules.UtilSeconds) + " s";
              });
    }
    return raised;
}

} // namespace Snmp
