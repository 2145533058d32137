// Rates, error deltas, peaks, history and the descriptive helpers of one interface.
#include "monitor/port_info.h"
#include "monitor/tick.h"
#include "tests/monitor/poll_results.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Snmp;
using MonitorTest::PollResult;
using MonitorTest::WithErrors;

namespace {

// Feeds hand-made readings of one interface into TPortInfo::ApplyResult and checks what it derives
// from each pair: bit rates, wraps and discontinuities, error, discard and packet deltas, peaks,
// sums, the sample history and its export bookkeeping. The first reading, or the first after
// ResetCounters, only becomes the reference that later readings are measured against. ResetStats
// clears the statistics but keeps that reference. CounterDelta is tested on its own for its wrap
// rule. The last tests cover the naming, address and sort-key helpers.
constexpr int64_t kSecond = TickFrequency;

// Interface 7 with its error counters at 0, on the wall clock as on the tick.
TPollResult Reading(int64_t ATick, uint64_t AIn, uint64_t AOut, int32_t AOperStatus = 1)
{
    TPollResult r = WithErrors(PollResult(7, ATick, AIn, AOut, AOperStatus), 0, 0);
    // Time is in days: a base of 45000 plus the tick in seconds divided by 86400. Readings one
    // kSecond apart are therefore 1/86400 apart, and a sample's time can be compared with
    // Reading(t, 0, 0).Time.
    r.Time = 45000.0 + static_cast<double>(ATick) / kSecond / 86400.0;
    return r;
}

} // namespace

TEST(CounterDelta, WrapsOnlyThirtyTwoBitCounters)
{
    struct Case { uint64_t Previous; uint64_t Current; bool Is64; bool Ok; uint64_t Delta; };
    // A 32-bit counter going from 4'294'967'000 to 1'000 counts 296 up to 2^32 plus 1'000, giving
    // 1'296. A 64-bit counter going down, or a 32-bit reading above 2^32, fails.
    const Case cases[] = {
        {100, 150, false, true, 50},
        {100, 100, true, true, 0},
        {4'294'967'000, 1'000, false, true, 1'296},
        {4'294'967'295, 0, false, true, 1},
        {4'294'967'000, 1'000, true, false, 0},
        {5'000'000'000, 1'000, false, false, 0},
        {UINT64_MAX, 0, true, false, 0},
        {0, UINT64_MAX, true, true, UINT64_MAX},
    };
    for (const Case& c : cases) {
        // Preset so that a failing call is seen to set delta to 0 rather than leave it unchanged.
        uint64_t delta = 12345;
        EXPECT_EQ(CounterDelta(c.Previous, c.Current, c.Is64, delta), c.Ok) << c.Previous << " -> " << c.Current;
        EXPECT_EQ(delta, c.Delta) << c.Previous << " -> " << c.Current;
    }
}

TEST(PortInfo, FirstReadingIsOnlyTheReference)
{
    TPortInfo port;
    port.ApplyResult(Reading(0, 1000, 2000, 1));
    EXPECT_EQ(port.InBps, 0);
    EXPECT_EQ(port.OutBps, 0);
    EXPECT_EQ(port.SampleCount, 0);
    EXPECT_TRUE(port.History.empty());
    EXPECT_EQ(port.OperStatus, 1);

    port.ApplyResult(Reading(kSecond, 1'001'000, 2000));
    // 1'000'000 bytes in one second is 8'000'000 bit/s.
    EXPECT_DOUBLE_EQ(port.InBps, 8'000'000);
    EXPECT_DOUBLE_EQ(port.OutBps, 0);
    EXPECT_EQ(port.SampleCount, 1);
    ASSERT_EQ(port.History.size(), 1u);
    EXPECT_DOUBLE_EQ(port.History[0].InBps, 8'000'000);
    EXPECT_DOUBLE_EQ(port.History[0].Time, Reading(kSecond, 0, 0).Time);
}

TEST(PortInfo, ReadingsCloserThanFiftyMillisecondsOnlyMoveTheReference)
{
    TPortInfo port;
    port.ApplyResult(Reading(0, 0, 0));
    // 40 ms after the reference is below the 50 ms floor, so this reading replaces the reference.
    // That is why the next rate is measured from 5'000 rather than 0.
    port.ApplyResult(Reading(40 * kSecond / 1000, 5'000, 5'000));
    EXPECT_EQ(port.SampleCount, 0);
    port.ApplyResult(Reading(40 * kSecond / 1000 + kSecond, 130'000, 5'000));
    EXPECT_EQ(port.SampleCount, 1);
    EXPECT_DOUBLE_EQ(port.InBps, 1'000'000);   // (130 000 - 5 000) * 8 over that second
    EXPECT_DOUBLE_EQ(port.OutBps, 0);
}

TEST(PortInfo, ReadingsWithinHalfTheIntervalOnlyMoveTheReference)
{
    TPortInfo port;
    // The second argument, 1000, is the interval that the half-interval rule is measured against.
    port.ApplyResult(Reading(0, 0, 0), 1000);
    port.ApplyResult(Reading(kSecond / 2, 500'000, 0), 1000);
    EXPECT_EQ(port.SampleCount, 0) << "0.5 s at a 1 s interval is too short";
    // This reading is 0.6 s after the moved reference, more than half of 1 s, so it counts.
    port.ApplyResult(Reading(kSecond / 2 + kSecond * 6 / 10, 575'000, 0), 1000);
    EXPECT_EQ(port.SampleCount, 1);
    EXPECT_DOUBLE_EQ(port.InBps, 1'000'000);   // 75 000 bytes over 0.6 s
}

TEST(PortInfo, CounterDiscontinuitiesGiveNoSampleButANewReference)
{
    // A 32-bit counter that is lower than before wrapped only if the traffic that implies fits
    // the port's speed (or, without one, the largest of the device) over the second between.
    struct Case { const char* Name; bool Use64; uint64_t First; uint64_t Second; uint64_t Speed; uint64_t Largest; bool Sample; };
    // Traced as wraps: 4'200'000'000 to 500'000'000 is 594'967'296 bytes, about 4.76 Gbit/s,
    // within 10G. 3'000'000'000 to 2'995'000'000 is 4'289'967'296 bytes, about 34.3 Gbit/s, far
    // over 1G.
    const Case cases[] = {
        {"one 32-bit wrap, no speed known", false, 4'294'967'000, 1'000, 0, 0, true},
        {"a real wrap at 4.8 Gbit/s on 10G", false, 4'200'000'000, 500'000'000, 10'000'000'000, 0, true},
        {"5 MB back on 1G: 34 Gbit/s", false, 3'000'000'000, 2'995'000'000, 1'000'000'000, 0, false},
        {"5 MB back, no speed, the device's largest 1G", false, 3'000'000'000, 2'995'000'000, 0, 1'000'000'000, false},
        {"a small wrap, no speed, the device's largest 1G", false, 4'294'967'000, 1'000, 0, 1'000'000'000, true},
        {"64-bit counter went backwards", true, 4'294'967'000, 1'000, 0, 0, false},
        {"reading beyond 32 bits went backwards", false, 6'000'000'000, 1'000, 0, 0, false},
    };
    for (const Case& c : cases) {
        TPortInfo port;
        port.Use64 = c.Use64;
        port.SpeedBps = c.Speed;
        // The third argument is the device's largest speed, which stands in when SpeedBps is 0.
        port.ApplyResult(Reading(0, c.First, 0), 0, c.Largest);
        port.ApplyResult(Reading(kSecond, c.Second, 0), 0, c.Largest);
        EXPECT_EQ(port.SampleCount, c.Sample ? 1 : 0) << c.Name;
        EXPECT_EQ(port.Discontinuities, c.Sample ? 0 : 1) << c.Name;
        // The rejected jump must not leak into PeakIn.
        EXPECT_LE(port.PeakIn, std::max<double>(c.Speed, 1e10)) << c.Name;
        port.ApplyResult(Reading(2 * kSecond, c.Second + 125, 0), 0, c.Largest);
        EXPECT_DOUBLE_EQ(port.InBps, 1000) << "measures on from the new value, " << c.Name;
    }
}

TEST(PortInfo, InvalidResultsChangeNothing)
{
    TPortInfo port;
    port.OperStatus = 2;
    // Status 0 keeps OperStatus, but this reading still becomes the reference at tick 0, as the
    // 8'000 bit/s below shows.
    port.ApplyResult(Reading(0, 0, 0, 0));
    EXPECT_EQ(port.OperStatus, 2) << "status 0 means not delivered";

    TPollResult invalid = Reading(kSecond / 2, 999'999, 999'999, 1);
    // The large counters mean a backwards delta would follow had this reading been used.
    invalid.Valid = false;
    port.ApplyResult(invalid);
    EXPECT_EQ(port.OperStatus, 2);
    EXPECT_EQ(port.SampleCount, 0);

    port.ApplyResult(Reading(kSecond, 1'000, 0, 5));
    EXPECT_EQ(port.OperStatus, 5);
    EXPECT_DOUBLE_EQ(port.InBps, 8'000) << "the invalid reading did not become the reference";
}

TEST(PortInfo, ErrorDeltasNeedErrorCountersInBothReadings)
{
    TPortInfo port;
    port.ApplyResult(WithErrors(Reading(0, 0, 0), 10, 20));
    port.ApplyResult(WithErrors(Reading(kSecond, 100, 100), 13, 21));
    // 13 - 10 and 21 - 20.
    EXPECT_EQ(port.InErrDelta, 3u);
    EXPECT_EQ(port.OutErrDelta, 1u);

    // The trailing false marks this reading's error counters as missing.
    port.ApplyResult(WithErrors(Reading(2 * kSecond, 200, 200), 50, 50, false));
    EXPECT_EQ(port.InErrDelta, 3u) << "this reading has no error counters";
    port.ApplyResult(WithErrors(Reading(3 * kSecond, 300, 300), 60, 60));
    EXPECT_EQ(port.InErrDelta, 3u) << "the reference reading had none";
    EXPECT_EQ(port.OutErrDelta, 1u);
    port.ApplyResult(WithErrors(Reading(4 * kSecond, 400, 400), 4'294'967'295, 61));
    // 4'294'967'295 - 60.
    EXPECT_EQ(port.InErrDelta, 4'294'967'235u);
    EXPECT_EQ(port.OutErrDelta, 1u);
    port.ApplyResult(WithErrors(Reading(5 * kSecond, 500, 500), 4, 62));
    EXPECT_EQ(port.InErrDelta, 5u) << "error counters wrap at 32 bits";
    // Every reading after the first gave a rate sample, whatever its error counters.
    EXPECT_EQ(port.SampleCount, 5);
}

TEST(PortInfo, UtilisationPeaksSumsAndAverages)
{
    TPortInfo port;
    port.SpeedBps = 100'000'000;
    port.ApplyResult(Reading(0, 0, 0));
    port.ApplyResult(Reading(kSecond, 1'000'000, 18'750'000));
    // 1'000'000 bytes/s is 8 Mbit/s, 8 % of 100 Mbit/s; 18'750'000 bytes/s out is 150 Mbit/s.
    EXPECT_DOUBLE_EQ(port.InPct(), 8);
    EXPECT_DOUBLE_EQ(port.OutPct(), 150) << "not clamped";
    port.ApplyResult(Reading(2 * kSecond, 4'000'000, 18'750'000));
    // The second sample has 3'000'000 bytes, so 24 Mbit/s. Sums run over both samples (8 + 24 = 32
    // Mbit/s in), and out averages (150 + 0) / 2 = 75.
    EXPECT_DOUBLE_EQ(port.InBps, 24'000'000);
    EXPECT_DOUBLE_EQ(port.PeakIn, 24'000'000);
    EXPECT_DOUBLE_EQ(port.PeakOut, 150'000'000);
    EXPECT_DOUBLE_EQ(port.SumIn, 32'000'000);
    EXPECT_DOUBLE_EQ(port.AvgIn(), 16'000'000);
    EXPECT_DOUBLE_EQ(port.AvgOut(), 75'000'000);

    port.SpeedBps = 0;
    // Without a speed the percentage is 0, and a port with no samples averages 0 rather than
    // dividing by zero.
    EXPECT_EQ(port.InPct(), 0);
    EXPECT_EQ(TPortInfo().AvgIn(), 0);
}

TEST(PortInfo, ResetsKeepOrDropTheReference)
{
    TPortInfo port;
    port.ApplyResult(Reading(0, 0, 0));
    port.ApplyResult(Reading(kSecond, 1000, 1000));
    // ResetStats clears samples, peaks, sums and history, but not the reference reading at 1 s.
    port.ResetStats();
    EXPECT_EQ(port.SampleCount, 0);
    EXPECT_EQ(port.PeakIn, 0);
    EXPECT_EQ(port.SumOut, 0);
    EXPECT_TRUE(port.History.empty());
    port.ApplyResult(Reading(2 * kSecond, 2000, 2000));
    EXPECT_EQ(port.SampleCount, 1) << "the reference reading stayed";

    // ResetCounters drops the reference, so the next reading only becomes the new one, and InBps
    // keeps the 8'000 of the 2 s sample.
    port.ResetCounters();
    port.ApplyResult(Reading(3 * kSecond, 3000, 3000));
    EXPECT_EQ(port.SampleCount, 1) << "only a new reference";
    EXPECT_DOUBLE_EQ(port.InBps, 8000) << "statistics stay";
}

TEST(PortInfo, OldestSamplesAreDroppedAtTheLimit)
{
    TPortInfo port;
    port.HistoryLimit = 60;
    // Readings 0..61 give 61 samples at 1..61 s, one over the limit.
    for (int64_t i = 0; i <= 61; ++i)
        port.ApplyResult(Reading(i * kSecond, static_cast<uint64_t>(i) * 1000, 0));
    ASSERT_EQ(port.History.size(), 60u);
    EXPECT_DOUBLE_EQ(port.History.front().Time, Reading(2 * kSecond, 0, 0).Time) << "sample 1 of 61 dropped";
    EXPECT_DOUBLE_EQ(port.History.back().Time, Reading(61 * kSecond, 0, 0).Time);

    port.HistoryLimit = 3600;
    // 60 + 138 = 198 samples fit the raised limit.
    for (int64_t i = 62; i < 200; ++i)
        port.ApplyResult(Reading(i * kSecond, static_cast<uint64_t>(i) * 1000, 0));
    EXPECT_EQ(port.History.size(), 198u);
    port.HistoryLimit = 60;
    // The 199th sample, with the limit back at 60, trims 139 samples at once and leaves 141..200
    // s. SampleCount, 61 + 138 + 1, counts samples taken, not samples held.
    port.ApplyResult(Reading(200 * kSecond, 200'000, 0));
    ASSERT_EQ(port.History.size(), 60u) << "a lowered limit trims in one step";
    EXPECT_DOUBLE_EQ(port.History.front().Time, Reading(141 * kSecond, 0, 0).Time);
    EXPECT_EQ(port.SampleCount, 200);
}

TEST(PortInfo, UnexportedSamplesAreThoseSinceTheLastExportThatAreStillHeld)
{
    std::vector<TPortInfo> ports(2);
    ports[0].HistoryLimit = 5;
    // Port 0 gets samples at 60, 120 and 180 s; port 1 gets one at 1 s.
    for (int64_t i = 0; i <= 3; ++i)
        ports[0].ApplyResult(Reading(i * 60 * kSecond, static_cast<uint64_t>(i) * 1000, 0));
    ports[1].ApplyResult(Reading(0, 0, 0));
    ports[1].ApplyResult(Reading(kSecond, 1000, 0));
    TUnexportedHistory unexported = UnexportedHistory(ports);
    // The figures follow the interface with the most unexported samples, not a sum: 3 against port
    // 1's single sample, spanning 60 to 180 s.
    EXPECT_EQ(unexported.Samples, 3);
    EXPECT_NEAR(unexported.Seconds, 120, 1e-3) << "from the first sample to the last";

    MarkExported(ports);
    EXPECT_EQ(UnexportedHistory(ports).Samples, 0);
    // Eight more samples, at 240..660 s, exceed the limit of 5, which keeps 420..660 s: 5 samples
    // over 240 s.
    for (int64_t i = 4; i <= 11; ++i)
        ports[0].ApplyResult(Reading(i * 60 * kSecond, static_cast<uint64_t>(i) * 1000, 0));
    ports[1].ApplyResult(Reading(2 * kSecond, 2000, 0));
    unexported = UnexportedHistory(ports);
    EXPECT_EQ(unexported.Samples, 5) << "what the limit dropped cannot be lost any more";
    EXPECT_NEAR(unexported.Seconds, 240, 1e-3);

    // This empties port 0's history and leaves port 1's sample at 2 s.
    ports[0].ResetStats();
    EXPECT_EQ(UnexportedHistory(ports).Samples, 1) << "the other interface's sample";
}

TEST(PortInfo, NamesDescriptionsAndAddresses)
{
    struct Case { const char* Name; const char* Descr; const char* Alias; const char* Display; const char* Description; };
    // DisplayName is Name, or Descr when Name is empty. Description is Alias when set; otherwise
    // it is Descr, unless Descr matches the display name ignoring case, as GI0/1 against gi0/1
    // shows.
    const Case cases[] = {
        {"port1", "Port 1 uplink", "", "port1", "Port 1 uplink"},
        {"", "Port 1 uplink", "", "Port 1 uplink", ""},
        {"GI0/1", "gi0/1", "", "GI0/1", ""},
        {"port1", "Port 1 uplink", "Serverraum", "port1", "Serverraum"},
        {"", "eth0", "WAN", "eth0", "WAN"},
    };
    for (const Case& c : cases) {
        TPortInfo port;
        port.Name = c.Name;
        port.Descr = c.Descr;
        port.Alias = c.Alias;
        EXPECT_EQ(port.DisplayName(), c.Display) << c.Name << "/" << c.Descr;
        EXPECT_EQ(port.Description(), c.Description) << c.Name << "/" << c.Descr;
    }

    TPortInfo port;
    EXPECT_EQ(port.IpText(), "");
    port.AddIp("192.168.1.1/24");
    // Adding an address again, or in other letter case, is ignored and the first spelling is kept.
    port.AddIp("192.168.1.1/24");
    port.AddIp("FE80::1/64");
    port.AddIp("fe80::1/64");
    EXPECT_EQ(port.IpAddresses.size(), 2u);
    // IpText joins the addresses with ", " in the order they were added.
    EXPECT_EQ(port.IpText(), "192.168.1.1/24, FE80::1/64");
}

TEST(PortInfo, IpSortKeyOrdersByFirstIpv4Address)
{
    struct Case { std::vector<std::string> Addresses; const char* Key; };
    // The key is "4 " plus the first IPv4 address with each octet padded to three digits and the
    // prefix length dropped. Otherwise it is "6 " plus the first address as given, or empty with
    // no addresses. Since "4" sorts before "6", IPv4 keys come first. A non-numeric octet becomes
    // 000, and an address with colons stays IPv6 even with a dotted tail.
    const Case cases[] = {
        {{}, ""},
        {{"fe80::1/64", "10.0.0.5/8"}, "4 010.000.000.005"},
        {{"fe80::1/64"}, "6 fe80::1/64"},
        {{"192.168.1.20"}, "4 192.168.001.020"},
        {{"10.0.x.1/8"}, "4 010.000.000.001"},
        {{"2001:db8::1.2.3.4"}, "6 2001:db8::1.2.3.4"},
    };
    for (const Case& c : cases) {
        TPortInfo port;
        port.IpAddresses = c.Addresses;
        EXPECT_EQ(port.IpSortKey(), c.Key);
    }
}

TEST(PortInfo, CountsPerSecondAreKeptOnlyWhileAskedForAndOnlyWhereBothReadingsHaveThem)
{
    TPortInfo port;
    port.IfIndex = 7;
    // With Use64 false, the drop of the out unicast counter between 14 s and 16 s is read as a
    // 32-bit wrap.
    port.Use64 = false;
    // Two seconds apart: unicast 100, multicast 20, broadcast 2 packets in; 50/0/0 out;
    // errors 4 and 0; discards 6 and 2; the out unicast counter wraps at 32 bits.
    const auto reading = [](int64_t ASeconds, uint64_t AUnicast, uint64_t AOutUnicast, bool ADiscards, bool AMore) {
        // Only the unicast counters are passed in; every other counter grows linearly with
        // ASeconds, so any two readings 2 s apart give the same deltas.
        TPollResult r = Reading(ASeconds * kSecond, 1000 * static_cast<uint64_t>(ASeconds), 0);
        r.ErrValid = true;
        r.InErrors = 2 * static_cast<uint64_t>(ASeconds);
        r.UnicastValid = true;
        r.InUnicast = AUnicast;
        r.OutUnicast = AOutUnicast;
        r.MulticastValid = r.BroadcastValid = AMore;
        r.InMulticast = 10 * static_cast<uint64_t>(ASeconds);
        r.InBroadcast = static_cast<uint64_t>(ASeconds);
        r.DiscardsValid = ADiscards;
        r.InDiscards = 3 * static_cast<uint64_t>(ASeconds);
        r.OutDiscards = static_cast<uint64_t>(ASeconds);
        return r;
    };
    port.ApplyResult(reading(10, 1000, 4'294'967'000ULL, true, true));
    port.ApplyResult(reading(12, 1100, 4'294'967'100ULL, true, true));
    EXPECT_TRUE(port.Counts.empty()) << "not asked for";

    port.KeepCounts = true;
    port.ApplyResult(reading(14, 1200, 4'294'967'246ULL, true, true));
    ASSERT_EQ(port.Counts.size(), 1u);
    EXPECT_TRUE(std::isnan(port.Counts.back().InPackets)) << "the reference was taken before counts were asked for";

    // Out unicast goes from 4'294'967'246 to 50: 50 up to 2^32 plus 50 is 100 packets in 2 s.
    port.ApplyResult(reading(16, 1400, 50, true, true));
    EXPECT_EQ(port.DiscardDelta, 8u) << "in and out, for the alarm";
    port.ApplyResult(reading(18, 1600, 150, false, false));
    ASSERT_EQ(port.Counts.size(), 3u);
    // Counts[1] is the 16 s sample: in is (200 + 20 + 2) / 2 = 111 packets, errors 4 / 2, and
    // discards 6 / 2 and 2 / 2.
    const TCountSample& both = port.Counts[1];
    EXPECT_FLOAT_EQ(both.InPackets, (200 + 20 + 2) / 2.0f);
    EXPECT_FLOAT_EQ(both.OutPackets, 50) << "the 32-bit counter wrapped";
    EXPECT_FLOAT_EQ(both.InErrors, 2);
    EXPECT_FLOAT_EQ(both.OutErrors, 0);
    EXPECT_FLOAT_EQ(both.InDiscards, 3);
    EXPECT_FLOAT_EQ(both.OutDiscards, 1);
    EXPECT_EQ(port.DiscardDelta, 0u) << "the last reading lacked them";
    const TCountSample& fewer = port.Counts[2];
    // From 16 to 18 s only unicast is valid in the newer reading: 200 / 2 packets, and NaN for
    // discards.
    EXPECT_FLOAT_EQ(fewer.InPackets, 100) << "unicast alone where the others are missing";
    EXPECT_TRUE(std::isnan(fewer.InDiscards));
    EXPECT_EQ(fewer.Time, port.History.back().Time);

    port.ResetStats();
    EXPECT_TRUE(port.Counts.empty());
}

TEST(PortInfo, EachMeasurementNotesItsFirstSampleWhileTheHistoryHoldsIt)
{
    TPortInfo port;
    port.IfIndex = 7;
    // With a limit of 3, readings at 0, 1 and 2 s leave samples at 1 and 2 s.
    port.HistoryLimit = 3;
    for (const int64_t second : {0, 1, 2})
        port.ApplyResult(Reading(second * kSecond, 1000 * static_cast<uint64_t>(second), 0));
    ASSERT_EQ(port.MeasurementStarts.size(), 1u);
    EXPECT_EQ(port.MeasurementStarts[0], port.History.front().Time) << "the first sample, not the reference";
    port.ResetCounters();   // stopped and started again
    // After ResetCounters the 10 s reading is only the reference. The samples at 11, 12 and 13 s
    // push the 1 s and 2 s samples past the limit of 3, and the first start goes with them.
    for (const int64_t second : {10, 11, 12, 13})
        port.ApplyResult(Reading(second * kSecond, 1000 * static_cast<uint64_t>(second), 0));
    ASSERT_EQ(port.History.size(), 3u);
    EXPECT_EQ(port.MeasurementStarts, (std::vector<double>{port.History.front().Time}))
        << "the first start left the history with its sample";
}
