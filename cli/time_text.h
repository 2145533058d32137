#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Cli {

// A moment given on the command line, as milliseconds since 1970: an ISO 8601 date and time,
// local unless it carries a zone ("2026-12-13T03:00:00", "2026-12-13 03:00",
// "2026-12-13T03:00:00+01:00", "...Z", "2026-12-13" for its midnight), "now", or a time back
// from ANowMs ("-90s", "-15m", "-24h", "-7d"). Raises EUsageError naming AOption otherwise.
int64_t ParseTimeArgument(const std::string& AOption, const std::string& AText, int64_t ANowMs);

// --from and --to of the options (each optional: the last 24 hours up to ANowMs); raises
// EUsageError when --from is not before --to.
struct TTimeRange {
    int64_t FromMs = 0;
    int64_t ToMs = 0;
};
TTimeRange ParseTimeRange(const std::map<std::string, std::string>& AOptions, int64_t ANowMs);

// Local time with its UTC offset, "2024-05-01T09:05:03+02:00", of milliseconds since 1970.
std::string IsoLocalTime(int64_t AEpochMs);

} // namespace Cli
