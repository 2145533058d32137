/*
 * Draws uniform integers from one lazily seeded Mersenne Twister shared by all callers and guarded
 * by a mutex.
 */
#include "util/random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace Util {

uint32_t RandomInt(uint32_t ARange)
{
    static std::mutex mutex;
    // Initialised once, on the first call, by thread-safe static initialisation, mixing two
    // random_device words with both halves of the clock count.
    static std::mt19937 generator = [] {
        std::random_device device;
        const auto now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        std::seed_seq seed{device(), device(), static_cast<uint32_t>(now), static_cast<uint32_t>(now >> 32)};
        return std::mt19937(seed);
    }();
    // For 0, ARange - 1 would wrap to the full 32-bit range, so 0 is returned instead.
    if (ARange == 0)
        return 0;
    std::uniform_int_distribution<uint32_t> distribution(0, ARange - 1);
    const std::lock_guard lock(mutex);
    return distribution(generator);
}

} // namespace Util
