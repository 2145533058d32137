/*
 * Small text helpers: splitting, bounded integer parsing, ASCII-only case folding and blank
 * trimming. SplitText and TrimBlanks return views into the caller's text, so their results must
 * not outlive it.
 */
#include "util/text_util.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace Util {

std::vector<std::string_view> SplitText(std::string_view AText, std::string_view ADelimiters)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        // Each delimiter character splits on its own, so adjacent delimiters give empty parts:
        // "a,,b" with "," gives "a", "", "b"; an empty text gives one empty part.
        const size_t end = AText.find_first_of(ADelimiters, start);
        if (end == std::string_view::npos) {
            parts.push_back(AText.substr(start));
            return parts;
        }
        parts.push_back(AText.substr(start, end - start));
        start = end + 1;
    }
}

std::optional<int64_t> IntegerInRange(std::string_view AText, int64_t AMin, int64_t AMax)
{
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
    // The whole text must be digits with an optional leading '-'; from_chars takes no '+' or
    // blanks, so " 5" and "+5" are refused, as are values outside AMin..AMax or int64.
    if (AText.empty() || ec != std::errc() || end != AText.data() + AText.size() || value < AMin || value > AMax)
        return std::nullopt;
    return value;
}

int32_t IntOrZero(std::string_view AText)
{
    using TLimits = std::numeric_limits<int32_t>;
    // Anything unparsable or outside int32 becomes 0, which cannot be told apart from a literal
    // "0".
    return static_cast<int32_t>(IntegerInRange(AText, TLimits::min(), TLimits::max()).value_or(0));
}

namespace {

char LowerAscii(char AChar)
{
    // Only A-Z change, so the bytes of UTF-8 letters such as 'Ä' are left alone.
    return AChar >= 'A' && AChar <= 'Z' ? static_cast<char>(AChar - 'A' + 'a') : AChar;
}

} // namespace

std::string AsciiLower(std::string_view AText)
{
    std::string text(AText);
    std::transform(text.begin(), text.end(), text.begin(), LowerAscii);
    return text;
}

bool SameTextAscii(std::string_view A, std::string_view B)
{
    // This four-iterator std::equal returns false when the lengths differ, so "ab" does not match
    // "abc".
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

std::string_view TrimBlanks(std::string_view AText) noexcept
{
    // Every byte up to 0x20 counts as blank: space, tab, line ends and the other control
    // characters.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!AText.empty() && blank(AText.front()))
        AText.remove_prefix(1);
    while (!AText.empty() && blank(AText.back()))
        AText.remove_suffix(1);
    return AText;
}

} // namespace Util
