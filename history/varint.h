#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace History {

// The values of a block: LEB128 varints and raw little-endian doubles.
inline void PutVarint(std::string& AOut, uint64_t AValue)
{
    while (AValue >= 0x80) {
        AOut.push_back(static_cast<char>((AValue & 0x7F) | 0x80));
        AValue >>= 7;
    }
    AOut.push_back(static_cast<char>(AValue));
}

// Throws std::runtime_error for a block that is cut short or a value that is too long.
inline uint64_t GetVarint(std::string_view ABlock, size_t& APos)
{
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (APos >= ABlock.size())
            throw std::runtime_error("Aufzeichnung beschädigt: Block endet mitten in einem Wert");
        const auto byte = static_cast<uint8_t>(ABlock[APos++]);
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
    throw std::runtime_error("Aufzeichnung beschädigt: Wert zu lang");
}

inline void PutDouble(std::string& AOut, double AValue)
{
    static_assert(sizeof(double) == 8);
    char bytes[8];
    std::memcpy(bytes, &AValue, 8);
    AOut.append(bytes, 8);
}

inline double GetDouble(std::string_view ABlock, size_t& APos)
{
    if (APos > ABlock.size() || ABlock.size() - APos < 8)
        throw std::runtime_error("Aufzeichnung beschädigt: Block endet mitten in einem Wert");
    double value = 0;
    std::memcpy(&value, ABlock.data() + APos, 8);
    APos += 8;
    return value;
}

} // namespace History
