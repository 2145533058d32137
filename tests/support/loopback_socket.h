#pragma once

#include <cstdint>

namespace TestSupport {

// A UDP socket bound to 127.0.0.1 on a port the kernel chose; APort receives that port.
int BindLoopbackUdp(uint16_t& APort);
// A UDP port on 127.0.0.1 that was free a moment ago.
uint16_t FreeUdpPort();
// A TCP port on 127.0.0.1 that was free a moment ago.
uint16_t FreeTcpPort();

} // namespace TestSupport
