/*
 * Converts interface addresses to and from text: it counts the one bits of a dotted IPv4 mask, and
 * writes a 16-byte IPv6 address as hex groups with its longest run of zero groups shortened to
 * "::".
 */
#include "monitor/ip_text.h"

#include "util/text_util.h"

#include <array>
#include <bit>
#include <cstdio>

namespace Snmp {

int32_t MaskToPrefixLength(std::string_view AMask)
{
    const auto parts = Util::SplitText(AMask, ".");
    if (parts.size() != 4)
        return -1;
    int32_t bits = 0;
    for (const std::string_view part : parts)
        bits += std::popcount(static_cast<uint8_t>(Util::IntOrZero(part) & 0xFF));
    return bits;
}

std::string Ipv6ToText(std::span<const uint8_t, 16> AAddress)
{
    std::array<unsigned, 8> groups{};
    for (size_t k = 0; k < groups.size(); ++k)
        groups[k] = AAddress[2 * k] * 256u + AAddress[2 * k + 1];

    // A runStart of groups.size() lies past the end, so the k == runStart test below never matches
    // when no run is compressed.
    size_t runStart = groups.size();
    size_t runLength = 0;
    for (size_t k = 0; k < groups.size();) {
        if (groups[k] != 0) {
            ++k;
            continue;
        }
        size_t end = k;
        while (end < groups.size() && groups[end] == 0)
            ++end;
        // Only a strictly longer run replaces the current one, so the first of equally long runs
        // wins: 1:0:0:2:0:0:3:4 compresses the run at group 1.
        if (end - k > runLength) {
            runStart = k;
            runLength = end - k;
        }
        k = end;
    }
    // A lone zero group is written as "0", not as "::".
    if (runLength < 2)
        runStart = groups.size();

    std::string text;
    for (size_t k = 0; k < groups.size(); ++k) {
        if (k == runStart) {
            text += "::";
            // Jumps to the last group of the run, and the loop's ++k then moves past it: a run at
            // 2 of length 3 leaves k at 4, then 5.
            k += runLength - 1;
            continue;
        }
        // No colon follows "::", so 0:0:0:0:0:0:0:1 becomes "::1".
        if (!text.empty() && text.back() != ':')
            text += ':';
        char hex[8];
        std::snprintf(hex, sizeof(hex), "%x", groups[k]);
        text += hex;
    }
    return text;
}

} // namespace Snmp
