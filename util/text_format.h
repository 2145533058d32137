#pragma once

#include <string>

namespace Util {

// printf-style formatting into a std::string (the engine's message texts are format patterns).
std::string Format(const char* APattern, ...) __attribute__((format(printf, 1, 2)));

} // namespace Util
