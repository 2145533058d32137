// A session over its own socket: the blocking exchange and the single requests.
#include "snmp/client.h"

#include "snmp/conversation.h"
#include "snmp/single_request.h"

#include <algorithm>

namespace Snmp {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TSnmpClient::TSnmpClient(const TSnmpSettings& ASettings) : TSnmpSession(ASettings) {}

void TSnmpClient::Exchange(TSnmpExchange& AExchange)
{
    // The socket follows the settings: another host or port is another target.
    FUdp.SetHost(Host());
    FUdp.SetPort(Port());
    TSnmpConversation conversation(*this, AExchange, [this](TByteView ADatagram) { FUdp.Send(ADatagram); });
    conversation.Start();
    while (!conversation.Ended()) {
        const auto wait =
            std::max(std::chrono::ceil<milliseconds>(conversation.Deadline() - steady_clock::now()), milliseconds(0));
        const std::optional<TBytes> datagram = FUdp.Receive(wait);
        if (datagram)
            conversation.Receive(*datagram);
        conversation.Expire(steady_clock::now());
    }
}

std::vector<TSnmpVarBind> TSnmpClient::Execute(uint8_t APduTag, const std::vector<std::string>& AOids,
                                               const std::vector<TBytes>& AValues, int32_t A, int32_t B)
{
    if (AOids.empty())
        return {};
    TSingleRequest one({APduTag, AOids, AValues, A, B});
    Exchange(one);
    if (one.Reply.Failure)
        Raise(one.Reply.Failure);
    return std::move(one.Reply.Bindings);
}

} // namespace Snmp
