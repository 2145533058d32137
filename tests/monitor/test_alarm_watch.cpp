// When the alarms of a measurement begin, and that each comes once until it clears.
#include "monitor/alarm_watch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Snmp;

namespace {

// One cycle of interface 7 (100 Mbit/s): its utilisation, new errors and state, one second after
// the one before; Lost: the cycle did not read it; Silent: it read nothing at all.
struct TStep {
    // Percent of the 100 Mbit/s speed; RunCycles turns it into InBps, so 85 becomes 85'000'000
    // bit/s.
    double Pct;
    uint64_t Errors;
    bool Up;
    bool Lost;
    bool Silent;
    std::vector<std::string> Raised;   // the texts of the alarms that begin
};

// Feeds the steps to one TAlarmWatch at 1000, 1001, ... seconds and returns, for each cycle, the
// texts of the alarms that began in it as "Port: Text"; ARaisedAfter, if given, gets Raised(7)
// after each cycle.
std::vector<std::vector<std::string>> RunCycles(const std::vector<TStep>& ASteps, const TAlarmRules& ARules,
                                          std::vector<bool>* ARaisedAfter = nullptr)
{
    std::vector<TPortInfo> ports(1);
    TPortInfo& port = ports.front();
    port.IfIndex = 7;
    port.Name = "Gi1/0/7";
    port.SpeedBps = 100'000'000;
    port.SampleCount = 1;
    TAlarmWatch watch;
    std::vector<std::vector<std::string>> seen;
    double seconds = 1000;
    for (const TStep& step : ASteps) {
        port.InBps = step.Pct * 1'000'000;
        port.InErrDelta = step.Errors;
        port.OperStatus = step.Up ? 1 : 2;
        // A lost or silent cycle passes an empty live set; only a Silent step also sets the
        // device-silent flag.
        const std::set<const TPortInfo*> live =
            step.Lost || step.Silent ? std::set<const TPortInfo*>{} : std::set<const TPortInfo*>{&port};
        std::vector<std::string> texts;
        for (const TAlarm& alarm : watch.Check(ARules, ports, live, step.Silent, seconds))
            texts.push_back(alarm.Port + ": " + alarm.Text);
        seen.push_back(texts);
        if (ARaisedAfter != nullptr)
            ARaisedAfter->push_back(watch.Raised(7));
        seconds += 1;
    }
    return seen;
}

} // namespace

TEST(AlarmWatch, EachRuleRaisesOnceUntilItClears)
{
    TAlarmRules rules;
    rules.AlarmPct = 80;
    rules.UtilSeconds = 3;
    const std::string busy = "Gi1/0/7: Auslastung über 80 % seit 3 s";
    const std::string errors = "Gi1/0/7: Fehler steigen (5 neue)";
    const std::string down = "Gi1/0/7: Interface ist down";
    // The device alarm has an empty Port, so the joined text starts with ": ".
    const std::string silent = ": Gerät antwortet nicht";
    // The busy alarm comes at step 3 (1003 s) after three seconds above the limit since step 0
    // (1000 s), and again at step 10 (1010 s) counted from step 7 (1007 s). An error alarm clears
    // when a cycle has no new errors (step 13), and the down and silent alarms clear once the
    // interface is up again (step 19).
    const std::vector<TStep> steps = {
        {85, 0, true, false, false, {}},        // above since this cycle
        {90, 0, true, false, false, {}},
        {81, 0, true, false, false, {}},
        {95, 0, true, false, false, {busy}},    // 3 s above the limit
        {99, 0, true, false, false, {}},        // held back while it stands
        {95, 0, true, true, false, {}},         // a cycle that lost the port ends nothing
        {79, 0, true, false, false, {}},        // cleared
        {80, 0, true, false, false, {}},        // at the limit counts as above, anew
        {85, 0, true, false, false, {}},
        {85, 0, true, false, false, {}},
        {85, 0, true, false, false, {busy}},    // crossing again gives another
        {10, 5, true, false, false, {errors}},
        {10, 5, true, false, false, {}},
        {10, 0, true, false, false, {}},
        {10, 5, true, false, false, {errors}},
        {0, 0, false, false, false, {down}},
        {0, 0, false, false, false, {}},
        {0, 0, false, false, true, {silent}},
        {0, 0, false, false, true, {}},
        {0, 0, true, false, false, {}},
        {0, 0, false, false, false, {down}},
    };
    const std::vector<std::vector<std::string>> seen = RunCycles(steps, rules);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(seen[i], steps[i].Raised) << "cycle " << i;
}

TEST(AlarmWatch, RulesSwitchedOffAndInterfacesDownFromTheStartStaySilent)
{
    TAlarmRules rules;
    // With the rules for utilisation, errors and silence switched off, the only rule left is the
    // down one, and an interface that is down from its first cycle must not trigger it.
    rules.Utilisation = rules.Errors = rules.Silent = false;
    rules.UtilSeconds = 0;
    std::vector<bool> raised;
    const std::vector<std::vector<std::string>> seen = RunCycles(
        {{0, 0, false, false, false, {}}, {99, 9, false, false, false, {}}, {99, 9, true, false, true, {}}}, rules,
        &raised);
    for (const auto& texts : seen)
        EXPECT_TRUE(texts.empty());
    EXPECT_EQ(raised, (std::vector<bool>{false, false, false}));
}

namespace {

// Interface 7, "Gi1/0/7", up, alone on its device.
std::vector<TPortInfo> OnePortUp()
{
    std::vector<TPortInfo> ports(1);
    ports.front().IfIndex = 7;
    ports.front().Name = "Gi1/0/7";
    ports.front().OperStatus = 1;
    return ports;
}

} // namespace

// In each case a standing error alarm is raised first; then a switched-off device, or a muted
// interface, must stay silent about going down and must let the standing alarm go.
TEST(AlarmWatch, AMutedInterfaceOrADeviceWithoutAlarmsRaisesNoneAndLetsStandingOnesGo)
{
    std::vector<TPortInfo> ports = OnePortUp();
    TPortInfo& port = ports.front();
    const std::set<const TPortInfo*> live = {&port};
    TAlarmRules rules;
    for (const bool device : {true, false}) {
        SCOPED_TRACE(device ? "the device switched off" : "the interface muted");
        TAlarmWatch watch;
        // Both values are set again at the start of each loop, because the previous case changed
        // the port.
        port.InErrDelta = 3;
        ASSERT_EQ(watch.Check(rules, ports, live, false, 0).size(), 1u);
        EXPECT_TRUE(watch.Raised(7));
        TAlarmRules quiet = rules;
        if (device)
            quiet.Enabled = false;
        else
            quiet.Muted = {"Gi1/0/7"};
        port.OperStatus = 2;
        // For the switched-off device, the device-silent flag is set too, and even that gives
        // nothing.
        EXPECT_TRUE(watch.Check(quiet, ports, live, device, 1).empty()) << "not even that it went down";
        EXPECT_FALSE(watch.Raised(7));
        port.OperStatus = 1;
    }
}

TEST(AlarmWatch, DiscardsRiseLikeErrors)
{
    std::vector<TPortInfo> ports = OnePortUp();
    TPortInfo& port = ports.front();
    const std::set<const TPortInfo*> live = {&port};
    struct TCase {
        uint64_t Errors;
        uint64_t Discards;
        const char* Text;
    };
    // Discards alone give their own text, and discards together with errors give one combined
    // alarm that names both counts.
    for (const TCase& c : {TCase{0, 2, "Discards steigen (2 neue)"}, TCase{1, 2, "Fehler und Discards steigen (1 + 2 neue)"}}) {
        TAlarmWatch watch;
        port.InErrDelta = c.Errors;
        port.DiscardDelta = c.Discards;
        // Default rules are enough for these alarms.
        const std::vector<TAlarm> alarms = watch.Check({}, ports, live, false, 0);
        ASSERT_EQ(alarms.size(), 1u) << c.Text;
        EXPECT_EQ(alarms[0].Text, c.Text);
    }
}
