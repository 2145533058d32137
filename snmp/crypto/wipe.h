#pragma once

#include <openssl/crypto.h>

namespace Snmp {

// Overwrites the contents of a contiguous buffer (std::array, std::vector) in a way the
// compiler cannot drop, so that key material does not linger in freed or reused memory.
template <typename TBuffer>
void Wipe(TBuffer& ABuffer)
{
    OPENSSL_cleanse(ABuffer.data(), ABuffer.size() * sizeof(*ABuffer.data()));
}

// Wipes a buffer when the scope ends, also when an exception leaves it.
template <typename TBuffer>
class TWipeOnExit {
public:
    explicit TWipeOnExit(TBuffer& ABuffer) : FBuffer(ABuffer) {}
    ~TWipeOnExit() { Wipe(FBuffer); }
    TWipeOnExit(const TWipeOnExit&) = delete;
    TWipeOnExit& operator=(const TWipeOnExit&) = delete;

private:
    TBuffer& FBuffer;
};

} // namespace Snmp
