// What the list owner does with a cycle: apply by position, count, summarise.
#include "monitor/poll_cycle.h"
#include "monitor/tick.h"
#include "tests/monitor/number_format_guard.h"
#include "tests/monitor/poll_results.h"
#include "util/ole_date.h"

#include <gtest/gtest.h>

using namespace Snmp;
using MonitorTest::PollResult;
using MonitorTest::TNumberFormatGuard;

namespace {

// Builds ports in the given order, each described as "if" plus its index; a speed of 0 leaves a
// port without utilisation in the status text.
std::vector<TPortInfo> Ports(std::initializer_list<std::pair<int32_t, uint64_t>> AIndexAndSpeed)
{
    std::vector<TPortInfo> ports;
    for (const auto& [index, speed] : AIndexAndSpeed) {
        TPortInfo port;
        port.IfIndex = index;
        port.Descr = "if" + std::to_string(index);
        port.SpeedBps = speed;
        ports.push_back(std::move(port));
    }
    return ports;
}

// Overrides only Valid, so a test can hand in a reading that must leave its port untouched.
TPollResult Result(int32_t AIfIndex, bool AValid, int64_t ATick, uint64_t AIn, uint64_t AOut, int32_t AStatus = 1)
{
    TPollResult r = PollResult(AIfIndex, ATick, AIn, AOut, AStatus);
    r.Valid = AValid;
    return r;
}

} // namespace

TEST(PollCycle, TargetsFollowTheListOrder)
{
    auto ports = Ports({{3, 0}, {1, 0}});
    ports[1].Use64 = true;
    // Target i is port i with its IfIndex and Use64 unchanged: index 3 stays ahead of index 1, and
    // nothing is sorted.
    const auto targets = PollTargetsOf(ports);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].IfIndex, 3);
    EXPECT_FALSE(targets[0].Use64);
    EXPECT_EQ(targets[1].IfIndex, 1);
    EXPECT_TRUE(targets[1].Use64);
}

TEST(PollCycle, OnlyResultsMatchingPositionAndIndexAreApplied)
{
    auto ports = Ports({{1, 0}, {2, 0}, {3, 0}});
    const std::vector<TPollResult> first = {Result(1, true, 0, 0, 0, 1), Result(2, false, 0, 0, 0, 1),
                                            Result(4, true, 0, 0, 0, 1), Result(9, true, 0, 0, 0, 1)};
    // A result applies only when it is valid and matches the port at the same position. Result 1
    // applies, 2 is invalid, 4 meets port 3, and 9 has no port at position 3, so the count is 1.
    EXPECT_EQ(ApplyPollResults(ports, first), 1);
    EXPECT_EQ(ports[0].OperStatus, 1);
    EXPECT_EQ(ports[1].OperStatus, 0) << "invalid";
    EXPECT_EQ(ports[2].OperStatus, 0) << "another interface at this position";
    EXPECT_EQ(ApplyPollResults(ports, std::vector<TPollResult>{}), 0);
}

TEST(PollCycle, StatusLineSummarisesTheCycle)
{
    const double time = Util::EncodeOleDate({2024, 5, 1, 9, 5, 3, 0});
    auto ports = Ports({{1, 100'000'000}, {2, 1'000'000'000}, {3, 0}});
    ports[0].Name = "Gi0/1";
    EXPECT_EQ(PollStatusText(ports, 0, "", time), "Letzte Abfrage: 09:05:03   |   0/3 Interfaces gelesen, 0 up");

    const int64_t s = TickFrequency;
    // The first readings only set a baseline; port 2 reports status 2, so it is not up.
    ApplyPollResults(ports, std::vector<TPollResult>{Result(1, true, 0, 0, 0), Result(2, true, 0, 0, 0, 2),
                                                     Result(3, true, 0, 0, 0)});
    // Port 1: 1,550,000 octets in 1 s on 100 Mbit/s is 12.4 %; port 2: 80 Mbit/s on 1 Gbit/s is 8
    // %. Port 3's invalid result is not read, but port 3 stays up from its first reading, so the
    // "2 up" are ports 1 and 3.
    const int32_t read = ApplyPollResults(ports, std::vector<TPollResult>{
        Result(1, true, s, 1'550'000, 0), Result(2, true, s, 0, 10'000'000, 2), Result(3, false, s, 0, 0)});
    EXPECT_EQ(read, 2);
    {
        // The busiest port is named by its Name, Gi0/1, not by its Descr.
        TNumberFormatGuard point(".");
        EXPECT_EQ(PollStatusText(ports, read, "", time),
                  "Letzte Abfrage: 09:05:03   |   2/3 Interfaces gelesen, 2 up   |   "
                  "höchste Auslastung: Gi0/1 (12.4 %)");
    }
    // Under the decimal comma the time also reads 09.05.03; a non-empty error comes last, after
    // FEHLER.
    TNumberFormatGuard comma(",", ".");
    EXPECT_EQ(PollStatusText(ports, read, "Zeitüberschreitung", time),
              "Letzte Abfrage: 09.05.03   |   2/3 Interfaces gelesen, 2 up   |   "
              "höchste Auslastung: Gi0/1 (12,4 %)   |   FEHLER: Zeitüberschreitung");

    // Equal utilisation: the first interface in list order wins, even at 0 %. Without a speed
    // there is no utilisation.
    auto idle = Ports({{1, 1000}, {2, 1000}});
    auto unknown = Ports({{1, 0}, {2, 0}});
    for (const int64_t tick : {int64_t{0}, s}) {
        ApplyPollResults(idle, std::vector<TPollResult>{Result(1, true, tick, 0, 0), Result(2, true, tick, 0, 0)});
        ApplyPollResults(unknown, std::vector<TPollResult>{Result(1, true, tick, 0, 0), Result(2, true, tick, 0, 0)});
    }
    // Two readings a second apart give zero rates; at a tie the first port in list order, if1, is
    // named.
    EXPECT_EQ(PollStatusText(idle, 2, "", time),
              "Letzte Abfrage: 09.05.03   |   2/2 Interfaces gelesen, 2 up   |   höchste Auslastung: if1 (0,0 %)");
    EXPECT_EQ(PollStatusText(unknown, 2, "", time), "Letzte Abfrage: 09.05.03   |   2/2 Interfaces gelesen, 2 up");

    // What the device's counters tell: how often they are refreshed, and, while none has moved
    // yet, since when and by when the first values come at the latest.
    const double second = 1.0 / 86400;
    struct Case { TCycleFacts Facts; const char* Tail; };
    // A day is 1.0 here, so 12 s before 09:05:03 gives 09.04.51 and 28 s after gives 09.05.31;
    // 5.04 s prints as 5 s.
    const Case cases[] = {
        {{.RefreshSeconds = 3}, "   |   Gerät aktualisiert Zähler alle 3 s"},
        {{.RefreshSeconds = 5.04, .RefreshPerPort = true}, "   |   Gerät aktualisiert Zähler je Interface alle 5 s"},
        {{.UnchangedSince = time - 12 * second, .FirstValueBy = time + 28 * second},
         "   |   Zähler unverändert seit 09.04.51, erster Wert spätestens 09.05.31"},
        {{.Restarted = true}, "   |   Gerät wurde neu gestartet, Zähler neu bezogen"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PollStatusText(unknown, 2, "", time, c.Facts),
                  std::string("Letzte Abfrage: 09.05.03   |   2/2 Interfaces gelesen, 2 up") + c.Tail);
}

TEST(PollCycle, StartText)
{
    // The interval is shown in whole seconds: 1500 ms gives 1 s.
    EXPECT_EQ(PollStartText(5000), "Messung läuft (alle 5 s) - erster Wert nach dem zweiten Abfragezyklus ...");
    EXPECT_EQ(PollStartText(1500), "Messung läuft (alle 1 s) - erster Wert nach dem zweiten Abfragezyklus ...");
}
