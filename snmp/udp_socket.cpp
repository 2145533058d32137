#include "snmp/udp_socket.h"

#include "snmp/errors.h"
#include "util/text_format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Snmp {

namespace {

constexpr size_t kMaxDatagram = 65536;

std::string ErrnoText(int AErrno)
{
    switch (AErrno) {
    case ECONNREFUSED: return "Verbindung abgelehnt";
    case EHOSTUNREACH: return "Host nicht erreichbar";
    case ENETUNREACH: return "Netzwerk nicht erreichbar";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case EMSGSIZE: return "Datagramm zu groß";
    case EADDRNOTAVAIL: return "Adresse nicht verfügbar";
    case EINVAL: return "ungültige Adresse";
    case EMFILE:
    case ENFILE: return "zu viele offene Dateien";
    default: return std::strerror(AErrno);
    }
}

std::string ResolverText(int ACode)
{
    switch (ACode) {
    case EAI_NONAME: return "unbekannter Hostname";
#ifdef EAI_NODATA
    case EAI_NODATA: return "keine Adresse zu diesem Namen";
#endif
    case EAI_ADDRFAMILY: return "keine Adresse zu diesem Namen";
    case EAI_AGAIN: return "Namensdienst vorübergehend nicht erreichbar";
    case EAI_FAIL: return "Namensdienst meldet einen Fehler";
    case EAI_SYSTEM: return ErrnoText(errno);
    default: return gai_strerror(ACode);
    }
}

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
                            ErrnoText(AErrno).c_str()));
}

void TUdpSocket::Connect()
{
    if (FHost.empty())
        throw ESnmpTransportError("Kein Host angegeben");
    // An IPv6 literal may come in the brackets of an address with port ("[fd00::2]").
    std::string name = FHost;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr)
        throw ESnmpTransportError(Util::Format("Host \"%s\" kann nicht aufgelöst werden: %s", FHost.c_str(),
                                ResolverText(rc).c_str()));
    // The first address in the resolver's order of preference (RFC 6724), IPv4 or IPv6.
    sockaddr_storage address{};
    const socklen_t addressLength = found->ai_addrlen;
    const int family = found->ai_family;
    std::memcpy(&address, found->ai_addr, addressLength);
    ::freeaddrinfo(found);
    if (family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(FPort);
    else
        reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(FPort);

    // A socket once connected keeps the source address of its first route: a new target gets
    // a new socket.
    if (FSocket >= 0)
        ::close(FSocket);
    FSocket = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (FSocket < 0)
        throw ESnmpTransportError(
            Util::Format("UDP-Socket kann nicht angelegt werden: %s", ErrnoText(errno).c_str()));
    if (::connect(FSocket, reinterpret_cast<const sockaddr*>(&address), addressLength) != 0)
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
