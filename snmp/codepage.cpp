/*
 * Converts between Windows-1252 bytes and UTF-8 text. Only 0x80..0x9F differ from Latin-1, so
 * kHigh maps just those 32 bytes and every other byte is its own code point. The reverse direction
 * passes code points below 0x80 and 0xA0..0xFF through and looks up the rest in kHigh. DecodeUtf8
 * serves both the validity check and the reverse conversion.
 */
#include "snmp/codepage.h"

#include <algorithm>
#include <array>

namespace Snmp {

namespace {

// Code points of the bytes 0x80..0x9F; the five holes of the code page map to the C1 controls
// of the same value, as the Windows conversion does.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t AnsiToCodePoint(uint8_t AByte)
{
    return AByte >= 0x80 && AByte <= 0x9F ? kHigh[AByte - 0x80] : char32_t{AByte};
}

void AppendUtf8(std::string& AText, char32_t ACode)
{
    // One to four octets by range, e.g. U+20AC, the code point of byte 0x80, becomes E2 82 AC.
    if (ACode < 0x80) {
        AText += static_cast<char>(ACode);
    } else if (ACode < 0x800) {
        AText += static_cast<char>(0xC0 | (ACode >> 6));
        AText += static_cast<char>(0x80 | (ACode & 0x3F));
    } else if (ACode < 0x10000) {
        AText += static_cast<char>(0xE0 | (ACode >> 12));
        AText += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
        AText += static_cast<char>(0x80 | (ACode & 0x3F));
    } else {
        AText += static_cast<char>(0xF0 | (ACode >> 18));
        AText += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
        AText += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
        AText += static_cast<char>(0x80 | (ACode & 0x3F));
    }
}

// Decodes one UTF-8 sequence at APos; returns false on any malformation.
bool DecodeUtf8(const uint8_t* AData, size_t ASize, size_t& APos, char32_t& ACode)
{
    const uint8_t b0 = AData[APos];
    int extra = 0;
    char32_t minimum = 0;
    if (b0 < 0x80) {
        ACode = b0;
        ++APos;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1; minimum = 0x80; ACode = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2; minimum = 0x800; ACode = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3; minimum = 0x10000; ACode = b0 & 0x07;
    } else {
        return false;
    }
    // The last continuation byte, at APos + extra, must lie inside the data.
    if (APos + static_cast<size_t>(extra) >= ASize)
        return false;
    for (int i = 1; i <= extra; ++i) {
        const uint8_t b = AData[APos + static_cast<size_t>(i)];
        if ((b & 0xC0) != 0x80)
            return false;
        ACode = (ACode << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 for U+0000 fails the 0x80 minimum), values past U+10FFFF and
    // UTF-16 surrogates.
    if (ACode < minimum || ACode > 0x10FFFF || (ACode >= 0xD800 && ACode <= 0xDFFF))
        return false;
    APos += static_cast<size_t>(extra) + 1;
    return true;
}

} // namespace

bool IsValidUtf8(TByteView ABytes)
{
    size_t pos = 0;
    char32_t code = 0;
    while (pos < ABytes.size()) {
        if (!DecodeUtf8(ABytes.data(), ABytes.size(), pos, code))
            return false;
    }
    return true;
}

std::string AnsiToUtf8(TByteView ABytes)
{
    std::string text;
    text.reserve(ABytes.size() * 2);
    for (const uint8_t b : ABytes)
        AppendUtf8(text, AnsiToCodePoint(b));
    return text;
}

TBytes Utf8ToAnsi(std::string_view AText)
{
    const auto* data = reinterpret_cast<const uint8_t*>(AText.data());
    TBytes bytes;
    bytes.reserve(AText.size());
    size_t pos = 0;
    while (pos < AText.size()) {
        char32_t code = 0;
        // A malformed sequence costs one '?' and one byte, then decoding resumes at the next byte.
        if (!DecodeUtf8(data, AText.size(), pos, code)) {
            bytes.push_back('?');
            ++pos;
            continue;
        }
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            bytes.push_back(static_cast<uint8_t>(code));
            continue;
        }
        // C1 controls reach this lookup too. The five holes, such as U+0081, map back to their
        // byte, and the others, such as U+0085, become '?'.
        const auto it = std::find(kHigh.begin(), kHigh.end(), code);
        bytes.push_back(it != kHigh.end() ? static_cast<uint8_t>(0x80 + (it - kHigh.begin())) : uint8_t{'?'});
    }
    return bytes;
}

} // namespace Snmp
