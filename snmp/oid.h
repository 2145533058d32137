#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Snmp {

// Object identifiers travel between all layers as dotted decimal text ("1.3.6.1.2.1.1.5.0").

// Trimmed text (every character <= 32 removed at both ends) without leading dots.
std::string NormalizeOid(std::string_view AText);
// The same as a view into AText.
std::string_view NormalizedOidView(std::string_view AText);
// Raises the engine's "Ungültige OID" error quoting the text as the caller passed it.
[[noreturn]] void RaiseInvalidOid(std::string_view AText);
// The arcs of an OID text; empty text gives no arcs. Raises "Ungültige OID" otherwise.
std::vector<uint32_t> OidToArcs(std::string_view AText);
// Negative, 0 or positive as A sorts before, equal to or after B (numeric, arc by arc).
int32_t CompareOids(std::string_view A, std::string_view B);
// True when AOid lies strictly below ARoot.
bool OidInSubtree(std::string_view AOid, std::string_view ARoot);
// The last arc as a signed 32-bit number, -1 when it is not one.
int32_t OidLastArc(std::string_view AText);

} // namespace Snmp
