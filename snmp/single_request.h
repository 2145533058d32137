/*
 * Wraps one request as an exchange: Next hands the request out on its first call and returns false
 * on every later one, and Done stores the reply in the public Reply for the caller to read
 * afterwards.
 */
#pragma once

#include "snmp/client.h"

#include <utility>

namespace Snmp {

// An exchange of one request; its reply is kept.
class TSingleRequest final : public TSnmpExchange {
public:
    explicit TSingleRequest(TSnmpRequest ARequest) : FRequest(std::move(ARequest)) {}

    bool Next(TSnmpRequest& ARequest) override
    {
        if (FHandedOut)
            return false;
        FHandedOut = true;
        ARequest = std::move(FRequest);
        return true;
    }
    void Done(TSnmpReply AReply) override { Reply = std::move(AReply); }

    TSnmpReply Reply;

private:
    TSnmpRequest FRequest;
    bool FHandedOut = false;
};

} // namespace Snmp
