/*
 * Converts between unsigned integers and big-endian bytes, most significant byte first. The 64-bit
 * forms are two 32-bit halves, high half first, and the fixed-extent spans put each length in the
 * type.
 */
#pragma once

#include "snmp/bytes.h"

#include <cstdint>
#include <span>

namespace Snmp {

constexpr uint32_t LoadUInt32BE(std::span<const uint8_t, 4> ABytes)
{
    return static_cast<uint32_t>(ABytes[0]) << 24 | static_cast<uint32_t>(ABytes[1]) << 16 |
           static_cast<uint32_t>(ABytes[2]) << 8 | ABytes[3];
}

constexpr uint64_t LoadUInt64BE(std::span<const uint8_t, 8> ABytes)
{
    return static_cast<uint64_t>(LoadUInt32BE(ABytes.first<4>())) << 32 | LoadUInt32BE(ABytes.last<4>());
}

constexpr void StoreUInt32BE(std::span<uint8_t, 4> ABytes, uint32_t AValue)
{
    for (size_t i = 0; i < 4; ++i)
        ABytes[i] = static_cast<uint8_t>(AValue >> (24 - 8 * i));
}

constexpr void StoreUInt64BE(std::span<uint8_t, 8> ABytes, uint64_t AValue)
{
    StoreUInt32BE(ABytes.first<4>(), static_cast<uint32_t>(AValue >> 32));
    StoreUInt32BE(ABytes.last<4>(), static_cast<uint32_t>(AValue));
}

// 4 bytes, most significant first.
inline TBytes UInt32BE(uint32_t AValue)
{
    TBytes bytes(4);
    // bytes has exactly 4 elements, so the fixed-extent span matches it.
    StoreUInt32BE(std::span<uint8_t, 4>(bytes.data(), 4), AValue);
    return bytes;
}

// 8 bytes, most significant first.
inline TBytes UInt64BE(uint64_t AValue)
{
    TBytes bytes(8);
    StoreUInt64BE(std::span<uint8_t, 8>(bytes.data(), 8), AValue);
    return bytes;
}

} // namespace Snmp
