#pragma once

#include <string_view>

namespace App {

// Equal when the texts differ at most in the letter case of ASCII letters. Names in the settings
// file are ASCII; other bytes are compared as they are.
bool SameText(std::string_view A, std::string_view B) noexcept;

// The text without leading and trailing blanks and control characters (codes up to 32).
// Bytes of multi-byte UTF-8 characters are never removed.
std::string_view Trim(std::string_view AText) noexcept;

} // namespace App
