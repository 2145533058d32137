#pragma once

#include "snmp/bytes.h"
#include "snmp/protocols.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace Snmp {

// An IPv4 UDP socket connected to one remote host and port, so the kernel drops datagrams
// from any other sender. The remote address is resolved on the first send after Host or Port
// changed; the local port is bound on the first send and kept for the socket's life.
// Failures raise ESnmpError with a German text naming the host.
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
