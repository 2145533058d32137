#pragma once

#include <string>
#include <string_view>

namespace Util {

// The user's number and time notation. The program's entry point fills it from the system
// locale; until then it is "." and ":".
struct TNumberFormat {
    std::string DecimalSeparator = ".";
    std::string TimeSeparator = ":";
};

// Process-wide; safe to read from any thread while another one sets it.
void SetNumberFormat(const TNumberFormat& AFormat);
TNumberFormat NumberFormat();

// AValue rounded half away from zero to ADecimals places, no grouping ("0.00" has 2).
std::string FormatFixed(double AValue, int ADecimals, std::string_view ADecimalSeparator);
// The same with the process-wide decimal separator.
std::string FormatFixed(double AValue, int ADecimals);
// Up to two decimals, trailing zeros and a bare separator dropped ("0.##").
std::string FormatUpToTwoDecimals(double AValue);

} // namespace Util
