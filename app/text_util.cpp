/*
 * ASCII-only helpers for names from the settings file: a comparison that ignores letter case and a
 * trim, both on string_view, so neither copies nor allocates.
 */
#include "app/text_util.h"

#include <algorithm>

namespace App {

namespace {

char LowerAscii(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c) noexcept
{
    // Cast to unsigned so that bytes of 0x80 and above never count as blank; as a signed char they
    // would compare below the space.
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

bool SameText(std::string_view A, std::string_view B) noexcept
{
    // The four-iterator form of std::equal returns false when the lengths differ, before any
    // character is compared.
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

std::string_view Trim(std::string_view AText) noexcept
{
    while (!AText.empty() && IsBlank(AText.front()))
        AText.remove_prefix(1);
    while (!AText.empty() && IsBlank(AText.back()))
        AText.remove_suffix(1);
    return AText;
}

} // namespace App
