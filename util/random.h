#pragma once

#include <cstdint>

namespace Util {

// A uniformly distributed integer in 0..ARange-1 from the process-wide generator, which is
// seeded once from the clock and the system's entropy source. Safe from any thread.
uint32_t RandomInt(uint32_t ARange);

} // namespace Util
