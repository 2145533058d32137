// Texts the user sees: rates, speeds, states, uptime, the device line, dates and numbers.
#include "monitor/formatting.h"
#include "tests/monitor/number_format_guard.h"
#include "util/number_format.h"
#include "util/ole_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using namespace Snmp;
using MonitorTest::TNumberFormatGuard;

namespace {

struct TRateCase {
    double Value;
    const char* Point;
    const char* Comma;
};

// AFormat's text with "." and with "," as the decimal separator.
template <typename TFormat, typename TValue>
void ExpectBothNotations(TFormat AFormat, TValue AValue, const char* APoint, const char* AComma)
{
    {
        // The braces end the "." guard before the "," guard is made, so the two settings never
        // overlap.
        TNumberFormatGuard point(".");
        EXPECT_EQ(AFormat(AValue), APoint) << AValue;
    }
    TNumberFormatGuard comma(",");
    EXPECT_EQ(AFormat(AValue), AComma) << AValue;
}

} // namespace

// The unit comes from the unrounded value. 999.6 is below 1000 and so rounds to "1000 bit/s", and
// 999,999.99 stays in kbit/s as "1000.0". bit/s gets no decimals, kbit/s one, and Mbit/s and
// Gbit/s two.
TEST(Formatting, RateChoosesTheUnitBeforeRounding)
{
    const TRateCase cases[] = {
        {0, "0 bit/s", "0 bit/s"},
        {999.4, "999 bit/s", "999 bit/s"},
        {999.6, "1000 bit/s", "1000 bit/s"},
        {1000, "1.0 kbit/s", "1,0 kbit/s"},
        {12.5, "13 bit/s", "13 bit/s"},
        {999'999.99, "1000.0 kbit/s", "1000,0 kbit/s"},
        {1'234'567, "1.23 Mbit/s", "1,23 Mbit/s"},
        {999'999'999, "1000.00 Mbit/s", "1000,00 Mbit/s"},
        {1e9, "1.00 Gbit/s", "1,00 Gbit/s"},
        {40e9, "40.00 Gbit/s", "40,00 Gbit/s"},
    };
    for (const TRateCase& c : cases)
        ExpectBothNotations(FormatRate, c.Value, c.Point, c.Comma);
}

// Zero prints "-", and kbit/s is the smallest unit, so 1 bit/s prints as 0. Up to two decimals
// appear with trailing zeros dropped: 2,500,000,000 gives 2.5 and 4,294,967,295 gives 4.29 Gbit/s.
TEST(Formatting, SpeedDropsTrailingZerosAndHasNoBitUnit)
{
    struct Case { uint64_t Speed; const char* Point; const char* Comma; };
    const Case cases[] = {
        {0, "-", "-"},
        {1, "0 kbit/s", "0 kbit/s"},
        {500, "0.5 kbit/s", "0,5 kbit/s"},
        {10'000, "10 kbit/s", "10 kbit/s"},
        {100'000'000, "100 Mbit/s", "100 Mbit/s"},
        {1'000'000'000, "1 Gbit/s", "1 Gbit/s"},
        {2'500'000'000, "2.5 Gbit/s", "2,5 Gbit/s"},
        {4'294'967'295, "4.29 Gbit/s", "4,29 Gbit/s"},
        {10'000'000'000, "10 Gbit/s", "10 Gbit/s"},
        {1'544'000, "1.54 Mbit/s", "1,54 Mbit/s"},
    };
    for (const Case& c : cases)
        ExpectBothNotations(FormatSpeed, c.Speed, c.Point, c.Comma);
}

// Values 1 to 7 have names, while 0, 8 and -1 map to "?".
TEST(Formatting, OperStatusNamesAndUnknownValues)
{
    const std::pair<int32_t, const char*> cases[] = {
        {1, "up"},      {2, "down"},       {3, "testing"},        {4, "unknown"}, {5, "dormant"},
        {6, "notPresent"}, {7, "lowerLayerDown"}, {0, "?"}, {8, "?"}, {-1, "?"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(OperStatusText(status), text) << status;
}

// Ticks are hundredths of a second, and partial seconds are dropped, so 99 gives 00:00:00.
// 123,456,789 ticks are 1,234,567 s, which is 14 days, 6 h, 56 min and 7 s.
TEST(Formatting, UptimeInDaysAndClockTime)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 Tage 00:00:00"},
        {99, "0 Tage 00:00:00"},
        {100, "0 Tage 00:00:01"},
        {8'640'000, "1 Tage 00:00:00"},
        {123'456'789, "14 Tage 06:56:07"},
        {4'294'967'295, "497 Tage 02:27:52"},
    };
    for (const auto& [ticks, text] : cases)
        EXPECT_EQ(FormatUptime(ticks), text) << ticks;
}

TEST(Formatting, DeviceLineKeepsTheDescriptionOnOneShortLine)
{
    // Line breaks become spaces, so CR LF gives two. Parts are joined by "   |   ", uptime 0 drops
    // the uptime part, and an empty description drops its part.
    EXPECT_EQ(DeviceLine({"core-sw1", "Cisco IOS\r\nVersion 15", 8'640'000}),
              "Gerät: core-sw1   |   Uptime: 1 Tage 00:00:00   |   Cisco IOS  Version 15");
    EXPECT_EQ(DeviceLine({"sw", "", 0}), "Gerät: sw");
    EXPECT_EQ(DeviceLine({"", "box", 0}), "Gerät:    |   box");

    const std::string longText = std::string(150, 'x') + "\n" + std::string(149, 'y');
    // 300 characters exceed the limit of 140, so the first 140 remain and "..." follows.
    EXPECT_EQ(DeviceLine({"sw", longText, 0}), "Gerät: sw   |   " + std::string(140, 'x') + "...");
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    std::string umlauts;
    for (int i = 0; i < 141; ++i)
        umlauts += "ä";
    // substr(0, 280) is 140 two-byte characters. 141 of them are cut to 140 plus "...", while
    // exactly 140 pass unchanged.
    EXPECT_EQ(DeviceLine({"sw", umlauts, 0}), "Gerät: sw   |   " + umlauts.substr(0, 280) + "...");
    EXPECT_EQ(DeviceLine({"sw", umlauts.substr(0, 280), 0}), "Gerät: sw   |   " + umlauts.substr(0, 280));
}

// Halves round away from zero for both signs, and a result that rounds to zero prints without a
// minus sign. The third argument replaces the separator. FormatUpToTwoDecimals drops trailing
// zeros and a bare separator, so 0.999 becomes "1".
TEST(NumberFormat, FixedRoundsHalfAwayFromZero)
{
    struct Case { double Value; int Decimals; const char* Text; };
    const Case cases[] = {
        {0.125, 2, "0.13"}, {2.5, 0, "3"},   {-2.5, 0, "-3"},   {0.004, 2, "0.00"}, {-0.004, 2, "0.00"},
        {0.05, 1, "0.1"},   {7, 2, "7.00"},  {1e15, 0, "1000000000000000"}, {123.456, 1, "123.5"},
    };
    TNumberFormatGuard point(".");
    for (const Case& c : cases)
        EXPECT_EQ(Util::FormatFixed(c.Value, c.Decimals), c.Text) << c.Value;
    EXPECT_EQ(Util::FormatFixed(1.5, 2, "<>"), "1<>50");
    EXPECT_EQ(Util::FormatUpToTwoDecimals(100), "100");
    EXPECT_EQ(Util::FormatUpToTwoDecimals(0.999), "1");
    EXPECT_EQ(Util::FormatUpToTwoDecimals(0.1), "0.1");
}

// Values count days from 1899-12-30 with the time of day as a fraction: 1900-01-01 is 2, noon adds
// 0.5 and 18:00 adds 0.75. The round trip below holds to the millisecond at the last instant of a
// day.
TEST(OleDate, DaysSince1899AndTimeOfDay)
{
    struct Case { Util::TLocalDateTime Time; double Value; };
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
        {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        {{2000, 1, 1, 12, 0, 0, 0}, 36526.5},
        {{2024, 2, 29, 18, 0, 0, 0}, 45351.75},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Util::EncodeOleDate(c.Time), c.Value);
        const Util::TLocalDateTime back = Util::DecodeOleDate(c.Value);
        EXPECT_EQ(back.Year, c.Time.Year);
        EXPECT_EQ(back.Month, c.Time.Month);
        EXPECT_EQ(back.Day, c.Time.Day);
        EXPECT_EQ(back.Hour, c.Time.Hour);
    }
    const Util::TLocalDateTime t = Util::DecodeOleDate(Util::EncodeOleDate({2023, 12, 31, 23, 59, 59, 999}));
    EXPECT_EQ(t.Year, 2023);
    EXPECT_EQ(t.Day, 31);
    EXPECT_EQ(t.Second, 59);
    EXPECT_EQ(t.Millisecond, 999);

    const double value = Util::EncodeOleDate({2024, 3, 5, 7, 8, 9, 0});
    EXPECT_EQ(Util::FormatDateTimeText(value), "2024-03-05 07:08:09");
    EXPECT_EQ(Util::FormatTimeText(value), "07:08:09");
    // The second guard argument sets the time separator, which the date part does not use.
    TNumberFormatGuard dotTime(",", ".");
    EXPECT_EQ(Util::FormatDateTimeText(value), "2024-03-05 07.08.09");
    EXPECT_EQ(Util::FormatTimeText(value), "07.08.09");
}

TEST(OleDate, NowIsTheLocalWallClock)
{
    // The local time is read just before the call and has no milliseconds. NowOleDate may
    // therefore exceed it, but once scaled by 86,400 seconds a day, by less than 2 s.
    const std::time_t before = std::time(nullptr);
    const double now = Util::NowOleDate();
    std::tm local{};
    localtime_r(&before, &local);
    const double expected = Util::EncodeOleDate({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                           local.tm_min, local.tm_sec, 0});
    EXPECT_GE(now, expected);
    EXPECT_LT((now - expected) * 86400.0, 2.0);
}
