#pragma once

#include <chrono>
#include <cstdint>

namespace Snmp {

// The monotonic clock on which rates are computed: nanoseconds of std::chrono::steady_clock.
inline constexpr int64_t TickFrequency = 1'000'000'000;

inline int64_t TickOf(std::chrono::steady_clock::time_point AMoment)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(AMoment.time_since_epoch()).count();
}

inline int64_t Tick()
{
    return TickOf(std::chrono::steady_clock::now());
}

} // namespace Snmp
