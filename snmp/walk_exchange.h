#pragma once

#include "snmp/client.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Snmp {

// What a walk does with a row that does not come after the one before (an agent whose table
// starts over or jumps back).
enum class TDisorder : uint8_t {
    End,    // the walk ends there, keeping the rows before
    Fail,   // the walk ends there and the exchange names the fault (Fault)
    Skip,   // the row is passed over and the walk goes on after the highest OID seen
};

// Walks of several subtrees side by side: each one a chain of GetBulk requests (GetNext over
// v1), every chain with at most one request in flight. tooBig halves a chain's repetitions;
// noSuchName ends a v1 walk (the end of the agent's view).
class TWalkExchange final : public TSnmpExchange {
public:
    TWalkExchange(const std::vector<std::string>& ARoots, bool AV1, int32_t ARepetitions,
                  TDisorder ADisorder = TDisorder::End);

    bool Next(TSnmpRequest& ARequest) override;
    void Done(TSnmpReply AReply) override;

    // The results by root, in the order given.
    std::vector<TWalkResult> TakeResults();
    // With TDisorder::Fail: the first row out of order, with the OID it followed; else empty.
    const std::string& Fault() const noexcept { return FFault; }

private:
    struct TWalk {
        std::string Root;
        std::string Last;
        int32_t Repetitions = 0;
        bool InFlight = false;
        bool Ended = false;
        TWalkResult Result;
    };

    void Failed(TWalk& AWalk, const TSnmpReply& AReply) const;

    const bool FV1;
    const TDisorder FDisorder;
    std::vector<TWalk> FWalks;
    size_t FCursor = 0;
    std::string FFault;
};

} // namespace Snmp
