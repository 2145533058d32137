#pragma once

#include "snmp/bytes.h"

#include <string>
#include <string_view>

namespace TestSupport {

// "A0 19 02" -> bytes; white space between the pairs is optional.
inline Snmp::TBytes Hex(std::string_view AText)
{
    Snmp::TBytes bytes;
    int high = -1;
    for (const char c : AText) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

// The bytes of a text as they stand ("abc" -> 61 62 63).
inline Snmp::TBytes Text(std::string_view AText)
{
    return Snmp::TBytes(AText.begin(), AText.end());
}

// Bytes -> "A0 19 02", for readable assertion failures.
inline std::string ToHex(Snmp::TByteView ABytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < ABytes.size(); ++i) {
        if (i > 0) text += ' ';
        text += digits[ABytes[i] >> 4];
        text += digits[ABytes[i] & 15];
    }
    return text;
}

} // namespace TestSupport
