#pragma once

#include "snmp/bytes.h"

#include <string>
#include <string_view>

namespace Snmp {

// The single-byte legacy code page is Windows-1252: the community goes on the wire in it, and
// octet strings that are not UTF-8 are read with it.

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool IsValidUtf8(TByteView ABytes);
// Windows-1252 bytes to UTF-8 text.
std::string AnsiToUtf8(TByteView ABytes);
// UTF-8 text to Windows-1252 bytes; characters outside the code page become '?'.
TBytes Utf8ToAnsi(std::string_view AText);

} // namespace Snmp
