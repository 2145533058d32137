#include "snmp/udp_socket.h"

#include "snmp/address.h"
#include "snmp/errors.h"
#include "util/text_format.h"

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Snmp {

namespace {

constexpr size_t kMaxDatagram = 65536;

// What a connected UDP socket reports when an ICMP error came back for an earlier datagram
// (Linux maps "administratively prohibited" to EHOSTUNREACH). The agent may still answer a
// later attempt, so these count as a lost datagram.
bool IsIcmpError(int AErrno)
{
    switch (AErrno) {
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENONET:
    case ENOPROTOOPT:
        return true;
    default:
        return false;
    }
}

} // namespace

TUdpSocket::~TUdpSocket()
{
    if (FSocket >= 0)
        ::close(FSocket);
}

void TUdpSocket::SetHost(const std::string& AHost)
{
    if (AHost != FHost)
        FConnected = false;
    FHost = AHost;
}

void TUdpSocket::SetPort(uint16_t APort)
{
    if (APort != FPort)
        FConnected = false;
    FPort = APort;
}

void TUdpSocket::RaiseSocketError(const char* AAction, int AErrno) const
{
    throw ESnmpTransportError(Util::Format("%s %s:%u fehlgeschlagen: %s", AAction, FHost.c_str(), unsigned{FPort},
                            SocketErrorText(AErrno).c_str()));
}

void TUdpSocket::Connect()
{
    if (FHost.empty())
        throw ESnmpTransportError("Kein Host angegeben");
    std::string error;
    const std::optional<TEndpoint> endpoint = ResolveEndpoint(FHost, FPort, error);
    if (!endpoint)
        throw ESnmpTransportError(error);

    // A socket once connected keeps the source address of its first route: a new target gets
    // a new socket.
    if (FSocket >= 0)
        ::close(FSocket);
    FSocket = ::socket(endpoint->Address.Any.sa_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (FSocket < 0)
        throw ESnmpTransportError(
            Util::Format("UDP-Socket kann nicht angelegt werden: %s", SocketErrorText(errno).c_str()));
    if (::connect(FSocket, reinterpret_cast<const sockaddr*>(&endpoint->Address), endpoint->Length) != 0)
        RaiseSocketError("Verbindung zu", errno);
    FConnected = true;
}

void TUdpSocket::Send(TByteView AData)
{
    if (!FConnected)
        Connect();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::send(FSocket, AData.data(), AData.size(), MSG_NOSIGNAL) >= 0)
            return;
        // An ICMP error for an earlier datagram is delivered on the next call; it says nothing
        // about this one, so send once more.
        if (!IsIcmpError(errno) && errno != EINTR)
            RaiseSocketError("Senden an", errno);
    }
    // Still refused: the datagram counts as lost, and the exchange times out as for silence.
}

std::optional<TBytes> TUdpSocket::Receive(std::chrono::milliseconds ATimeout)
{
    if (FSocket < 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + ATimeout;
    if (FBuffer.size() != kMaxDatagram)
        FBuffer.resize(kMaxDatagram);
    // A datagram already waiting is taken even when the time is up.
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{FSocket, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno != EINTR)
            RaiseSocketError("Empfangen von", errno);
        if (ready > 0) {
            const ssize_t got = ::recv(FSocket, FBuffer.data(), FBuffer.size(), MSG_DONTWAIT);
            if (got >= 0)
                return TBytes(FBuffer.begin(), FBuffer.begin() + got);
            if (!IsIcmpError(errno) && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                RaiseSocketError("Empfangen von", errno);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
    }
}

} // namespace Snmp
