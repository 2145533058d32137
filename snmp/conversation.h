#pragma once

#include "snmp/bytes.h"
#include "snmp/session.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace Snmp {

// One try of a request in flight: its id and when it went out.
struct TSnmpTry {
    int32_t Id = 0;
    std::chrono::steady_clock::time_point Sent;
};

// A request in flight.
struct TSnmpInFlight {
    TSnmpRequest Request;
    bool Probe = false;          // SNMPv3 engine discovery
    uint8_t Flags = 0;           // SNMPv3 security flags of its messages
    int32_t Attempt = 0;         // tries of the current pass, less one
    int32_t Pass = 0;            // SNMPv3: sends after a time or engine report
    std::vector<TSnmpTry> Tries; // of every pass
    std::chrono::steady_clock::time_point Deadline;
};

// One exchange of a session in progress, driven from outside: whatever owns the transport
// sends what ASend is handed, gives every datagram from the agent to Receive and calls Expire
// once Deadline has come. TSnmpClient::Exchange drives one over its socket and waits; an
// event loop drives many side by side over a shared socket. Up to the session's Window()
// requests are in flight; each try waits the session's Timeout and a request ends in a
// time-out after Retries+1 tries. SNMPv3 engine discovery comes first when the engine is not
// known yet. Start, Receive and Expire raise what ends the whole exchange (SNMPv3 settings
// missing, engine discovery failed, an exception from the exchange's Done).
class TSnmpConversation {
public:
    using TSend = std::function<void(TByteView ADatagram)>;

    TSnmpConversation(TSnmpSession& ASession, TSnmpExchange& AExchange, TSend ASend);

    void Start();
    // True when the datagram answered one of this conversation's tries.
    bool Receive(TByteView ADatagram);
    // Sends the next try of requests whose try has timed out, or ends them.
    void Expire(std::chrono::steady_clock::time_point ANow);
    // When the earliest try in flight times out; max() when none is in flight.
    std::chrono::steady_clock::time_point Deadline() const;
    bool Ended() const;
    // Tries sent again after a time-out, and requests that ended in one.
    uint32_t Retries() const noexcept { return FRetries; }
    uint32_t Timeouts() const noexcept { return FTimeouts; }

private:
    // Hands out requests while the window has room.
    void Fill();
    void SendTry(TSnmpInFlight& AEntry);
    void Finish(size_t AIndex, TSnmpReply AReply);

    TSnmpSession& FSession;
    TSnmpExchange& FExchange;
    TSend FSend;
    std::vector<TSnmpInFlight> FFlight;
    bool FMore = false;      // the exchange may have further requests
    bool FProbing = false;   // the engine probe is in flight
    uint32_t FRetries = 0;
    uint32_t FTimeouts = 0;
};

} // namespace Snmp
