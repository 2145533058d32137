/*
 * A thread serves a UDP socket on 127.0.0.1. It records each request and its source port under a
 * mutex, then sends back the replies that the script returns for that request. The helpers unwrap
 * v1/v2c requests to their PDU and build v2c responses.
 */
#include "tests/support/scripted_responder.h"

#include "snmp/ber.h"
#include "tests/support/loopback_socket.h"
#include "snmp/pdu.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

TScriptedResponder::TScriptedResponder(TScript AScript) : FScript(std::move(AScript))
{
    // The second socket serves only to send replies from a source port other than the one the
    // request reached.
    FSocket = BindLoopbackUdp(FPort);
    uint16_t otherPort = 0;
    FOtherSocket = BindLoopbackUdp(otherPort);
    // The thread starts last, once both sockets and the script are in place.
    FThread = std::thread([this] { Run(); });
}

TScriptedResponder::~TScriptedResponder()
{
    // Run checks FStop after each poll, which times out every 20 ms, so join waits at most one
    // poll plus any script delay in progress. The sockets are closed only after join.
    FStop = true;
    FThread.join();
    ::close(FSocket);
    ::close(FOtherSocket);
}

std::vector<Snmp::TBytes> TScriptedResponder::Requests() const
{
    const std::lock_guard lock(FMutex);
    return FRequests;
}

std::vector<uint16_t> TScriptedResponder::SourcePorts() const
{
    const std::lock_guard lock(FMutex);
    return FSourcePorts;
}

void TScriptedResponder::Run()
{
    // 65536 bytes holds any UDP datagram.
    std::vector<uint8_t> buffer(65536);
    while (!FStop) {
        pollfd entry{FSocket, POLLIN, 0};
        if (::poll(&entry, 1, 20) <= 0)
            continue;
        sockaddr_in peer{};
        socklen_t peerSize = sizeof(peer);
        const ssize_t got = ::recvfrom(FSocket, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&peer), &peerSize);
        if (got < 0)
            continue;
        Snmp::TBytes request(buffer.begin(), buffer.begin() + got);
        // The number is taken under the lock and equals the request's index in FRequests. The
        // script runs outside the lock, so Requests() is never held up by reply delays.
        size_t number = 0;
        {
            const std::lock_guard lock(FMutex);
            number = FRequests.size();
            FRequests.push_back(request);
            FSourcePorts.push_back(ntohs(peer.sin_port));
        }
        for (const TReply& reply : FScript(request, number)) {
            // Delays run on the responder's one thread, so they also hold up any later requests.
            if (reply.Delay.count() > 0)
                std::this_thread::sleep_for(reply.Delay);
            ::sendto(reply.FromOtherPort ? FOtherSocket : FSocket, reply.Bytes.data(), reply.Bytes.size(), 0,
                     reinterpret_cast<const sockaddr*>(&peer), peerSize);
        }
    }
}

Snmp::TParsedPdu RequestPdu(const Snmp::TBytes& ARequest)
{
    Snmp::TBerReader reader(ARequest);
    // The reader skips the version integer and the community string to reach the PDU.
    reader.Expect(Snmp::BerTag::Sequence);
    reader.Skip(Snmp::BerTag::Integer);
    reader.Skip(Snmp::BerTag::OctetString);
    return Snmp::ParsePdu(reader);
}

int32_t RequestIdOf(const Snmp::TBytes& ARequest)
{
    return static_cast<int32_t>(RequestPdu(ARequest).RequestId);
}

Snmp::TBytes ResponseV2c(int32_t ARequestId, const std::vector<std::string>& AOids,
                         const std::vector<Snmp::TBytes>& AValues, int32_t AStatus, int32_t AIndex,
                         uint8_t APduTag)
{
    // Version 1 in the message is the wire value for v2c.
    return Snmp::BuildV12Message(1, "public", Snmp::BuildPdu(APduTag, ARequestId, AStatus, AIndex, AOids, AValues));
}

} // namespace TestSupport
