#pragma once

#include "snmp/session.h"
#include "snmp/udp_socket.h"

#include <string>
#include <vector>

namespace Snmp {

// The rows of one walked subtree, or why the walk failed.
struct TWalkResult {
    std::vector<TSnmpVarBind> Bindings;
    TSnmpFailure Failure;   // empty when the walk succeeded
};

// A session with its own socket, asking and waiting: the operations of the window, the
// command line and the discovery.
class TSnmpClient : public TSnmpSession {
public:
    explicit TSnmpClient(const TSnmpSettings& ASettings = {});

    // Operations. OID texts may carry white space and leading dots.
    std::vector<TSnmpVarBind> Get(const std::vector<std::string>& AOids);
    std::vector<TSnmpVarBind> GetNext(const std::vector<std::string>& AOids);
    std::vector<TSnmpVarBind> GetBulk(const std::vector<std::string>& AOids, int32_t AMaxRepetitions);
    // Writes the text as a UTF-8 OCTET STRING; returns the first binding of the response.
    TSnmpVarBind SetString(const std::string& AOid, const std::string& AValue);
    // Every binding below ARootOid, in the agent's order (at most 100 000).
    std::vector<TSnmpVarBind> Walk(const std::string& ARootOid);
    // The walks of several subtrees side by side, each by the rules of Walk; a failed walk
    // keeps its error and does not stop the others.
    std::vector<TWalkResult> WalkAll(const std::vector<std::string>& ARootOids);

    // Sends the exchange's requests over the client's own socket and waits until they have
    // ended (see TSnmpConversation), with up to Window() of them in flight, matched to their
    // answers by request id (SNMPv3: message id). Every try of a request gets an id of its own,
    // so an answer to an earlier try is still taken and timed by that try's send. Each try
    // waits Timeout ms; after Retries+1 tries the request ends in a time-out. Raises only when
    // no request can go out at all: no transport, SNMPv3 settings missing, engine discovery
    // failed.
    void Exchange(TSnmpExchange& AExchange);

private:
    std::vector<TSnmpVarBind> Execute(uint8_t APduTag, const std::vector<std::string>& AOids,
                                      const std::vector<TBytes>& AValues, int32_t A, int32_t B);

    TUdpSocket FUdp;
};

} // namespace Snmp
