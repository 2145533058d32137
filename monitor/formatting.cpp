/*
 * Turns rates, link speeds, ifOperStatus values, uptime ticks and the system group into display
 * texts. Rates and speeds share kUnits, which steps through decimal units from the largest down.
 */
#include "monitor/formatting.h"

#include "util/number_format.h"
#include "util/text_format.h"

#include <array>

namespace Snmp {

namespace {

struct TUnit {
    double Threshold;
    const char* Suffix;
};

// Ordered from largest to smallest, so the first threshold reached picks the unit.
constexpr std::array<TUnit, 3> kUnits = {{{1e9, " Gbit/s"}, {1e6, " Mbit/s"}, {1e3, " kbit/s"}}};
constexpr size_t kDescriptionLimit = 140;

// Byte length of the first ACount UTF-8 characters of AText (all of it when shorter).
size_t Utf8Prefix(const std::string& AText, size_t ACount)
{
    // Each step moves past a lead byte and its 10xxxxxx continuation bytes, so a cut never splits
    // a character. For example, "äb" (C3 A4 62) with ACount 1 gives 2.
    size_t pos = 0;
    for (size_t n = 0; n < ACount && pos < AText.size(); ++n) {
        ++pos;
        while (pos < AText.size() && (static_cast<unsigned char>(AText[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    return pos;
}

} // namespace

std::string FormatRate(double ABitsPerSecond)
{
    // Example: 1 234 567 gives "1.23 Mbit/s" and 1500 gives "1.5 kbit/s". Below 1000 the rate is
    // shown in whole bit/s.
    constexpr std::array<int, 3> decimals = {2, 2, 1};
    for (size_t i = 0; i < kUnits.size(); ++i) {
        if (ABitsPerSecond >= kUnits[i].Threshold)
            return Util::FormatFixed(ABitsPerSecond / kUnits[i].Threshold, decimals[i]) + kUnits[i].Suffix;
    }
    return Util::FormatFixed(ABitsPerSecond, 0) + " bit/s";
}

std::string FormatSpeed(uint64_t ABitsPerSecond)
{
    if (ABitsPerSecond == 0)
        return "-";
    const auto speed = static_cast<double>(ABitsPerSecond);
    for (const TUnit& unit : kUnits) {
        if (speed >= unit.Threshold)
            return Util::FormatUpToTwoDecimals(speed / unit.Threshold) + unit.Suffix;
    }
    // Below 1000 the speed is still shown in kbit/s, so 500 gives "0.5 kbit/s".
    return Util::FormatUpToTwoDecimals(speed / 1e3) + " kbit/s";
}

std::string OperStatusText(int32_t AStatus)
{
    static constexpr std::array<const char*, 7> names = {"up",      "down",       "testing",       "unknown",
                                                         "dormant", "notPresent", "lowerLayerDown"};
    // The status is 1-based, so 0, negative values and anything above 7 give "?".
    return AStatus >= 1 && AStatus <= 7 ? names[static_cast<size_t>(AStatus - 1)] : "?";
}

std::string FormatUptime(uint64_t ATicks)
{
    // Example: 123 456 789 ticks are 1 234 567 s, which is 14 days and 24 967 s, or 6 h, 56 min
    // and 7 s, giving "14 Tage 06:56:07". The precision .2 pads each part to two digits.
    const uint64_t seconds = ATicks / 100;
    return Util::Format("%llu Tage %.2llu:%.2llu:%.2llu", static_cast<unsigned long long>(seconds / 86400),
                  static_cast<unsigned long long>(seconds % 86400 / 3600),
                  static_cast<unsigned long long>(seconds % 3600 / 60), static_cast<unsigned long long>(seconds % 60));
}

std::string DeviceLine(const TDeviceInfo& ADevice)
{
    std::string description = ADevice.SysDescr;
    for (char& c : description) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    // The 140 is counted in UTF-8 characters, not bytes, and "..." is added only when something
    // was cut.
    const size_t cut = Utf8Prefix(description, kDescriptionLimit);
    if (cut < description.size())
        description = description.substr(0, cut) + "...";

    std::string line = "Gerät: " + ADevice.SysName;
    // An uptime of 0 is treated as unknown and left out.
    if (ADevice.UptimeTicks != 0)
        line += "   |   Uptime: " + FormatUptime(ADevice.UptimeTicks);
    if (!description.empty())
        line += "   |   " + description;
    return line;
}

} // namespace Snmp
