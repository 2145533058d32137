// The text /snmp answers: families, labels with escaped UTF-8, counters as exact integers, and
// what promtool says of it.
#include "exporter/device_metrics.h"
#include "tests/exporter/promtool.h"
#include "tests/monitor/poll_results.h"

#include <gtest/gtest.h>

using namespace Exporter;
using ExporterTest::RunPromtoolCheckMetrics;

namespace {

// What a cycle read of one interface: octets, errors and states.
Snmp::TPollResult Read(uint64_t AIn, uint64_t AOut, uint64_t AInErrors, uint64_t AOutErrors, int32_t AOper,
                       int32_t AAdmin = 1)
{
    // The two leading zeros are passed through unchanged; only the octets, error counters and oper
    // state vary between calls.
    Snmp::TPollResult r = MonitorTest::WithErrors(MonitorTest::PollResult(0, 0, AIn, AOut, AOper), AInErrors, AOutErrors);
    // AdminStatus is set after the helpers, so each Read carries admin state 1 unless a test
    // passes another value.
    r.AdminStatus = AAdmin;
    return r;
}

// A reading of every interface given, in that order.
TDeviceReading Reading(std::vector<TInterfaceInfo> AInterfaces, std::vector<Snmp::TPollResult> ACounters)
{
    // Every reading built here counts as up, with fixed uptime and request numbers that the family
    // test looks for in the text.
    TDeviceReading reading;
    reading.Up = true;
    // 123456 ticks are hundredths of a second, so the text must show
    // tarnwell_device_uptime_seconds 1234.56.
    reading.UptimeTicks = 123456;
    reading.Requests = 2;
    // Read holds positions in Interfaces, here 0 through n-1. The test
    // OnlyTheInterfacesReadAreListed expects Counters to line up with Read's entries, not with
    // Interfaces.
    for (size_t i = 0; i < AInterfaces.size(); ++i)
        reading.Read.push_back(i);
    reading.Interfaces = std::make_shared<const std::vector<TInterfaceInfo>>(std::move(AInterfaces));
    reading.Counters = std::move(ACounters);
    return reading;
}

std::string Render(const TDeviceReading& AReading)
{
    // 0.25 is the scrape duration, which must appear as tarnwell_scrape_duration_seconds 0.25.
    return DeviceMetricsText(AReading, 0.25);
}

// One alias as set on the device, and the exact bytes it must become in if_alias.
struct TLabelCase {
    const char* Alias;
    const char* Written;   // as it must stand between the quotes
};

// Without this, gtest would print a failing parameter as raw struct bytes; with it, the alias in
// quotes names the case.
void PrintTo(const TLabelCase& ACase, std::ostream* AOut)
{
    *AOut << '"' << ACase.Alias << '"';
}

class LabelEscaping : public ::testing::TestWithParam<TLabelCase> {};

TEST_P(LabelEscaping, AliasIsWrittenAsTheTextFormatWants)
{
    // The alias is the sixth field of the interface. Every other field is fixed, so only the alias
    // can change the matched text.
    const std::string text = Render(Reading({{7, true, 1000000000, "eth0", "Intel I210", GetParam().Alias}},
                                            {Read(1, 2, 3, 4, 1)}));
    // if_alias is the last label, and each family whose value is 1 for this reading ends in this
    // way, so one match is enough.
    EXPECT_NE(text.find(std::string("if_alias=\"") + GetParam().Written + "\"} 1\n"), std::string::npos) << text;
    // An empty string means promtool had nothing to report on the text.
    EXPECT_EQ(RunPromtoolCheckMetrics(text), "");
}

// UTF-8 bytes pass unchanged, while quote, backslash and newline are each escaped once. The fourth
// case combines all three, and an empty alias stays empty.
INSTANTIATE_TEST_SUITE_P(Texts, LabelEscaping, ::testing::Values(
    TLabelCase{"Büro Nord – Süd ✓", "Büro Nord – Süd ✓"},
    TLabelCase{"Uplink \"A\"", "Uplink \\\"A\\\""},
    TLabelCase{"C:\\Geräte\\", "C:\\\\Geräte\\\\"},
    TLabelCase{"zwei\nZeilen", "zwei\\nZeilen"},
    TLabelCase{"\\\"\n", "\\\\\\\"\\n"},
    TLabelCase{"", ""}));

TEST(DeviceMetrics, EveryFamilyWithInterfaceLabels)
{
    // 1 << 40 = 1099511627776 does not fit in 32 bits, and the text must show it in full. An oper
    // state of 2 tells eth1 apart from lo.
    Snmp::TPollResult eth1 = Read(uint64_t{1} << 40, 5, 6, 7, 2);
    // Discard and packet counters are only written when their Valid flag is set; lo leaves these
    // flags false.
    eth1.DiscardsValid = true;
    eth1.InDiscards = 8;
    eth1.OutDiscards = 9;
    eth1.UnicastValid = eth1.MulticastValid = eth1.BroadcastValid = true;
    eth1.InUnicast = 10;
    eth1.OutUnicast = 11;
    eth1.InMulticast = 12;
    eth1.OutMulticast = 13;
    eth1.InBroadcast = 14;
    eth1.OutBroadcast = 15;
    // The third interface field is bits per second. eth1's 10000000000 must appear as 1250000000
    // bytes per second, which is the value divided by 8.
    const std::string text = Render(Reading(
        {{1, false, 10000000, "lo", "lo", "", 24, 1}, {3, true, 10000000000, "eth1", "Ethernet 1", "Uplink", 6, 1}},
        {Read(100, 200, 0, 1, 1), eth1}));
    // Labels come in the order index, name, descr, alias, followed by one space before the value.
    const std::string eth1Labels = R"({if_index="3",if_name="eth1",if_descr="Ethernet 1",if_alias="Uplink"} )";
    for (const auto& [family, value] : std::vector<std::pair<std::string, std::string>>{
             {"tarnwell_if_in_discards_total", "8"},
             {"tarnwell_if_out_discards_total", "9"},
             {"tarnwell_if_in_unicast_packets_total", "10"},
             {"tarnwell_if_out_unicast_packets_total", "11"},
             {"tarnwell_if_in_multicast_packets_total", "12"},
             {"tarnwell_if_out_multicast_packets_total", "13"},
             {"tarnwell_if_in_broadcast_packets_total", "14"},
             {"tarnwell_if_out_broadcast_packets_total", "15"},
             {"tarnwell_if_admin_status", "1"},
             {"tarnwell_if_type", "6"},
         })
        EXPECT_NE(text.find(family + eth1Labels + value + "\n"), std::string::npos) << family << "\nin\n" << text;
    // lo read neither discards nor packets: no sample of those for it.
    EXPECT_EQ(text.find(R"(tarnwell_if_in_discards_total{if_index="1")"), std::string::npos);
    // lo has no discard or packet samples but still has its type sample, 24, with an empty alias.
    EXPECT_NE(text.find(R"(tarnwell_if_type{if_index="1",if_name="lo",if_descr="lo",if_alias=""} 24)"),
              std::string::npos);
    // Together with the samples, the TYPE lines show that counters are declared as counter and
    // states as gauge.
    for (const char* line : {
             "tarnwell_device_up 1\n",
             "tarnwell_scrape_duration_seconds 0.25\n",
             "tarnwell_scrape_requests 2\n",
             "tarnwell_device_uptime_seconds 1234.56\n",
             "tarnwell_if_in_octets_total{if_index=\"1\",if_name=\"lo\",if_descr=\"lo\",if_alias=\"\"} 100\n",
             "tarnwell_if_out_octets_total{if_index=\"1\",if_name=\"lo\",if_descr=\"lo\",if_alias=\"\"} 200\n",
             "tarnwell_if_in_octets_total{if_index=\"3\",if_name=\"eth1\",if_descr=\"Ethernet 1\",if_alias=\"Uplink\"} "
             "1099511627776\n",
             "tarnwell_if_in_errors_total{if_index=\"3\",if_name=\"eth1\",if_descr=\"Ethernet 1\",if_alias=\"Uplink\"} 6\n",
             "tarnwell_if_out_errors_total{if_index=\"3\",if_name=\"eth1\",if_descr=\"Ethernet 1\",if_alias=\"Uplink\"} 7\n",
             "tarnwell_if_oper_status{if_index=\"3\",if_name=\"eth1\",if_descr=\"Ethernet 1\",if_alias=\"Uplink\"} 2\n",
             "tarnwell_if_speed_bytes_per_second{if_index=\"3\",if_name=\"eth1\",if_descr=\"Ethernet 1\",if_alias=\"Uplink\"} "
             "1250000000\n",
             "# TYPE tarnwell_if_in_octets_total counter\n",
             "# TYPE tarnwell_if_oper_status gauge\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    EXPECT_EQ(RunPromtoolCheckMetrics(text), "");
}

TEST(DeviceMetrics, CountersAreWrittenToTheLastDigit)
{
    // Above 2^53 a double rounds: a 60 s rate of counters near 2^64 would be off by percent.
    struct TCase {
        // The value stored in the counter, and the digits that must follow the labels in the text.
        uint64_t Value;
        const char* Written;
    };
    // 2^53 + 1 = 9007199254740993 is the first integer a double cannot hold. The second value is
    // 2^64 - 1, and 0 checks the bottom end.
    for (const TCase& c : {TCase{(uint64_t{1} << 53) + 1, "9007199254740993"},
                           TCase{18'446'744'073'709'551'615u, "18446744073709551615"},
                           TCase{18'446'744'073'709'551'557u, "18446744073709551557"}, TCase{0, "0"}}) {
        SCOPED_TRACE(c.Written);
        const std::string text = Render(Reading({{1, true, 1000000000, "a", "a", ""}}, {Read(c.Value, 1, 0, 0, 1)}));
        EXPECT_NE(text.find(std::string("tarnwell_if_in_octets_total{if_index=\"1\",if_name=\"a\",if_descr=\"a\",if_alias=\"\"} ") +
                            c.Written + "\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(RunPromtoolCheckMetrics(text), "");
    }
}

// Only Valid and the octets are set. Errors, states, discards and packets stay at their defaults.
TEST(DeviceMetrics, WhatTheAgentDidNotDeliverIsLeftOut)
{
    Snmp::TPollResult partial;
    partial.Valid = true;
    partial.InOctets = 10;
    partial.OutOctets = 20;
    // Interface 2 gets a default TPollResult, meaning nothing was delivered for it.
    const std::string text = Render(Reading({{1, true, 0, "a", "a", ""}, {2, true, 0, "b", "b", ""}}, {partial, {}}));
    EXPECT_NE(text.find("tarnwell_if_in_octets_total{if_index=\"1\""), std::string::npos);
    // An interface without valid counters gets no sample, not even a zero.
    EXPECT_EQ(text.find("tarnwell_if_in_octets_total{if_index=\"2\""), std::string::npos);
    // No interface delivered error counters or states: those families are not there at all.
    EXPECT_EQ(text.find("tarnwell_if_in_errors_total"), std::string::npos);
    // A family that no interface delivered is left out entirely, including its HELP and TYPE
    // lines, since the family name itself must be absent.
    EXPECT_EQ(text.find("tarnwell_if_oper_status"), std::string::npos);
    EXPECT_EQ(text.find("tarnwell_if_admin_status"), std::string::npos);
    EXPECT_EQ(RunPromtoolCheckMetrics(text), "");
}

TEST(DeviceMetrics, OnlyTheInterfacesReadAreListed)
{
    TDeviceReading reading = Reading({{1, true, 0, "a", "a", ""}, {2, true, 0, "b", "b", ""}, {3, true, 0, "c", "c", ""}},
                                     {Read(1, 1, 0, 0, 1)});
    // Only position 2 (if_index 3) is read, and it takes the one Counters entry. Interfaces 1 and
    // 2 must not appear anywhere.
    reading.Read = {2};
    const std::string text = Render(reading);
    EXPECT_NE(text.find(R"(tarnwell_if_in_octets_total{if_index="3",if_name="c")"), std::string::npos) << text;
    EXPECT_EQ(text.find(R"(if_index="1")"), std::string::npos) << text;
    EXPECT_EQ(text.find(R"(if_index="2")"), std::string::npos) << text;
}

TEST(DeviceMetrics, DeviceThatDidNotAnswer)
{
    // Apart from Error and Requests the reading stays at its defaults: no interfaces, no counters.
    TDeviceReading reading;
    reading.Error = "Zeitüberschreitung";
    reading.Requests = 2;
    const std::string text = Render(reading);
    EXPECT_NE(text.find("tarnwell_device_up 0\n"), std::string::npos);
    EXPECT_NE(text.find("tarnwell_scrape_requests 2\n"), std::string::npos);
    EXPECT_EQ(text.find("tarnwell_device_uptime_seconds"), std::string::npos);
    // A device that did not answer writes no interface family at all.
    EXPECT_EQ(text.find("tarnwell_if_"), std::string::npos);
    // The reason goes to the log only.
    EXPECT_EQ(text.find("Zeitüberschreitung"), std::string::npos);
    // The text of a device that is down must still pass promtool.
    EXPECT_EQ(RunPromtoolCheckMetrics(text), "");
}

} // namespace
