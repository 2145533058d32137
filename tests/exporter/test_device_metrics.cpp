// The text /snmp answers: families, labels with escaped UTF-8, and what promtool says of it.
#include "exporter/device_metrics.h"
#include "tests/exporter/promtool.h"

#include <gtest/gtest.h>
#include <prometheus/text_serializer.h>

using namespace Exporter;
using ExporterTest::RunPromtoolCheckMetrics;

namespace {

TDeviceReading Reading(std::vector<TInterfaceInfo> AInterfaces, std::vector<TCounterReading> ACounters)
{
    TDeviceReading reading;
    reading.Up = true;
    reading.UptimeTicks = 123456;
    reading.Requests = 2;
    reading.Interfaces = std::make_shared<const std::vector<TInterfaceInfo>>(std::move(AInterfaces));
    reading.Counters = std::move(ACounters);
    return reading;
}

std::string Render(const TDeviceReading& AReading)
{
    return prometheus::TextSerializer().Serialize(DeviceMetricFamilies(AReading, 0.25));
}

struct TLabelCase {
    const char* Alias;
    const char* Written;   // as it must stand between the quotes
};

void PrintTo(const TLabelCase& ACase, std::ostream* AOut)
{
    *AOut << '"' << ACase.Alias << '"';
}

class LabelEscaping : public ::testing::TestWithParam<TLabelCase> {};

TEST_P(LabelEscaping, AliasIsWrittenAsTheTextFormatWants)
{
    const std::string text = Render(Reading({{7, true, 1000000000, "eth0", "Intel I210", GetParam().Alias}},
                                            {{1, 2, 3, 4, 1}}));
    EXPECT_NE(text.find(std::string("if_alias=\"") + GetParam().Written + "\"} 1\n"), std::string::npos) << text;
    EXPECT_EQ(RunPromtoolCheckMetrics(text), "");
}

INSTANTIATE_TEST_SUITE_P(Texts, LabelEscaping, ::testing::Values(
    TLabelCase{"Büro Nord – Süd ✓", "Büro Nord – Süd ✓"},
    TLabelCase{"Uplink \"A\"", "Uplink \\\"A\\\""},
    TLabelCase{"C:\\Geräte\\", "C:\\\\Geräte\\\\"},
    TLabelCase{"zwei\nZeilen", "zwei\\nZeilen"},
    TLabelCase{"\\\"\n", "\\\\\\\"\\n"},
    TLabelCase{"", ""}));

TEST(DeviceMetrics, EveryFamilyWithInterfaceLabels)
{
    const std::string text = Render(Reading(
        {{1, false, 10000000, "lo", "lo", ""}, {3, true, 10000000000, "eth1", "Ethernet 1", "Uplink"}},
        {{100, 200, 0, 1, 1}, {uint64_t{1} << 40, 5, 6, 7, 2}}));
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

TEST(DeviceMetrics, WhatTheAgentDidNotDeliverIsLeftOut)
{
    TCounterReading partial;
    partial.InOctets = 10;
    partial.OutOctets = 20;
    const std::string text = Render(Reading({{1, true, 0, "a", "a", ""}, {2, true, 0, "b", "b", ""}}, {partial, {}}));
    EXPECT_NE(text.find("tarnwell_if_in_octets_total{if_index=\"1\""), std::string::npos);
    EXPECT_EQ(text.find("tarnwell_if_in_octets_total{if_index=\"2\""), std::string::npos);
    // No interface delivered error counters or states: those families are not there at all.
    EXPECT_EQ(text.find("tarnwell_if_in_errors_total"), std::string::npos);
    EXPECT_EQ(text.find("tarnwell_if_oper_status"), std::string::npos);
    EXPECT_EQ(RunPromtoolCheckMetrics(text), "");
}

TEST(DeviceMetrics, DeviceThatDidNotAnswer)
{
    TDeviceReading reading;
    reading.Error = "Zeitüberschreitung";
    reading.Requests = 2;
    const std::string text = Render(reading);
    EXPECT_NE(text.find("tarnwell_device_up 0\n"), std::string::npos);
    EXPECT_NE(text.find("tarnwell_scrape_requests 2\n"), std::string::npos);
    EXPECT_EQ(text.find("tarnwell_device_uptime_seconds"), std::string::npos);
    EXPECT_EQ(text.find("tarnwell_if_"), std::string::npos);
    // The reason goes to the log only.
    EXPECT_EQ(text.find("Zeitüberschreitung"), std::string::npos);
    EXPECT_EQ(RunPromtoolCheckMetrics(text), "");
}

} // namespace
