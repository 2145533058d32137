/*
 * Turns time arguments into Unix milliseconds: "now", a relative "-N" with unit s, m, h or d, or a
 * date with an optional time and zone. ParseTimeRange applies this to --from and --to, with the
 * last 24 hours as the default. IsoLocalTime formats a timestamp back into local time with its UTC
 * offset.
 */
#include "cli/time_text.h"

#include "util/text_format.h"

#include "cli/cli_options.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>

namespace Cli {

namespace {

[[noreturn]] void Refuse(const std::string& AOption, const std::string& AText)
{
    throw EUsageError("Ungültige Zeit für " + AOption + ": \"" + AText +
                      "\" (erlaubt z. B. 2026-12-13T03:00:00, 2026-12-13T03:00:00+01:00, -24h, -7d)");
}

} // namespace

int64_t ParseTimeArgument(const std::string& AOption, const std::string& AText, int64_t ANowMs)
{
    if (AText == "now")
        return ANowMs;
    // The regexes are static so they are compiled only once; regex_match requires the whole text
    // to match.
    static const std::regex relative(R"(-(\d{1,9})([smhd]))");
    static const std::regex absolute(
        R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?(Z|[+-]\d{2}:?\d{2})?)");
    std::smatch match;
    if (std::regex_match(AText, match, relative)) {
        static const int64_t unitMs[] = {1'000, 60'000, 3'600'000, 86'400'000};
        const size_t unit = std::string("smhd").find(match[2].str()[0]);
        // Subtracts the count times the unit: "-24h" gives now minus 86,400,000 ms. At most nine
        // digits keeps both stoll and the product within int64.
        return ANowMs - std::stoll(match[1].str()) * unitMs[unit];
    }
    if (!std::regex_match(AText, match, absolute))
        Refuse(AOption, AText);
    std::tm parts{};
    parts.tm_year = std::stoi(match[1].str()) - 1900;
    parts.tm_mon = std::stoi(match[2].str()) - 1;
    parts.tm_mday = std::stoi(match[3].str());
    parts.tm_hour = match[4].matched ? std::stoi(match[4].str()) : 0;
    parts.tm_min = match[5].matched ? std::stoi(match[5].str()) : 0;
    parts.tm_sec = match[6].matched ? std::stoi(match[6].str()) : 0;
    // Month 13, day 0 or 32, hour 24 and minute 60 are refused; a second of 60 is let through for
    // a leap second.
    if (parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 || parts.tm_min > 59 ||
        parts.tm_sec > 60)
        Refuse(AOption, AText);
    // day is saved because timegm and mktime normalise parts in place: 2026-04-31 comes back as
    // May 1, with tm_mday 1, which the check below refuses.
    const int day = parts.tm_mday;
    std::time_t seconds = 0;
    if (match[7].matched) {
        // With an explicit zone, the fields are read as UTC and the offset is then removed:
        // "+01:00" is 3600 s, so 03:00+01:00 becomes 02:00 UTC.
        seconds = ::timegm(&parts);
        const std::string zone = match[7].str();
        if (zone != "Z") {
            const int hours = std::stoi(zone.substr(1, 2));
            // The minutes are the last two characters, so both "+0100" and "+01:00" work.
            const int minutes = std::stoi(zone.substr(zone.size() - 2));
            const long offset = (hours * 60L + minutes) * 60L;
            seconds -= zone[0] == '+' ? offset : -offset;
        }
    } else {
        // Without a zone the time is local; a tm_isdst of -1 lets mktime decide whether daylight
        // saving applies.
        parts.tm_isdst = -1;
        seconds = std::mktime(&parts);
    }
    // The 31st of a 30-day month rolls over instead of failing.
    if (seconds == -1 || parts.tm_mday != day)
        Refuse(AOption, AText);
    return static_cast<int64_t>(seconds) * 1000;
}

TTimeRange ParseTimeRange(const std::map<std::string, std::string>& AOptions, int64_t ANowMs)
{
    // The default range is the 24 hours up to now.
    TTimeRange range{ANowMs - 86'400'000, ANowMs};
    if (const auto from = AOptions.find("--from"); from != AOptions.end())
        range.FromMs = ParseTimeArgument(from->first, from->second, ANowMs);
    if (const auto to = AOptions.find("--to"); to != AOptions.end())
        range.ToMs = ParseTimeArgument(to->first, to->second, ANowMs);
    // An empty or reversed range is refused, so FromMs is always below ToMs for the commands.
    if (range.FromMs >= range.ToMs)
        throw EUsageError("--from muss vor --to liegen");
    return range;
}

std::string IsoLocalTime(int64_t AEpochMs)
{
    // The integer division drops the milliseconds.
    const auto time = static_cast<std::time_t>(AEpochMs / 1000);
    std::tm local{};
    localtime_r(&time, &local);
    // tm_gmtoff is in seconds east of UTC and is turned into minutes here: 7200 gives +02:00, and
    // -16200 gives -270 minutes, printed as -04:30.
    const long offset = local.tm_gmtoff / 60;
    return Util::Format("%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900, local.tm_mon + 1,
                        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                        std::labs(offset) / 60, std::labs(offset) % 60);
}

} // namespace Cli
