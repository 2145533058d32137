#pragma once

#include "history/minute_rollup.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace History {

// The 1-minute rows of one interface for one hour, packed for the database: per minute the
// minutes since the one before (the first: since the hour's first minute), the count and the
// minima and maxima as LEB128 varints, the sums, volumes and seconds as doubles. One row per
// hour instead of per minute: a month of an interface reads in a few milliseconds.
std::string EncodeMinutes(int64_t AFirstMinute, std::span<const TMinute> AMinutes);
// The minutes of a block; throws std::runtime_error for a damaged one.
std::vector<TMinute> DecodeMinutes(int64_t AFirstMinute, std::string_view ABlock);

} // namespace History
