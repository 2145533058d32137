/*
 * Handles OIDs as dotted decimal text. NormalizedOidView trims blanks at both ends and drops
 * leading dots without copying, and NormalizeOid, OidToArcs and OidInSubtree start from it.
 * OidToArcs parses the text into 32-bit arcs, which CompareOids compares one by one. OidInSubtree
 * compares normalised text directly, and OidLastArc parses only what follows the last dot of the
 * text as given.
 */
#include "snmp/oid.h"

#include "snmp/errors.h"
#include "util/text_format.h"

#include <algorithm>
#include <charconv>

namespace Snmp {

std::string_view NormalizedOidView(std::string_view AText)
{
    // Bytes 0 to 32, all control characters and space, count as blank; the unsigned cast keeps
    // bytes above 127 from turning negative and so blank.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!AText.empty() && isBlank(AText.front()))
        AText.remove_prefix(1);
    while (!AText.empty() && isBlank(AText.back()))
        AText.remove_suffix(1);
    // Only leading dots go; a trailing dot stays and later makes OidToArcs fail on the empty arc
    // after it.
    while (!AText.empty() && AText.front() == '.')
        AText.remove_prefix(1);
    return AText;
}

void RaiseInvalidOid(std::string_view AText)
{
    throw ESnmpError(Util::Format("Ungültige OID: \"%.*s\"", static_cast<int>(AText.size()), AText.data()));
}

std::string NormalizeOid(std::string_view AText)
{
    return std::string(NormalizedOidView(AText));
}

std::vector<uint32_t> OidToArcs(std::string_view AText)
{
    const std::string_view text = NormalizedOidView(AText);
    std::vector<uint32_t> arcs;
    if (text.empty())
        return arcs;
    arcs.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '.')) + 1);
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        uint32_t arc = 0;
        // An arc above 4294967295 gives result_out_of_range, and two dots in a row give an empty
        // arc with stop == p; both raise.
        const auto [stop, ec] = std::from_chars(p, end, arc);
        // from_chars accepts no sign or space, so only digits were consumed.
        if (ec != std::errc() || stop == p || (stop != end && *stop != '.'))
            RaiseInvalidOid(AText);
        arcs.push_back(arc);
        if (stop == end)
            break;
        p = stop + 1;
    }
    return arcs;
}

int32_t CompareOids(std::string_view A, std::string_view B)
{
    const std::vector<uint32_t> a = OidToArcs(A);
    const std::vector<uint32_t> b = OidToArcs(B);
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    // A proper prefix sorts first: "1.3" against "1.3.6" gives 2 - 3 = -1.
    return static_cast<int32_t>(a.size()) - static_cast<int32_t>(b.size());
}

bool OidInSubtree(std::string_view AOid, std::string_view ARoot)
{
    const std::string_view oid = NormalizedOidView(AOid);
    const std::string_view root = NormalizedOidView(ARoot);
    // The dot check keeps "1.3.61" out of "1.3.6", and the root itself does not count as inside.
    // Being text, "1.03.5" is not found below "1.3".
    return oid.size() > root.size() && oid.compare(0, root.size(), root) == 0 && oid[root.size()] == '.';
}

int32_t OidLastArc(std::string_view AText)
{
    // No normalisation here: a trailing dot or blank leaves a last part that fails to parse, as
    // does an arc above INT32_MAX, and both give -1. "1.3.6.1.2.1.2.2.1.1.7" gives 7.
    const size_t dot = AText.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? AText : AText.substr(dot + 1);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(last.data(), last.data() + last.size(), value);
    if (last.empty() || ec != std::errc() || end != last.data() + last.size())
        return -1;
    return value;
}

} // namespace Snmp
