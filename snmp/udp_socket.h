#pragma once

#include "snmp/bytes.h"
#include "snmp/protocols.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace Snmp {

// A UDP socket connected to one remote host and port (IPv4 or IPv6, the address that
// ResolveEndpoint picks), so the kernel drops datagrams from any other sender. The remote
// address is resolved on the first send after Host or Port changed, and then a new socket is
// made, so that its source address suits the new route.
// ICMP errors reported for earlier datagrams (port, host or network unreachable, prohibited)
// count as silence. Failures raise ESnmpTransportError with a German text naming the host.
class TUdpSocket {
public:
    TUdpSocket() = default;
    ~TUdpSocket();
    TUdpSocket(const TUdpSocket&) = delete;
    TUdpSocket& operator=(const TUdpSocket&) = delete;

    const std::string& Host() const noexcept { return FHost; }
    void SetHost(const std::string& AHost);
    uint16_t Port() const noexcept { return FPort; }
    void SetPort(uint16_t APort);

    void Send(TByteView AData);
    // One datagram, or nothing when none arrived within ATimeout.
    std::optional<TBytes> Receive(std::chrono::milliseconds ATimeout);

private:
    void Connect();
    [[noreturn]] void RaiseSocketError(const char* AAction, int AErrno) const;

    int FSocket = -1;
    std::string FHost;
    uint16_t FPort = DefaultPort;
    bool FConnected = false;
    TBytes FBuffer;
};

} // namespace Snmp
