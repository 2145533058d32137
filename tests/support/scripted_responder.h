#pragma once

#include "snmp/bytes.h"
#include "snmp/pdu.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace TestSupport {

// One datagram the responder sends back after a request.
struct TReply {
    Snmp::TBytes Bytes;
    std::chrono::milliseconds Delay{0};
    bool FromOtherPort = false;   // sent from a second socket, so from a foreign source port
};

// A UDP responder on 127.0.0.1 that answers each received datagram by a script. The script
// runs on the responder's thread and gets the request and its 0-based number.
class TScriptedResponder {
public:
    using TScript = std::function<std::vector<TReply>(const Snmp::TBytes& ARequest, size_t ANumber)>;

    explicit TScriptedResponder(TScript AScript);
    ~TScriptedResponder();
    TScriptedResponder(const TScriptedResponder&) = delete;
    TScriptedResponder& operator=(const TScriptedResponder&) = delete;

    uint16_t Port() const { return FPort; }
    std::vector<Snmp::TBytes> Requests() const;
    // The source port of each request, in the same order.
    std::vector<uint16_t> SourcePorts() const;

private:
    void Run();

    TScript FScript;
    int FSocket = -1;
    int FOtherSocket = -1;
    uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    mutable std::mutex FMutex;
    std::vector<Snmp::TBytes> FRequests;
    std::vector<uint16_t> FSourcePorts;
    std::thread FThread;
};

// The PDU of a v1/v2c request datagram, and its request id.
Snmp::TParsedPdu RequestPdu(const Snmp::TBytes& ARequest);
int32_t RequestIdOf(const Snmp::TBytes& ARequest);
// A v2c message (by default a Response) with the given id, status, index and bindings:
// each OID gets the pre-encoded value at the same index, or NULL.
Snmp::TBytes ResponseV2c(int32_t ARequestId, const std::vector<std::string>& AOids,
                         const std::vector<Snmp::TBytes>& AValues = {}, int32_t AStatus = 0,
                         int32_t AIndex = 0, uint8_t APduTag = 0xA2);

} // namespace TestSupport
