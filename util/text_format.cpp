/*
 * Formats printf-style into a std::string, measuring the length first and writing second.
 */
#include "util/text_format.h"

#include <cstdarg>
#include <cstdio>

namespace Util {

std::string Format(const char* APattern, ...)
{
    va_list args;
    va_start(args, APattern);
    va_list copy;
    va_copy(copy, args);
    // vsnprintf consumes its va_list, so the measuring pass uses a copy and leaves args for the
    // writing pass.
    const int size = std::vsnprintf(nullptr, 0, APattern, copy);
    va_end(copy);
    std::string result;
    // Room for the terminating NUL is added, then trimmed; a failed or empty format gives an empty
    // string.
    if (size > 0) {
        result.resize(static_cast<size_t>(size) + 1);
        std::vsnprintf(result.data(), result.size(), APattern, args);
        result.resize(static_cast<size_t>(size));
    }
    va_end(args);
    return result;
}

} // namespace Util
