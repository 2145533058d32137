/*
 * Maps a one-byte value tag to its printable type name through a fixed switch, and falls back to
 * hexadecimal text for any other tag.
 */
#include "cli/value_type_name.h"

#include <cstdio>

namespace Cli {

std::string ValueTypeName(uint8_t ATag)
{
    switch (ATag) {
    case 0x02: return "INTEGER";
    case 0x04: return "OCTET STRING";
    case 0x05: return "NULL";
    case 0x06: return "OBJECT IDENTIFIER";
    case 0x40: return "IpAddress";
    case 0x41: return "Counter32";
    case 0x42: return "Gauge32";
    case 0x43: return "TimeTicks";
    case 0x44: return "Opaque";
    case 0x46: return "Counter64";
    case 0x80: return "noSuchObject";
    case 0x81: return "noSuchInstance";
    case 0x82: return "endOfMibView";
    default: {
        char text[8];
        // An unknown tag prints as "0x" plus two uppercase hex digits, so 0x45 gives "0x45"; eight
        // chars hold those four and the terminator.
        std::snprintf(text, sizeof(text), "0x%02X", ATag);
        return text;
    }
    }
}

} // namespace Cli
