/*
 * Percent-encodes and decodes byte strings. Encoding keeps bytes std::isalnum accepts and the
 * caller's extra characters, writing every other byte as %XX in upper-case hex; decoding takes
 * either case, can read '+' as a blank, and fails as a whole on any broken escape.
 */
#include "util/percent_encoding.h"

#include <cctype>

namespace Util {

namespace {

// Value of one hex digit in either case, -1 for anything else; PercentDecode relies on -1 to
// detect a broken escape.
int HexDigit(char AChar)
{
    if (AChar >= '0' && AChar <= '9')
        return AChar - '0';
    if (AChar >= 'a' && AChar <= 'f')
        return AChar - 'a' + 10;
    if (AChar >= 'A' && AChar <= 'F')
        return AChar - 'A' + 10;
    return -1;
}

} // namespace

std::string PercentEncode(std::string_view AText, std::string_view AKept)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(AText.size());
    for (const char c : AText) {
        // The cast to unsigned char keeps bytes above 127 valid for std::isalnum and splits each
        // byte into two nibbles: a blank (0x20) becomes "%20".
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || AKept.find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

std::optional<std::string> PercentDecode(std::string_view AText, bool APlusIsBlank)
{
    std::string decoded;
    decoded.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        if (APlusIsBlank && AText[i] == '+') {
            decoded += ' ';
        } else if (AText[i] != '%') {
            decoded += AText[i];
        } else {
            // The bound check comes first, so a '%' within the last two positions fails instead of
            // reading past the end; low is only read when high is valid. "%4" at the end or "%G1"
            // gives nothing.
            const int high = i + 2 < AText.size() ? HexDigit(AText[i + 1]) : -1;
            const int low = high >= 0 ? HexDigit(AText[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            decoded += static_cast<char>(high * 16 + low);
            // Skips the two hex digits just consumed.
            i += 2;
        }
    }
    return decoded;
}

} // namespace Util
