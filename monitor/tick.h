#pragma once

#include <chrono>
#include <cstdint>

namespace Snmp {

// The monotonic clock on which rates are computed: nanoseconds of std::chrono::steady_clock.
inline constexpr int64_t TickFrequency = 1'000'000'000;

inline int64_t Tick()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace Snmp
