#pragma once

#include <cstdint>
#include <string>

namespace Util {

// Wall-clock times shown or exported are local date-times held as OLE dates: days since
// 1899-12-30, the fraction being the time of day. Only dates from 1899-12-30 on are meant.

struct TLocalDateTime {
    int32_t Year = 1899;
    int32_t Month = 12;
    int32_t Day = 30;
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0;
    int32_t Millisecond = 0;
};

double EncodeOleDate(const TLocalDateTime& ADateTime);
// Rounded to the millisecond.
TLocalDateTime DecodeOleDate(double AValue);
// Now, in the local time zone.
double NowOleDate();
// Now, as milliseconds since 1970 (UTC).
int64_t NowUnixMs();
// A moment given as milliseconds since 1970 (UTC), in the local time zone.
double OleDateOfUnixMs(int64_t AUnixMs);
// The other way round.
int64_t UnixMsOfOleDate(double AValue);

// "yyyy-mm-dd hh:nn:ss" and "hh:nn:ss", with the time separator of the process-wide number format.
std::string FormatDateTimeText(double AValue);
std::string FormatTimeText(double AValue);

} // namespace Util
