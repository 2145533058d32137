#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Util {

// Parts of AText between any of the delimiter characters; empty parts are kept.
std::vector<std::string_view> SplitText(std::string_view AText, std::string_view ADelimiters);
// The whole text as a decimal integer in AMin..AMax (an optional '-', no '+', no blanks);
// nothing when it is not one.
std::optional<int64_t> IntegerInRange(std::string_view AText, int64_t AMin, int64_t AMax);
// A decimal 32-bit integer, or 0 when the whole text is not one.
int32_t IntOrZero(std::string_view AText);
// Copy with the ASCII letters A-Z lowered; every other byte stays.
std::string AsciiLower(std::string_view AText);
// Equal when only the letter case of A-Z differs.
bool SameTextAscii(std::string_view A, std::string_view B);
// The text without leading and trailing blanks and control characters (codes up to 32); bytes
// of multi-byte UTF-8 characters are never removed.
std::string_view TrimBlanks(std::string_view AText) noexcept;

} // namespace Util
