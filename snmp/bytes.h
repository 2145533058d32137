#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Snmp {

// Growable byte array, passed and returned by value.
using TBytes = std::vector<uint8_t>;
// Read-only view of received or encoded bytes.
using TByteView = std::span<const uint8_t>;

} // namespace Snmp
