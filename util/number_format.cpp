/*
 * Holds the process-wide number format behind a mutex and formats doubles to a fixed count of
 * decimals with a chosen separator. Readers get a copy of the format, so a concurrent
 * SetNumberFormat never changes a string they already hold; the overloads without a separator read
 * the format once per call.
 */
#include "util/number_format.h"

#include "util/text_format.h"

#include <cmath>
#include <mutex>

namespace Util {

namespace {

// Guards GFormat; both accessors take it, so the strings are never copied while being assigned.
std::mutex GFormatLock;
TNumberFormat GFormat;

} // namespace

void SetNumberFormat(const TNumberFormat& AFormat)
{
    const std::lock_guard lock(GFormatLock);
    GFormat = AFormat;
}

TNumberFormat NumberFormat()
{
    const std::lock_guard lock(GFormatLock);
    return GFormat;
}

std::string FormatFixed(double AValue, int ADecimals, std::string_view ADecimalSeparator)
{
    // Rounding the scaled value, not printf's round-half-even on the binary value, gives the
    // familiar 0.125 -> "0.13".
    const double scaled = std::round(AValue * std::pow(10.0, ADecimals));
    if (!std::isfinite(scaled))
        return Format("%.*f", ADecimals, AValue);
    // Digits of the magnitude, the sign added separately: -0.125 with 2 decimals scales to -13,
    // digits "13", text "-0.13".
    std::string digits = Format("%.0f", std::fabs(scaled));
    const auto decimals = static_cast<size_t>(ADecimals);
    // Left-pads so at least one integer digit remains: 0.05 with 2 decimals gives "5", padded to
    // "005", printed "0.05".
    if (digits.size() <= decimals)
        digits.insert(0, decimals + 1 - digits.size(), '0');
    std::string text = scaled < 0 ? "-" : "";
    text.append(digits, 0, digits.size() - decimals);
    if (decimals > 0) {
        text += ADecimalSeparator;
        text.append(digits, digits.size() - decimals);
    }
    return text;
}

std::string FormatFixed(double AValue, int ADecimals)
{
    return FormatFixed(AValue, ADecimals, NumberFormat().DecimalSeparator);
}

std::string FormatUpToTwoDecimals(double AValue)
{
    const std::string separator = NumberFormat().DecimalSeparator;
    std::string text = FormatFixed(AValue, 2, separator);
    // Inf or NaN text from FormatFixed has no two-digit fraction to trim, so it is returned
    // unchanged.
    if (!std::isfinite(AValue * 100))
        return text;
    const size_t fraction = text.size() - 2;
    size_t end = text.size();
    while (end > fraction && text[end - 1] == '0')
        --end;
    // When every fraction digit was zero the separator goes too: "1.50" becomes "1.5", "2.00"
    // becomes "2".
    text.resize(end == fraction ? fraction - separator.size() : end);
    return text;
}

} // namespace Util
