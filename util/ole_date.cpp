/*
 * Converts between broken-down local date-times, OLE dates and Unix milliseconds, and formats OLE
 * dates as text. Encoding and decoding use std::chrono calendar types relative to a fixed epoch;
 * the Unix conversions go through localtime_r and mktime, so they depend on the process time zone.
 * The text functions decode first, then read the time separator from the process-wide number
 * format.
 */
#include "util/ole_date.h"

#include "util/number_format.h"
#include "util/text_format.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace Util {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;

std::chrono::sys_days OleEpoch()
{
    using namespace std::chrono;
    return sys_days(year(1899) / December / 30);
}

} // namespace

double EncodeOleDate(const TLocalDateTime& ADateTime)
{
    using namespace std::chrono;
    const sys_days date(year(ADateTime.Year) / month(static_cast<unsigned>(ADateTime.Month)) /
                        day(static_cast<unsigned>(ADateTime.Day)));
    // Milliseconds since midnight: 12:00:00.000 gives 43 200 000, half of kMsPerDay, so the
    // fraction is 0.5.
    const int64_t msOfDay =
        ((ADateTime.Hour * 60 + ADateTime.Minute) * 60 + ADateTime.Second) * 1000LL + ADateTime.Millisecond;
    // Whole days plus the day fraction: 1900-01-01 12:00 is 2 days after the epoch plus 0.5,
    // giving 2.5.
    return static_cast<double>((date - OleEpoch()).count()) + static_cast<double>(msOfDay) / kMsPerDay;
}

TLocalDateTime DecodeOleDate(double AValue)
{
    using namespace std::chrono;
    // Rounding the whole value to milliseconds first lets a fraction just below 1 carry into the
    // next day rather than yielding 24 hours.
    const auto total = static_cast<int64_t>(std::llround(AValue * kMsPerDay));
    int64_t days = total / kMsPerDay;
    int64_t ms = total % kMsPerDay;
    // Integer division truncates toward zero, so a negative total leaves a negative remainder;
    // this moves it into 0..kMsPerDay-1 and borrows a day: -0.25 gives total -21 600 000, days -1,
    // ms 64 800 000, which is 1899-12-29 18:00.
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    const year_month_day date(OleEpoch() + std::chrono::days(days));
    TLocalDateTime result;
    result.Year = static_cast<int32_t>(date.year());
    result.Month = static_cast<int32_t>(static_cast<unsigned>(date.month()));
    result.Day = static_cast<int32_t>(static_cast<unsigned>(date.day()));
    result.Hour = static_cast<int32_t>(ms / 3'600'000);
    result.Minute = static_cast<int32_t>(ms / 60'000 % 60);
    result.Second = static_cast<int32_t>(ms / 1000 % 60);
    result.Millisecond = static_cast<int32_t>(ms % 1000);
    return result;
}

double OleDateOfUnixMs(int64_t AUnixMs)
{
    // Floor division keeps the millisecond part in 0..999 for times before 1970: -1 ms gives
    // seconds -1 and millisecond 999.
    const int64_t seconds = AUnixMs >= 0 ? AUnixMs / 1000 : (AUnixMs - 999) / 1000;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // localtime_r applies the local zone, including daylight saving, for that moment.
    localtime_r(&t, &local);
    return EncodeOleDate({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int32_t>(AUnixMs - seconds * 1000)});
}

int64_t UnixMsOfOleDate(double AValue)
{
    const TLocalDateTime t = DecodeOleDate(AValue);
    std::tm local{};
    local.tm_year = t.Year - 1900;
    local.tm_mon = t.Month - 1;
    local.tm_mday = t.Day;
    local.tm_hour = t.Hour;
    local.tm_min = t.Minute;
    local.tm_sec = t.Second;
    local.tm_isdst = -1;   // as the zone's rules say for that day
    // mktime reads the fields as local time and returns seconds; the milliseconds are added back
    // afterwards, since std::tm has no field for them.
    return static_cast<int64_t>(std::mktime(&local)) * 1000 + t.Millisecond;
}

int64_t NowUnixMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double NowOleDate()
{
    return OleDateOfUnixMs(NowUnixMs());
}

// Milliseconds are dropped, not rounded, so 12:00:00.999 is shown as 12:00:00.
std::string FormatDateTimeText(double AValue)
{
    const TLocalDateTime t = DecodeOleDate(AValue);
    const std::string sep = NumberFormat().TimeSeparator;
    return Format("%04d-%02d-%02d %02d%s%02d%s%02d", t.Year, t.Month, t.Day, t.Hour, sep.c_str(), t.Minute,
                  sep.c_str(), t.Second);
}

std::string FormatTimeText(double AValue)
{
    const TLocalDateTime t = DecodeOleDate(AValue);
    const std::string sep = NumberFormat().TimeSeparator;
    return Format("%02d%s%02d%s%02d", t.Hour, sep.c_str(), t.Minute, sep.c_str(), t.Second);
}

} // namespace Util
